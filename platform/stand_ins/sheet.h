#pragma once

#include <functional>
#include <string>

namespace sw {
class Runtime;
}

namespace sw::platform {

// What a stand-in's modal sheet says, and the names of its objects (for scripts).
struct SheetText {
    std::string objectName;  // the sheet's root
    std::string title;
    std::string body;
    std::string confirmName, confirmLabel;
    std::string cancelName, cancelLabel;
};

// Shows a modal sheet over the game, drawn by the game's renderer: a title, a line of text, two
// buttons. It stays across scene loads and answers exactly once: true for the confirm button,
// false for cancel or the Escape key; then it goes.
void showSheet(Runtime& runtime, const SheetText& text, std::function<void(bool)> answer);

// A short note at the top of the screen for a few seconds ("Signed in as ...").
void showToast(Runtime& runtime, const std::string& objectName, const std::string& text);

}  // namespace sw::platform

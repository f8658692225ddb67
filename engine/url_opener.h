#pragma once

#include <string>
#include <vector>

namespace sw {

// Opens a web address (a store page, a link) with whatever the device uses for it. The call
// returns at once; whether the page opened is the device's concern.
class UrlOpener {
  public:
    virtual ~UrlOpener() = default;
    virtual void openUrl(const std::string& url) = 0;
};

// Keeps every address it was asked to open, in order, and opens nothing: for tests.
class RecordingUrlOpener final : public UrlOpener {
  public:
    void openUrl(const std::string& url) override { opened.push_back(url); }
    std::vector<std::string> opened;
};

}  // namespace sw

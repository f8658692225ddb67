/*
 * Builds the level selection from scene templates, then handles its sliding, its presses and two
 * small timed effects. start loads the saved data and the packs, and initView makes dots, page
 * containers, buttons and headers from them. All pages hang under one holder, and changing page
 * slides that holder until the chosen container is in view; the end of the slide unlocks the
 * arrows and lights the dot. A level press stores a zero-based index in GameData and fades to the
 * game, while a locked one starts the shake and the note that update plays out.
 */
#include "screens/level_menu.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/game_data.h"
#include "core/game_manager.h"
#include "engine/numbers.h"
#include "engine/runtime.h"
#include "screens/grid_layout.h"

namespace {

// The whole decimal number in the text, none when it is anything else.
std::optional<int> parseNumber(std::string_view text) {
    return sw::parseWholeNumber<int>(text);
}

// The `true` takes in inactive objects. It is needed because a locked button hides its number
// label, yet clickLockedLevel still reads the level from it.
sw::Text* numberLabel(const sw::GameObject& button) {
    return button.getComponentInChildren<sw::Text>(true);
}

}  // namespace

// The view reads both the saved data and the packs while it is built, so both must be ready before
// initView.
void LevelMenu::start() {
    GameData::getInstance().resetData();
    packs = LevelPacks::readPacks(runtime(), GameData::totalLevel);
    initView();
}

void LevelMenu::update() {
    const double now = runtime().time().realTime();
    if (sw::GameObject* button = shaking_.get()) {
        // The swing makes 7 cycles a second and shrinks evenly to nothing. With the defaults, t =
        // 0.1 gives a fade of 0.75 and sin(1.4 pi) of about -0.95, so the button stands at about
        // -6.4 degrees.
        const double t = now - shakeAt_;
        // The page's grid places its buttons every frame, so the shake is a quick wobble.
        if (t >= shakeSeconds) {
            // Set exactly to zero, since the last frame of the wobble may have left it tilted.
            button->setLocalRotation(0);
            shaking_ = nullptr;
        } else {
            const double fade = 1 - t / shakeSeconds;
            button->setLocalRotation(
                static_cast<float>(shakeDegrees * fade * std::sin(t * 2 * 3.14159265358979 * 7)));
        }
    }
    // A negative noteAt_ means no note is being timed. With the default 2.5 seconds the line is
    // solid until then, at half alpha at 2.7 and switched off from 2.9.
    if (sw::GameObject* note = lockedNote.get(); note != nullptr && noteAt_ >= 0) {
        const double t = now - noteAt_;
        sw::Text* text = note->getComponentInChildren<sw::Text>(true);
        if (t >= lockedNoteSeconds + 0.4) {
            note->setActive(false);
            noteAt_ = -1;
        } else if (text != nullptr) {
            text->color.a = t <= lockedNoteSeconds
                                ? 1.0f
                                : static_cast<float>(1 - (t - lockedNoteSeconds) / 0.4);
        }
    }
}

void LevelMenu::onKey(std::string_view key) {
    if (key == "escape") {
        backMain();
    }
}

// The order matters: makePageDots also sets `pages`, which the opening page below is capped with,
// and both the buttons and the headers need the containers to exist.
void LevelMenu::initView() {
    makePageDots();
    fadeOut();
    makePageContainers();
    makeLevelButtons();
    makePageHeaders();
    if (sw::GameObject* score = runtime().find("txtScore")) {
        if (sw::Text* label = score->getComponentInChildren<sw::Text>()) {
            label->text = "Total Score:" + std::to_string(GameData::getInstance().bestScore);
        }
    }
    // Opens on the page of the newest open level: 30 levels passed at 25 a page gives page 1, the
    // second one. A zero or negative count stays on the first page without a slide.
    const std::int32_t passedPage = std::min(GameData::getInstance().levelPassed / perpage, pages);
    if (passedPage > 0) {
        page = passedPage;
        // Locks the arrows for the opening slide; dotclicked releases them when it ends.
        canmove = false;
        moveToPage();
    }
    // The grids would place their children at their next update anyway; doing it now puts them in
    // place before that.
    layOutPages();
}

void LevelMenu::makePageDots() {
    pages = GameData::totalLevel / perpage;
    sw::GameObject* original = dot.get();
    if (original == nullptr) {
        return;
    }
    // The loop includes `pages` itself: 30 levels at 25 a page give pages = 1 and two dots, dot_0
    // and dot_1.
    for (std::int32_t i = 0; i <= pages; ++i) {
        sw::GameObject& copy = runtime().instantiate(*original);
        copy.setActive(true);
        pageDots.emplace_back(&copy);
        // clickDot reads the page number back out of this name, skipping the four characters of
        // "dot_".
        copy.setName("dot_" + std::to_string(i));
    }
    setpageDot();
}

// The template's own parent serves as page 0 and is copied for the others. This must run before
// makeLevelButtons, or every copy would carry the first page's buttons too.
void LevelMenu::makePageContainers() {
    sw::GameObject* button = levelButton.get();
    sw::GameObject* first = button != nullptr ? button->parent() : nullptr;
    if (first == nullptr) {
        return;
    }
    gContainer.emplace_back(first);
    first->setLocalScale({1, 1});
    for (std::int32_t k = perpage; k < GameData::totalLevel; k += perpage) {
        sw::GameObject& copy = runtime().instantiate(*first);
        copy.setPosition(first->position());
        copy.setLocalRotation(0);
        sw::Vec3 displaced = copy.position();
        // With a gap of 140, k = 25 shifts the second page by 3640 and k = 50 the third by 7140.
        // The steps are uneven, but moveToPage aims at each container's real position, so the
        // slide doesn't depend on them.
        displaced.x += static_cast<float>(gap * (k + 1));
        copy.setPosition(displaced);
        gContainer.emplace_back(&copy);
        copy.setParent(first->parent(), true);
        // Read back after the change of parent, so that x and z are kept in the holder's space
        // while the height is fixed at 61.
        const sw::Vec3 local = copy.localPosition();
        copy.setLocalPosition({local.x, 61, local.z});
    }
}

void LevelMenu::makeLevelButtons() {
    sw::GameObject* original = levelButton.get();
    if (original == nullptr) {
        return;
    }
    const GameData& data = GameData::getInstance();
    for (std::int32_t i = 0; i < GameData::totalLevel; ++i) {
        // Levels count from 0 here and from 1 on the labels: i = 30 is level 31, on page 1.
        const auto pageIndex = static_cast<std::size_t>(i / perpage);
        sw::GameObject* container =
            pageIndex < gContainer.size() ? gContainer[pageIndex].get() : nullptr;
        if (container == nullptr) {
            return;
        }
        sw::GameObject& button = runtime().instantiate(*original, container);
        button.setPosition({0, 0, 0});
        button.setLocalRotation(0);
        button.setActive(true);
        button.setLocalScale({2, 2});
        container->setLocalScale({1, 1});

        sw::Text* label = numberLabel(button);
        if (label == nullptr) {
            continue;
        }
        label->text = std::to_string(i + 1);
        // The stars, the lock and the small locked number are looked up as siblings of the number
        // label, so the template must keep them under the same parent.
        sw::GameObject& beside = label->gameObject().parent() != nullptr
                                     ? *label->gameObject().parent()
                                     : label->gameObject();
        // With 3 levels passed, i = 0 to 3 are open, which is levels 1 to 4, and i = 3 is the
        // newest. The test for 0 keeps the first level open even if the saved count is negative.
        if (i == 0 || i <= data.levelPassed) {
            if (static_cast<std::size_t>(i) < data.lvStar.size()) {
                // Never more stars than a button has, whatever the saved number says.
                const std::int32_t stars =
                    std::clamp(data.lvStar[static_cast<std::size_t>(i)], 0, GameData::maxStars);
                for (std::int32_t s = 1; s <= stars; ++s) {
                    if (sw::GameObject* star = beside.child("star" + std::to_string(s))) {
                        star->setActive(true);
                    }
                }
            }
            if (sw::Button* press = button.getComponent<sw::Button>()) {
                // The menu is found from the pressed button, so the containers must stay somewhere
                // under the object that holds LevelMenu.
                press->addListener([](sw::GameObject& self) {
                    if (LevelMenu* menu = self.getComponentInParent<LevelMenu>()) {
                        menu->clickLevel(self);
                    }
                });
            }
            if (sw::GameObject* lock = beside.child("lock")) {
                lock->setActive(false);
            }
            if (sw::Image* face = button.getComponent<sw::Image>()) {
                // Both looks are optional; an unset one leaves the template's own colour or
                // outline.
                if (openButtonColor) {
                    face->color = *openButtonColor;
                }
                if (newestLevelOutline && i == data.levelPassed) {
                    face->outlineColor = *newestLevelOutline;
                    face->outlineWidth = 2;
                }
            }
        } else {
            // Locked: the lock, with the level's number small above it so the pages differ.
            label->gameObject().setActive(false);
            // The number moves to this smaller label, since the main one has just been hidden.
            if (sw::GameObject* small = beside.child("lockedNumber")) {
                if (sw::Text* text = small->getComponent<sw::Text>()) {
                    text->text = std::to_string(i + 1);
                }
            }
            if (sw::Button* press = button.getComponent<sw::Button>()) {
                press->addListener([](sw::GameObject& self) {
                    if (LevelMenu* menu = self.getComponentInParent<LevelMenu>()) {
                        menu->clickLockedLevel(self);
                    }
                });
            }
        }
    }
}

// Makes one header per page container, so it has to run after makePageContainers.
void LevelMenu::makePageHeaders() {
    sw::GameObject* original = pageHeader.get();
    sw::GameObject* holder = contentHolder();
    if (original == nullptr || holder == nullptr) {
        return;
    }
    const GameData& data = GameData::getInstance();
    for (std::size_t p = 0; p < gContainer.size(); ++p) {
        const sw::GameObject* container = gContainer[p].get();
        if (container == nullptr) {
            continue;
        }
        // Counted from 1, as the packs are: at 25 a page, p = 1 covers levels 26 to 50, cut short
        // at the last level there is.
        const auto pageFirst = static_cast<std::int32_t>(p) * perpage + 1;
        const std::int32_t pageLast = std::min(pageFirst + perpage - 1, GameData::totalLevel);
        // The pack of the page's first level heads the whole page, even if another pack begins
        // further down.
        const LevelPacks::Pack* pack = LevelPacks::packOf(packs, pageFirst);
        // Stars are counted over the pack, or over the page when there are no packs.
        const std::int32_t first = pack != nullptr ? pack->first : pageFirst;
        const std::int32_t last = pack != nullptr ? pack->last : pageLast;
        std::int32_t won = 0;
        for (std::int32_t level = first; level <= last; ++level) {
            const auto index = static_cast<std::size_t>(level - 1);
            // A level with no saved entry adds no stars but still counts in the total written
            // below.
            if (index < data.lvStar.size()) {
                // Clamped as on the buttons, so the stars won can't exceed the total whatever was
                // saved.
                won += std::clamp(data.lvStar[index], 0, GameData::maxStars);
            }
        }
        sw::GameObject& header = runtime().instantiate(*original, holder);
        header.setName("pageHeader_" + std::to_string(p));
        header.setActive(true);
        const sw::Vec3 place = original->localPosition();
        // Takes its x from the page container and its height from the template. Both hang under
        // the holder, so header and page move together.
        header.setLocalPosition({container->localPosition().x, place.y, place.z});
        // A name the template lacks, or one without a text, is passed over, so a header may leave
        // out some of its pieces.
        const auto write = [&header](const char* name, const std::string& text) {
            if (sw::GameObject* piece = header.findDescendant(name)) {
                if (sw::Text* label = piece->getComponent<sw::Text>()) {
                    label->text = text;
                }
            }
        };
        const std::string range = LevelPacks::rangeText(first, last);
        write("packName", pack != nullptr ? pack->name : "Levels " + range);
        write("packRange", pack != nullptr ? "Levels " + range : std::string());
        write("packStars",
              std::to_string(won) + "/" + std::to_string((last - first + 1) * GameData::maxStars));
        if (pack == nullptr) {
            // Nothing to put beside the stars: they stand alone under the name.
            if (sw::GameObject* dot = header.findDescendant("packSep")) {
                dot->setActive(false);
            }
        }
        headers.emplace_back(&header);
    }
}

// With 3 levels passed, level 4 is the newest open one. Level 5 then asks for level 4 alone, while
// level 7 asks for the range from 4 to 6. A negative count is treated as 0.
std::string LevelMenu::lockedText(std::int32_t level, std::int32_t levelPassed) {
    const std::int32_t before = level - 1;
    const std::int32_t next = std::max(levelPassed, 0) + 1;  // the newest open level
    if (before <= next) {
        return "Win level " + std::to_string(before) + " to open level " + std::to_string(level);
    }
    return "Win levels " + LevelPacks::rangeText(next, before) + " to open level " +
           std::to_string(level);
}

void LevelMenu::clickLockedLevel(sw::GameObject& tbtn) {
    const sw::Text* label = numberLabel(tbtn);
    const std::optional<int> number = label != nullptr ? parseNumber(label->text) : std::nullopt;
    if (!number) {
        return;
    }
    const double now = runtime().time().realTime();
    // One button is tracked at a time. The previous one is straightened here, because update will
    // no longer reach it once shaking_ changes.
    if (sw::GameObject* was = shaking_.get()) {
        was->setLocalRotation(0);
    }
    shaking_ = &tbtn;
    shakeAt_ = now;
    if (sw::GameObject* note = lockedNote.get()) {
        if (sw::Text* text = note->getComponentInChildren<sw::Text>(true)) {
            text->text = lockedText(*number, GameData::getInstance().levelPassed);
            // An earlier note may be halfway through its fade, so the alpha is restored and the
            // timer below starts again.
            text->color.a = 1;
        }
        note->setActive(true);
        noteAt_ = now;
    }
}

void LevelMenu::layOutPages() {
    for (const auto& container : gContainer) {
        if (sw::GameObject* holder = container.get()) {
            if (GridLayout* grid = holder->getComponent<GridLayout>()) {
                grid->arrange();
            }
        }
    }
    // The row is taken from the first dot's parent, and nothing is laid out if there are no dots.
    if (!pageDots.empty() && pageDots.front()) {
        if (sw::GameObject* row = pageDots.front()->parent()) {
            if (GridLayout* grid = row->getComponent<GridLayout>()) {
                grid->arrange();
            }
        }
    }
}

sw::GameObject* LevelMenu::contentHolder() const {
    sw::GameObject* first = gContainer.empty() ? nullptr : gContainer.front().get();
    return first != nullptr ? first->parent() : nullptr;
}

// Slides the holder the opposite way by the page's own offset: a container at local x 3640 sends
// the holder to -3640. Callers set `page` first, and a page without a live container starts no
// slide.
void LevelMenu::moveToPage() {
    sw::GameObject* holder = contentHolder();
    const auto index = static_cast<std::size_t>(page);
    if (holder == nullptr || page < 0 || index >= gContainer.size() || !gContainer[index]) {
        return;
    }
    sw::TweenOptions options;
    options.time = 0.3f;
    options.local = true;
    // The end of the slide goes to dotclicked, bound weakly because the menu may be gone before
    // the tween ends.
    options.onComplete = sw::weakCall(*this, &LevelMenu::dotclicked);
    runtime().tweener().moveToX(*holder, -gContainer[index]->localPosition().x, options);
}

void LevelMenu::GoRight() {
    // The arrows are ignored while a slide is under way and at the end of the range.
    if (!canmove || page >= pages) {
        return;
    }
    ++page;
    canmove = false;
    moveToPage();
}

void LevelMenu::GoLeft() {
    if (!canmove || page <= 0) {
        return;
    }
    --page;
    canmove = false;
    moveToPage();
}

// Takes the page from the dot's name, so "dot_12" gives 12. Unlike the arrows it doesn't wait for
// canmove, so a dot can be pressed during a slide.
void LevelMenu::clickDot(sw::GameObject& tdot) {
    const std::string& name = tdot.name();
    // The length test comes first because substr throws when its start lies past the end of the
    // name.
    const std::optional<int> number =
        name.size() > 4 ? parseNumber(std::string_view(name).substr(4)) : std::nullopt;
    if (!number || *number < 0 || *number > pages) {
        return;  // not one of the page dots
    }
    page = *number;
    canmove = false;
    moveToPage();
}

// Runs when a slide ends, so the lit dot changes on arrival and not at the press.
void LevelMenu::dotclicked() {
    canmove = true;
    setpageDot();
}

void LevelMenu::setpageDot() {
    // Dims every dot before lighting one, so there is no need to remember which was lit.
    for (const auto& each : pageDots) {
        if (sw::GameObject* object = each.get()) {
            if (sw::Image* image = object->getComponent<sw::Image>()) {
                image->color = {1, 1, 1, 0.5f};
            }
        }
    }
    const auto index = static_cast<std::size_t>(page);
    if (page >= 0 && index < pageDots.size() && pageDots[index]) {
        if (sw::Image* image = pageDots[index]->getComponent<sw::Image>()) {
            image->color = {1, 1, 1, 1};
        }
    }
}

void LevelMenu::clickLevel(sw::GameObject& tbtn) {
    const sw::Text* label = numberLabel(tbtn);
    const std::optional<int> number = label != nullptr ? parseNumber(label->text) : std::nullopt;
    if (!number) {
        return;
    }
    // Labels count from 1 and cLevel from 0, so the button "12" stores 11. It is stored before the
    // fade, as the scene change comes later.
    GameData::getInstance().cLevel = *number - 1;
    fadeIn("Game");
}

void LevelMenu::continueLevel() {
    const GameData& data = GameData::getInstance();
    // Saved data may hold anything; a negative count still starts the first level.
    const std::int32_t next =
        data.levelPassed < GameData::totalLevel ? data.levelPassed : GameData::totalLevel - 1;
    GameData::getInstance().cLevel = std::max(next, 0);
    fadeIn("Game");
}

void LevelMenu::backMain() {
    GameManager::getInstance().playSfx("click");
    fadeIn("MainMenu");
}

// Loads at once, with no fade, unlike clickLevel and continueLevel; loadMainScene does the same
// for the main menu.
void LevelMenu::loadGameScene() {
    runtime().loadScene("Game");
}

void LevelMenu::loadMainScene() {
    runtime().loadScene("MainMenu");
}

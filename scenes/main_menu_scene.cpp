/*
 * Assembles the main menu under one PanelMain object and hands that panel the controls it works
 * with. Button taps and switch changes find the panel by climbing from the control, so every
 * control has to stay somewhere below it. Each listener passes on the control that fired, which
 * lets one panel method serve both buttons and another both switches. The switches get their
 * starting state without notification, before the panel holds pointers to them, and the fade mask
 * is added to the canvas last.
 */
#include "engine/runtime.h"
#include "scenes/scenes.h"
#include "scenes/style.h"
#include "screens/panel_main.h"

namespace {

constexpr sw::Color kMuteSlash{1.0f, 0.42f, 0.42f, 1};

// Two beamed notes.
void makeMusicIcon(sw::Runtime& runtime, sw::GameObject& parent) {
    sw::GameObject& icon = style::makeObject(runtime, "icon", parent, {0, 0}, {80, 80});
    // Each pass draws one note from the centre of its head; the right head sits 8 units higher
    // than the left, which gives the beam its slant.
    for (const sw::Vec2 head : {sw::Vec2{-18, -20}, sw::Vec2{18, -12}}) {
        sw::Image& note =
            style::makeShape(runtime, "head", icon, head, {26, 19}, sw::Shape::Circle, style::kInk);
        note.gameObject().setLocalRotation(20);
        // The stem stands 10 to the right of the head's centre and is 40 long. The left head at
        // (-18, -20) gives a stem from (-8, -18) to (-8, 22), the right one ends at (28, 30).
        style::makeBarBetween(runtime, "stem", icon, {head.x + 10, head.y + 2},
                              {head.x + 10, head.y + 42}, 5, style::kInk);
    }
    // The ends are fixed numbers, 1 above the stem tops at (-8, 22) and (28, 30). Moving a head
    // means moving the beam as well.
    style::makeBarBetween(runtime, "beam", icon, {-8, 23}, {28, 31}, 9, style::kInk);
}

// A speaker with two sound waves.
void makeSoundIcon(sw::Runtime& runtime, sw::GameObject& parent) {
    sw::GameObject& icon = style::makeObject(runtime, "icon", parent, {0, 0}, {80, 80});
    style::makeShape(runtime, "body", icon, {-25, 0}, {12, 20}, sw::Shape::RoundedRect, style::kInk)
        .cornerRadius = 3;
    // The cone widens from the body to the front: two slanted bars and the front edge.
    style::makeBarBetween(runtime, "coneTop", icon, {-19, 8}, {-5, 20}, 6, style::kInk);
    style::makeBarBetween(runtime, "coneBottom", icon, {-19, -8}, {-5, -20}, 6, style::kInk);
    // 46 high, so it reaches 23 each way and meets the outer edges of the slanted bars, which end
    // at 20 and are 6 thick.
    style::makeShape(runtime, "coneFront", icon, {-6, 0}, {8, 46}, sw::Shape::Bar, style::kInk);
    // Fills the hollow between the two slanted bars; without it the cone would show only as an
    // outline.
    style::makeShape(runtime, "coneFill", icon, {-13, 0}, {14, 26}, sw::Shape::Rect, style::kInk);
    style::makeShape(runtime, "wave1", icon, {10, 0}, {6, 20}, sw::Shape::Bar, style::kInk);
    style::makeShape(runtime, "wave2", icon, {23, 0}, {6, 38}, sw::Shape::Bar, style::kInk);
}

// A mute switch: ticked means off, shown by a slash across the icon.
sw::Toggle& makeMuteToggle(sw::Runtime& runtime, const std::string& name, sw::GameObject& parent,
                           sw::Vec2 position, const std::string& caption, bool musicIcon) {
    sw::GameObject& object = style::makeObject(runtime, name, parent, position, {150, 150});
    sw::Image& face = object.addComponent<sw::Image>();
    face.shape = sw::Shape::RoundedRect;
    face.cornerRadius = 40;
    face.color = style::kButton;
    sw::Toggle& toggle = object.addComponent<sw::Toggle>();
    if (musicIcon) {
        makeMusicIcon(runtime, object);
    } else {
        makeSoundIcon(runtime, object);
    }
    // Shown while ticked: the icon dimmed and struck through.
    sw::GameObject& muted = style::makeObject(runtime, "Checkmark", object, {0, 0}, {150, 150});
    // Takes the size and corner radius of the button face, so the dimming covers it exactly.
    // Change both together.
    style::makeShape(
        runtime, "dim", muted, {0, 0}, {150, 150}, sw::Shape::RoundedRect,
        {style::kBackgroundBottom.r, style::kBackgroundBottom.g, style::kBackgroundBottom.b, 0.45f})
        .cornerRadius = 40;
    sw::Image& slash =
        style::makeBarBetween(runtime, "slash", muted, {-44, -44}, {44, 44}, 13, kMuteSlash);
    // The outline in the background colour sets the slash apart from the icon strokes it crosses.
    slash.outlineWidth = 3.5f;
    slash.outlineColor = style::kBackgroundBottom;
    // Hidden at first, to match the unticked state in which both switches are placed.
    muted.setActive(false);
    style::makeLabel(runtime, "Label", object, {0, -112}, {200, 44}, caption, 30,
                     sw::Text::Weight::SemiBold, style::kInkSoft);
    // Attached while the switch is being made, before its starting state is set. That is why the
    // scene builder uses setIsOnWithoutNotify: a notifying change would call OnToggle before the
    // panel has its toggle pointers.
    toggle.addListener([](sw::GameObject& self) {
        PanelMain* panel = self.getComponentInParent<PanelMain>();
        sw::Toggle* changed = self.getComponent<sw::Toggle>();
        if (panel != nullptr && changed != nullptr) {
            panel->OnToggle(*changed);
        }
    });
    return toggle;
}

sw::Button& makeMenuButton(sw::Runtime& runtime, const std::string& name, sw::GameObject& parent,
                           sw::Vec2 position, sw::Vec2 size, const std::string& label,
                           sw::Color fill, float fontSize) {
    sw::Button& button =
        style::makeButton(runtime, name, parent, position, size, label, fill, fontSize);
    // The panel receives the tapped button's object, so a new menu button made here also needs its
    // case in PanelMain::OnClick.
    button.addListener([](sw::GameObject& self) {
        if (PanelMain* panel = self.getComponentInParent<PanelMain>()) {
            panel->OnClick(self);
        }
    });
    return button;
}

}  // namespace

// The main menu: the emblem and name, Play, Rate, and the two mute switches. It places the music
// object; only the first one of the run is kept and played on.
void buildMainMenuScene(sw::Runtime& runtime) {
    makeMusicObject(runtime);
    placeServiceObjects(runtime);
    sw::GameObject& canvas = style::makeCanvas(runtime);
    sw::GameObject& panelObject =
        style::makeObject(runtime, "PanelMain", canvas, {0, 0}, {720, 1280});
    PanelMain& panel = panelObject.addComponent<PanelMain>();

    style::makeStrokeFigure(runtime, "menuFigure", panelObject, {0, 330}, 150, style::kAccent,
                            style::kAccent);
    style::makeLabel(runtime, "txtTitle", panelObject, {0, 140}, {680, 120}, "Strokewise", 96,
                     sw::Text::Weight::Bold)
        .gameObject()
        .addComponent<sw::KeepClear>();
    style::makeLabel(runtime, "txtTagline", panelObject, {0, 62}, {680, 50},
                     "Every bar, one stroke", 32, sw::Text::Weight::Regular, style::kInkSoft);

    sw::Button& start = makeMenuButton(runtime, "btnStart", panelObject, {0, -94}, {440, 120},
                                       "Play", style::kButtonStrong, 48);
    sw::Button& rate = makeMenuButton(runtime, "btnRate", panelObject, {0, -239}, {440, 100},
                                      "Rate Strokewise", style::kButton, 34);
    // Despite their names, these two fields hold the text inside each button, not the button
    // itself.
    panel.btnStart = start.gameObject().getComponentInChildren<sw::Text>();
    panel.btnReview = rate.gameObject().getComponentInChildren<sw::Text>();
    // The text comes from a search through the button's children, so it is checked before use.
    if (sw::Text* label = panel.btnStart.get()) {
        label->weight = sw::Text::Weight::Bold;
    }

    sw::Toggle& music =
        makeMuteToggle(runtime, "ToggleMusic", panelObject, {-110, -404}, "Music", true);
    // The centres are 220 apart: the 150 wide faces leave a gap of 70, and the 200 wide captions
    // below them a gap of 20.
    sw::Toggle& sfx =
        makeMuteToggle(runtime, "ToggleSfx", panelObject, {110, -404}, "Sound", false);
    // Both are placed unticked: the start-up ticks one only when its sound was muted before, and
    // the music object starts the background music by itself when the music is on.
    music.setIsOnWithoutNotify(false);
    sfx.setIsOnWithoutNotify(false);
    panel.toggleMusic = &music;
    panel.toggleSFX = &sfx;

    // Made after the panel, so it comes later among the canvas's children and covers the whole
    // menu while it fades.
    panel.mask = &style::makeFadeMask(runtime, canvas);
}

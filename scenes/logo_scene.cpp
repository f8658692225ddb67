#include "engine/runtime.h"
#include "scenes/scenes.h"
#include "scenes/style.h"
#include "screens/awake_tester.h"
#include "screens/iphone_x_activator.h"
#include "screens/logo_scene_manager.h"
#include "screens/stroke_reveal.h"

// The first scene: the emblem drawn stroke by stroke above the game's name, then the main menu.
// It also makes the level loader, which lives for the whole run.
void buildLogoScene(sw::Runtime& runtime) {
    ensureLevelLoader(runtime);
    sw::GameObject& canvas = style::makeCanvas(runtime);

    const style::StrokeFigure figure = style::makeStrokeFigure(
        runtime, "logoFigure", canvas, {0, 60}, 200, style::kAccent, style::kInk);
    StrokeReveal& reveal = figure.root->addComponent<StrokeReveal>();
    reveal.path = figure.path;
    reveal.litDot = style::kAccent;

    style::makeLabel(runtime, "txtTitle", canvas, {0, -190}, {680, 120}, "Strokewise", 96,
                     sw::Text::Weight::Bold)
        .gameObject()
        .addComponent<sw::KeepClear>();
    style::makeLabel(runtime, "txtTagline", canvas, {0, -270}, {680, 50}, "Every bar, one stroke",
                     32, sw::Text::Weight::Regular, style::kInkSoft);

    // Would move the top of the screen clear of a notch; no device here has one, so it goes.
    style::makeObject(runtime, "iPhoneXLayout", canvas, {0, 0}, {720, 1280})
        .addComponent<iPhoneXActivator>();
    runtime.createObject("AwakeTester").addComponent<AwakeTester>();

    LogoSceneManager& manager =
        runtime.createObject("LogoSceneManager").addComponent<LogoSceneManager>();
    manager.sceneToLoad = "MainMenu";
    manager.animationTime = 3;
}

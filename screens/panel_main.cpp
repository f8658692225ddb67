/*
 * Ties the menu's widgets to GameData. On start the stored flags set the toggles; afterwards
 * OnToggle writes each change to GameData, acts on the audio and saves the flag to prefs. Buttons
 * and toggles are told apart by object name, so renaming one in the scene disconnects it.
 */
#include "screens/panel_main.h"

#include "core/game_data.h"
#include "core/game_manager.h"
#include "engine/runtime.h"
#include "screens/menu_hooks.h"

void PanelMain::start() {
    GameManager::getInstance().init();
    GameData& data = GameData::getInstance();
    // LevelMenu stores level indices from 0 up, so -1 stands for no level chosen.
    data.cLevel = -1;
    fadeOut();
    if (sw::Toggle* music = toggleMusic.get()) {
        // The value 1 means muted, despite the field's name, and shows as a ticked box.
        music->setIsOn(data.isSoundOn == 1);
    }
    if (sw::Toggle* sfx = toggleSFX.get()) {
        sfx->setIsOn(data.isSfxOn == 1);
    }
}

void PanelMain::onKey(std::string_view key) {
    if (key == "escape") {
        runtime().requestQuit();
    }
}

void PanelMain::OnClick(sw::GameObject& g) {
    GameManager& manager = GameManager::getInstance();
    if (g.name() == "btnStart") {
        manager.playSfx("click");
        fadeIn("LevelMenu");
    } else if (g.name() == "btnRate") {
        manager.playSfx("click");
        // An unset hook is an empty function and tests false, so the button then just clicks.
        if (const auto& showRateForm = runtime().singleton<MenuHooks>().showRateFormNow) {
            showRateForm();
        }
    }
}

void PanelMain::OnToggle(sw::Toggle& toggle) {
    GameManager& manager = GameManager::getInstance();
    GameData& data = GameData::getInstance();
    const std::string& name = toggle.gameObject().name();
    if (name == "ToggleMusic") {
        manager.playSfx("click");
        data.isSoundOn = toggle.isOn() ? 1 : 0;
        if (toggle.isOn()) {
            manager.stopBGMusic();
        } else {
            manager.playMusic("bgmusic", false);
        }
        runtime().prefs().setInt("sound", data.isSoundOn);
    } else if (name == "ToggleSfx") {
        manager.playSfx("click");
        data.isSfxOn = toggle.isOn() ? 1 : 0;
        if (toggle.isOn()) {
            manager.stopAllSFX();
        }
        runtime().prefs().setInt("sfx", data.isSfxOn);
    }
}

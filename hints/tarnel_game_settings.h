#pragma once

#include <cstdint>
#include <vector>

#include "engine/object.h"
#include "engine/settings.h"
#include "engine/weak.h"

// The hint settings of the whole run: how many hints a finished rewarded video gives, and the
// template of the shop popup. The first object made registers and stays for the run; a later copy
// (its scene loaded again) removes itself.
class TarnelGameSettings : public sw::ComponentOf<TarnelGameSettings> {
  public:
    std::int32_t videoRewardAmount = 3;
    sw::Weak<sw::GameObject> shopPopupPrefab;

    // The registered settings; none before the first is made.
    static TarnelGameSettings* Instance();
    std::int32_t VideoRewardAmount() const { return videoRewardAmount; }

    void awake() override;
    void onDestroy() override;

    // The members of assets/settings.json read for this component.
    static std::vector<sw::SettingMember> settingMembers();
    // The members of "TarnelGameSettings" in the settings and the fields they fill.
    static const sw::SettingFields<TarnelGameSettings>& settingFields();
};

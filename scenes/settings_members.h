#pragma once

#include <vector>

#include "engine/settings.h"

// Every member of assets/settings.json the game reads, with its kind, for the start-up check:
// a member of the wrong kind stops the game with a line naming the file and the member.
std::vector<sw::SettingMember> gameSettingMembers();

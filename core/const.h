#pragma once

#include <string>

#include "engine/object.h"

// Build settings the game reads.
class Const : public sw::ComponentOf<Const> {
  public:
    // The score board on the game services: the application's bundle identifier.
    static const std::string LEADER_BOARD_ID;
};

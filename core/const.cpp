/*
 * Fixes the score board id at build time; a predefined macro wins.
 */
#include "core/const.h"

#ifndef STROKEWISE_BUNDLE_ID
#define STROKEWISE_BUNDLE_ID "com.strokewise.game"
#endif

const std::string Const::LEADER_BOARD_ID = STROKEWISE_BUNDLE_ID;

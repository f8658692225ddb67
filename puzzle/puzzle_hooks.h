#pragma once

#include <cstdint>
#include <functional>

// Calls from the puzzle screen into features that come later. Each does nothing until the
// feature that owns it sets it on the Runtime's PuzzleHooks (runtime.singleton<PuzzleHooks>()).
struct PuzzleHooks {
    // TipPanel.Reset, once per visit of the screen: the next hint starts again at the beginning
    // of the answer path.
    std::function<void()> resetTipPanel;
    // The board has just been built, first or again after a retry (the hints show their steps
    // again).
    std::function<void()> boardBuilt;
    // The hint button "btnTip" was pressed (the tip panel opens).
    std::function<void()> tipButtonPressed;
    // AnalyticsManager.TrackLevelProgression with the level index, on every win.
    std::function<void(std::int32_t)> trackLevelProgression;
    // Every win: the level index, its score (the seconds left) and stars, for the leaderboard.
    std::function<void(std::int32_t level, std::int32_t score, std::int32_t stars)> levelWon;
    // RateManager.tryToShowRate with no close callback; answers whether the prompt showed.
    std::function<bool()> tryToShowRate;
    // AdvertisementManager.ShowInterstitial for the level index, with no result callback.
    std::function<void(std::int32_t)> showInterstitial;
    // The win panel's "Share_Button" was pressed.
    std::function<void()> sharePressed;
    // The clock has just shown this many seconds left (the screen's look may follow it).
    std::function<void(std::int32_t)> clockTicked;
};

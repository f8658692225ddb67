/*
 * Decides whether an ad may be shown, picks the adapter that shows it and keeps game time stopped
 * until the outcome is in. A request passes the switch, and for interstitials the level or prime
 * rule and the saved gap, before it pauses time. It then goes to the first adapter that is ready,
 * or ends as Failed when none is. Each accepted request wraps its callback with completion, which
 * undoes the pause before the caller hears the result. Pauses are counted, so overlapping requests
 * share one remembered time scale.
 */
#include "ads/advertisement_manager.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <optional>

#include "engine/runtime.h"

namespace {

// The class-level reference to the registered front, one per Runtime.
struct AdvertisementManagerSlot {
    sw::Weak<AdvertisementManager> instance;
};

std::string scaleText(float scale) {
    std::string text = std::to_string(scale);
    text.erase(text.find_last_not_of('0') + 1);
    if (!text.empty() && text.back() == '.') {
        text.pop_back();
    }
    return text;
}

// An epoch second saved as decimal text; none for anything else.
std::optional<long long> epochSecondOf(const std::string& text) {
    long long value = 0;
    // from_chars stops at the first character it cannot use, so the end is compared with the end
    // of the text: "12a" is refused, not read as 12. A number too large for long long sets the
    // error.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 0) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

const char* adResultName(AdResult result) {
    switch (result) {
        case AdResult::Finished:
            return "Finished";
        case AdResult::Skipped:
            return "Skipped";
        case AdResult::Failed:
            return "Failed";
        case AdResult::NotReady:
            return "NotReady";
    }
    // Reached only by a value outside the enumerators, such as one made by a cast.
    return "Failed";
}

const sw::SettingFields<AdvertisementManager>& AdvertisementManager::settingFields() {
    static const sw::SettingFields<AdvertisementManager> fields{
        "AdvertisementManager",
        {{"enableInterstitial", &AdvertisementManager::enableInterstitial},
         {"usePrimesSelector", &AdvertisementManager::usePrimesSelector},
         {"level", &AdvertisementManager::level},
         {"enableRewardedVideo", &AdvertisementManager::enableRewardedVideo},
         {"interstitialGapSeconds", &AdvertisementManager::interstitialGapSeconds}}};
    return fields;
}

std::vector<sw::SettingMember> AdvertisementManager::settingMembers() {
    return settingFields().members();
}

void AdvertisementManager::applySettings(const sw::Settings& settings) {
    settingFields().read(settings, *this);
    // A negative gap from the settings becomes 0, which means no gap.
    interstitialGapSeconds = std::max(0.0, interstitialGapSeconds);
}

AdvertisementManager* AdvertisementManager::Instance() {
    sw::Runtime* runtime = sw::Runtime::currentOrNull();
    // Asking whether the slot exists first lets a query made before any front has awakened return
    // none without touching the slot.
    if (runtime == nullptr || !runtime->hasSingleton<AdvertisementManagerSlot>()) {
        return nullptr;
    }
    return runtime->singleton<AdvertisementManagerSlot>().instance.get();
}

void AdvertisementManager::awake() {
    // The same scene loaded again: the first front stays, a copy goes with its adapter.
    runtime().keepFirst(runtime().singleton<AdvertisementManagerSlot>().instance, *this);
}

void AdvertisementManager::RegisterAdManager(IAdManager* adManager) {
    if (adManager == nullptr) {
        return;
    }
    const auto length = static_cast<int>(_adManagers.size());
    // Order is an index into the list as it stands now, not a sort key, so the sequence of
    // registrations matters. With two adapters present, Order 5 becomes 2 and appends, and Order
    // -1 becomes 0 and goes first. An adapter already at the index moves one place back.
    const int index = std::clamp(adManager->Order(), 0, length);
    _adManagers.insert(_adManagers.begin() + index, adManager);
}

bool AdvertisementManager::anyRewardedVideoReady() const {
    // The search stops at the first adapter that is ready, so those behind it are not asked.
    // Asking can change an adapter: AdNetworkManager clears its wasNotReady flag when queried.
    return std::any_of(_adManagers.begin(), _adManagers.end(),
                       [](IAdManager* adapter) { return adapter->IsRewardedVideoReady(); });
}

bool AdvertisementManager::IsInterstitialReady() {
    const AdvertisementManager* manager = Instance();
    return manager != nullptr && manager->anyRewardedVideoReady();
}

bool AdvertisementManager::IsRewardedVideoReady() {
    const AdvertisementManager* manager = Instance();
    return manager != nullptr && manager->anyRewardedVideoReady();
}

bool AdvertisementManager::IsPrimeNumber(std::int32_t number) const {
    // Everything below 4 counts as prime here, including 0, 1 and negative numbers, so the first
    // requests counted from 0 are refused.
    if (number < 4) {
        return true;
    }
    // A composite number has a divisor no larger than its square root, so the search can end
    // there. For 25 the bound is 5 and 5 divides it; for 7 the bound is 3 and neither 2 nor 3
    // does. From 4 up the bound stays below the number, which therefore never divides itself.
    const auto bound = static_cast<std::int32_t>(std::ceil(std::sqrt(static_cast<float>(number))));
    for (std::int32_t divisor = 2; divisor <= bound; ++divisor) {
        if (number % divisor == 0) {
            return false;
        }
    }
    return true;
}

double AdvertisementManager::gapLeft() const {
    if (interstitialGapSeconds <= 0) {
        return 0;
    }
    const std::string saved = runtime().prefs().getString(kLastInterstitialEndKey);
    const auto end = epochSecondOf(saved);
    if (!end) {
        // Empty text just means that no end has been saved yet, so only unreadable text is logged.
        if (!saved.empty()) {
            runtime().log().info(std::string("AdvertisementManager: the saved ") +
                                 kLastInterstitialEndKey + " is not a time; no gap is kept");
        }
        return 0;
    }
    // With a gap of 60 and an end saved at 1000, a clock at 1025 leaves 35 s, and at 1070 the
    // result is -10, raised to 0.
    const auto since = static_cast<double>(runtime().time().wallClock() - *end);
    // An end ahead of the clock (the clock was set back) keeps no gap: it would hold for as long
    // as the clock was moved.
    return since < 0 ? 0 : std::max(0.0, interstitialGapSeconds - since);
}

void AdvertisementManager::interstitialEnded() {
    sw::PrefsStore& prefs = runtime().prefs();
    prefs.setString(kLastInterstitialEndKey, std::to_string(runtime().time().wallClock()));
    prefs.save();
}

void AdvertisementManager::pauseGameTime(const char* operation) {
    sw::Time& time = runtime().time();
    // Only the first of overlapping requests may record the scale. A second one would find the 0
    // set by the first, and time would stay stopped after the last report.
    if (pendingAds_ == 0) {
        scaleBeforeAds_ = time.timeScale();
    }
    ++pendingAds_;
    time.setTimeScale(0);
    runtime().log().info(std::string("AdvertisementManager.") + operation +
                         ": timeScale = " + scaleText(time.timeScale()));
}

void AdvertisementManager::resumeGameTime(const char* operation, const std::string& detail) {
    std::string line = std::string("AdvertisementManager.") + operation + ": ";
    if (pendingAds_ > 0) {
        --pendingAds_;
    }
    if (pendingAds_ == 0) {
        // This overwrites any scale set by other code while ads were pending.
        runtime().time().setTimeScale(scaleBeforeAds_);
        line += "timeScale restored to " + scaleText(scaleBeforeAds_);
    } else {
        // Another ad has not reported yet: time stays stopped until the last one has.
        line += "timeScale stays 0, " + std::to_string(pendingAds_) + " more ad(s) to report";
    }
    runtime().log().info(line + detail);
}

// The completion handed to an adapter: game time first, then the caller. An adapter that reports
// twice brings time back only once, so it cannot cut another request's pause short.
template <class Callback>
Callback AdvertisementManager::completion(const char* operation, Callback callback) {
    // The callback is copied when it is stored and passed on, so the flag lives on the heap where
    // all copies share it.
    auto reported = std::make_shared<bool>(false);
    sw::Weak<AdvertisementManager> front(this);
    // operation is captured as a bare pointer and read when the ad reports, so it has to be a
    // string literal or live as long.
    return Callback([front, reported, operation, callback](AdResult result) {
        if (!*reported) {
            *reported = true;
            if (AdvertisementManager* alive = front.get()) {
                alive->resumeGameTime(operation, std::string(", result = ") + adResultName(result));
            }
        }
        // Runs on every report, also a repeated one and also when the front is gone; only the
        // resume is limited to once.
        callback(result);
    });
}

bool AdvertisementManager::ShowInterstitial(std::int32_t currentLevel,
                                            InterstitialCallback callback) {
    AdvertisementManager* manager = Instance();
    if (manager == nullptr || !manager->enableInterstitial) {
        return false;
    }
    if (manager->usePrimesSelector) {
        // The count rises on each request that gets this far, even if the prime rule or the gap
        // then refuses it; currentLevel is ignored in this mode. Starting from 0, requests 1, 2,
        // 3, 5 and 7 are refused, while 4, 6, 8, 9 and 10 go on to the gap check.
        ++manager->level;
        if (manager->IsPrimeNumber(manager->level)) {
            return false;
        }
    } else if (currentLevel < manager->level) {
        return false;
    }
    if (const double left = manager->gapLeft(); left > 0) {
        manager->runtime().log().info("AdvertisementManager.ShowInterstitial: " +
                                      std::to_string(static_cast<long long>(std::ceil(left))) +
                                      " s left of the gap since the last interstitial");
        return false;
    }
    manager->pauseGameTime("ShowInterstitial");
    // An interstitial that was on screen (to its end or skipped) starts the gap when it ends.
    sw::Weak<AdvertisementManager> front(manager);
    // completion wraps the inner callback, so the order on a report is fixed: time resumes, the
    // end is saved, then the caller is told. Failed and NotReady start no gap.
    InterstitialCallback done = manager->completion(
        "ShowInterstitial", InterstitialCallback([front, callback](AdResult result) {
            AdvertisementManager* alive = front.get();
            if (alive != nullptr && (result == AdResult::Finished || result == AdResult::Skipped)) {
                alive->interstitialEnded();
            }
            callback(result);
        }));
    for (IAdManager* adapter : manager->_adManagers) {
        if (adapter->isInterstitialReady()) {
            adapter->ShowInterstitial(done);
            return true;
        }
    }
    // The pause is already in force, so this path has to report as well, or time would stay
    // stopped. The caller gets Failed before false is returned, unlike a refusal above, which
    // makes no call.
    done(AdResult::Failed);
    return false;
}

bool AdvertisementManager::ShowRewardedVideo(RewardedAdCallback callback) {
    AdvertisementManager* manager = Instance();
    if (manager == nullptr || !manager->enableRewardedVideo) {
        return false;
    }
    // Neither the level rule nor the gap applies to rewarded videos. Once time is paused, each
    // path below has to hand over or call done.
    manager->pauseGameTime("ShowRewardedVideo");
    RewardedAdCallback done = manager->completion("ShowRewardedVideo", std::move(callback));
    for (IAdManager* adapter : manager->_adManagers) {
        if (adapter->IsRewardedVideoReady()) {
            adapter->ShowRewardedVideo(done);
            return true;
        }
    }
    done(AdResult::Failed);
    return false;
}

std::string AdvertisementManager::describe() const {
    // The JSON is put together by hand; the values are just booleans and integers, so nothing
    // needs escaping.
    std::string text =
        "{\"enableInterstitial\":" + std::string(enableInterstitial ? "true" : "false");
    text += ",\"usePrimesSelector\":" + std::string(usePrimesSelector ? "true" : "false");
    text += ",\"level\":" + std::to_string(level);
    text += ",\"enableRewardedVideo\":" + std::string(enableRewardedVideo ? "true" : "false");
    text += ",\"adapters\":" + std::to_string(_adManagers.size());
    text += ",\"pendingAds\":" + std::to_string(pendingAds_) + "}";
    return text;
}

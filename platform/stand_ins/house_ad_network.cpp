#include "platform/stand_ins/house_ad_network.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/runtime.h"
#include "engine/ui.h"

namespace sw::platform {

namespace {

// The countdown's bar moves in steps of this many seconds: ten frames a second, not sixty.
constexpr double kProgressStep = 0.1;

// Lives on a house ad's root: refreshes it every frame and takes Escape as the close button. A
// routine waiting real seconds until the bar's next step keeps it going too, so a window that
// sleeps until something is due still wakes for the countdown while game time stands still.
class HouseAdView : public ComponentOf<HouseAdView> {
  public:
    HouseAdNetwork* network = nullptr;  // a service of the Runtime: it outlives every object

    Routine drive() {
        // The loop ends once network is cleared, which both finish and the network's destructor
        // do.
        while (network != nullptr) {
            network->refreshView();
            const double left = std::max(network->secondsLeft(), 0.0);
            // The wait ends where the time left is a multiple of the step: with 4.97 s left it
            // waits 0.07 s and wakes at about 4.9. A remainder of almost nothing waits a full step
            // instead, so rounding cannot make the loop spin on tiny waits.
            const double intoStep = std::fmod(left, kProgressStep);
            co_await waitRealSeconds(intoStep > 1e-6 ? intoStep : kProgressStep);
        }
    }
    void update() override {
        if (network != nullptr) {
            network->refreshView();
        }
    }
    void onKey(std::string_view key) override {
        if (key == "escape" && network != nullptr) {
            network->closePressed();
        }
    }
    // finish clears network before it destroys the root, so this reports only a view removed by
    // something else, and a closed ad does not get a second outcome.
    void onDestroy() override {
        if (network != nullptr) {
            network->viewGone();
        }
    }
};

const char* kindName(HouseAdKind kind) {
    return kind == HouseAdKind::RewardedVideo ? "rewarded video" : "interstitial";
}

const char* outcomeName(AdShowOutcome outcome) {
    switch (outcome) {
        case AdShowOutcome::Finished:
            return "finished";
        case AdShowOutcome::Skipped:
            return "skipped";
        case AdShowOutcome::Failed:
            return "failed";
    }
    return "failed";
}

}  // namespace

HouseAdSettings houseAdSettings(const Settings& settings) {
    HouseAdSettings read;
    houseAdSettingFields().read(settings, read);
    // Every number is a time in seconds: none is negative, and one that is no finite number
    // keeps its default.
    const HouseAdSettings defaults;
    for (const auto& entry : houseAdSettingFields().entries()) {
        if (const auto* seconds = std::get_if<double HouseAdSettings::*>(&entry.field)) {
            double& value = read.**seconds;
            value = std::isfinite(value) ? std::max(0.0, value) : defaults.**seconds;
        }
    }
    return read;
}

HouseAdNetwork::HouseAdNetwork(Runtime& runtime, HouseAdSettings settings, HouseAdBuilder builder)
    : runtime_(runtime), settings_(settings), builder_(std::move(builder)) {}

// A show still on screen is dropped here without its result callback being called.
HouseAdNetwork::~HouseAdNetwork() {
    // The view's objects may outlive this service at the Runtime's end; they must not call in.
    if (showing_) {
        if (GameObject* root = showing_->root.get()) {
            if (auto* view = root->getComponent<HouseAdView>()) {
                view->network = nullptr;
            }
        }
    }
}

double HouseAdNetwork::now() const {
    return runtime_.time().realTime();
}

void HouseAdNetwork::initialize(const std::string& gameId) {
    if (gameId.empty()) {
        runtime_.log().info("Desktop ad network: no game id, so no ads");
        return;
    }
    gameId_ = gameId;
    // A repeated call may change the game id but keeps the first start time, so it does not begin
    // the wait for the first ad again.
    if (!initialized_) {
        startedAt_ = now();
    }
    initialized_ = true;
    runtime_.log().info("Desktop ad network: started for game " + gameId);
}

double HouseAdNetwork::readyAt(const std::string& placementId) const {
    auto found = readyAt_.find(placementId);
    if (found != readyAt_.end()) {
        return found->second;
    }
    // The default placement is the interstitial's.
    const double first = placementId.empty() ? std::max(settings_.firstReadySeconds,
                                                        settings_.firstInterstitialSeconds)
                                             : settings_.firstReadySeconds;
    return startedAt_ + first;
}

// The running show blocks every placement, not just its own. The question is recorded even when
// the answer is no, so that describe can list the placement; asked_ is mutable for this.
bool HouseAdNetwork::isReady(const std::string& placementId) const {
    asked_.insert(placementId);
    return initialized_ && !settings_.neverReady && !showing_ && now() >= readyAt(placementId);
}

double HouseAdNetwork::secondsLeft() const {
    return showing_ ? std::max(0.0, showing_->endsAt - now()) : 0.0;
}

void HouseAdNetwork::show(const std::string& placementId, const AdShowOptions& options) {
    // The empty placement is the interstitial and a named one is a rewarded video; the countdown,
    // the close rule and the wait afterwards all follow from this choice.
    const HouseAdKind kind =
        placementId.empty() ? HouseAdKind::Interstitial : HouseAdKind::RewardedVideo;
    // The failure callback runs inside the call to show, before it returns. No ready time is
    // touched, so a failed attempt does not delay the next one.
    auto fail = [&](const std::string& why) {
        runtime_.log().info(std::string("Desktop ad network: the ") + kindName(kind) +
                            " failed: " + why);
        if (options.resultCallback) {
            options.resultCallback(AdShowOutcome::Failed);
        }
    };
    // Tested ahead of readiness, so with this setting the outcome is the same before initialize
    // and during another show.
    if (settings_.failEveryShow) {
        fail("every show fails (failEveryShow)");
        return;
    }
    if (!isReady(placementId) || !builder_) {
        fail(showing_ ? "another ad is on screen" : "no ad ready");
        return;
    }
    HouseAdParts parts = builder_(runtime_, kind);
    if (parts.root == nullptr) {
        fail("the house ad could not be built");
        return;
    }
    Show show;
    show.placement = placementId;
    show.kind = kind;
    show.endsAt = now() + (kind == HouseAdKind::RewardedVideo ? settings_.rewardedSeconds
                                                              : settings_.interstitialSeconds);
    show.callback = options.resultCallback;
    show.parts = parts;
    // This weak handle tells refreshView whether the ad's objects still exist; it has to be
    // checked before the pointers in parts are used.
    show.root = parts.root;
    // The full width and the left edge are taken before the first refresh resizes the bar. Its
    // position is its centre, so a bar 400 wide at x = 0 has its left edge at -200.
    if (parts.progress != nullptr) {
        show.progressWidth = parts.progress->size().x;
        show.progressLeft = parts.progress->localPosition().x - show.progressWidth / 2;
    }
    runtime_.markPersistent(*parts.root);  // a scene change must not take the ad's outcome away
    HouseAdView& view = parts.root->addComponent<HouseAdView>();
    view.network = this;
    if (parts.close != nullptr) {
        parts.close->addListener([this](GameObject&) { closePressed(); });
    }
    // Without the focus, Escape would not reach the view's onKey.
    runtime_.setKeyFocus(&view);
    // refreshView does nothing while showing_ is empty, so the show is stored before the routine
    // that calls it is started.
    showing_ = std::move(show);
    ++shows_;
    runtime_.log().info(std::string("Desktop ad network: showing a house ad (") + kindName(kind) +
                        ")");
    runtime_.startRoutine(view, view.drive());
}

void HouseAdNetwork::refreshView() {
    if (!showing_) {
        return;
    }
    Show& show = *showing_;
    GameObject* root = show.root.get();
    if (root == nullptr) {
        return;
    }
    // On top of whatever a scene has placed since.
    if (root->parent() == nullptr ||
        root->siblingIndex() + 1 != static_cast<int>(runtime_.roots().size())) {
        root->setAsLastSibling();
    }
    const double left = secondsLeft();
    // Rounded up, so 4.2 s left reads as 5 and 0 appears only at the end. The tiny subtraction
    // keeps a rounding error just above 5 from reading as 6.
    const auto whole = static_cast<long>(std::ceil(left - 1e-9));
    const bool rewarded = show.kind == HouseAdKind::RewardedVideo;
    if (show.parts.countdown != nullptr) {
        if (rewarded) {
            show.parts.countdown->text =
                whole > 0 ? "Reward in " + std::to_string(whole) + " s" : "Reward earned!";
            // Once earned, the request to watch on has said its piece.
            if (GameObject* ask = root->child("adReward"); ask != nullptr && whole == 0) {
                ask->setActive(false);
            }
        } else {
            show.parts.countdown->text =
                whole > 0 ? "You can close this in " + std::to_string(whole) + " s"
                          : "You can close this now";
        }
    }
    if (show.parts.close != nullptr) {
        // A rewarded video can be left at any moment, at the price of the reward; an
        // interstitial's button stays disabled until the countdown reaches 0.
        show.parts.close->interactable = rewarded || whole == 0;
        if (GameObject* label = show.parts.close->gameObject().child("Text")) {
            if (auto* text = label->getComponent<Text>()) {
                text->text = rewarded && whole > 0 ? "Skip" : "Close";
            }
        }
    }
    if (show.parts.progress != nullptr) {
        const double length = rewarded ? settings_.rewardedSeconds : settings_.interstitialSeconds;
        // Whole steps of the time left, so the bar changes (and is drawn) only at each step, and
        // ends full when the countdown does.
        const double shownLeft =
            std::ceil(std::max(left, 0.0) / kProgressStep - 1e-6) * kProgressStep;
        // With 7.43 s left of 15, shownLeft is 7.5 and the bar is half full. A length of 0 counts
        // as done, which avoids dividing by zero.
        const double done = length > 0 ? std::clamp(1.0 - shownLeft / length, 0.0, 1.0) : 1.0;
        const float width = show.progressWidth * static_cast<float>(done);
        Vec3 position = show.parts.progress->localPosition();
        // Moving the centre as the width grows keeps the left edge still: a bar of full width 400
        // from -200 is 200 wide at half time, with its centre at -100.
        position.x = show.progressLeft + width / 2;
        show.parts.progress->setLocalPosition(position);
        show.parts.progress->setSize({width, show.parts.progress->size().y});
        show.parts.progress->setActive(width > 0.5f);
    }
}

void HouseAdNetwork::closePressed() {
    if (!showing_) {
        return;
    }
    const bool over = secondsLeft() <= 0;
    // Escape comes here without passing the button, so its disabled state is not enough and the
    // countdown is checked again.
    if (showing_->kind == HouseAdKind::Interstitial && !over) {
        return;  // an interstitial can be closed once its countdown has ended
    }
    // Only a rewarded video can be skipped: closed with 3.2 s left it reports Skipped, at 0 it
    // reports Finished.
    finish(over ? AdShowOutcome::Finished : AdShowOutcome::Skipped, true);
}

void HouseAdNetwork::viewGone() {
    if (showing_) {
        // The objects are already being destroyed, so finish is told not to destroy them again.
        finish(AdShowOutcome::Failed, false);
    }
}

// Both callers check that a show exists, as this needs one. It is moved out and showing_ emptied
// first, so whatever the later steps call finds no show running and cannot end it twice.
void HouseAdNetwork::finish(AdShowOutcome outcome, bool destroyView) {
    Show show = std::move(*showing_);
    showing_.reset();
    // Interstitials (the default placement) keep their spacing; a rewarded placement only waits
    // for the next ad to load.
    const double wait =
        show.kind == HouseAdKind::Interstitial
            ? std::max(settings_.readyAgainSeconds, settings_.interstitialSpacingSeconds)
            : settings_.readyAgainSeconds;
    // With the defaults an interstitial waits max(8, 150) = 150 s and a rewarded placement 8 s,
    // whatever the outcome was.
    readyAt_[show.placement] = now() + wait;
    if (GameObject* root = show.root.get()) {
        if (auto* view = root->getComponent<HouseAdView>()) {
            view->network = nullptr;  // reported: the view has nothing more to say
            // The focus is released only if the view still holds it; another object may have taken
            // it since.
            if (runtime_.keyFocus() == view) {
                runtime_.setKeyFocus(nullptr);
            }
        }
        if (destroyView) {
            runtime_.destroy(*root);
        }
    }
    runtime_.log().info(std::string("Desktop ad network: the ") + kindName(show.kind) + " " +
                        outcomeName(outcome));
    // Called last, when the next ready time is set and the view is detached, so a callback that
    // asks isReady or calls show meets the settled state.
    if (show.callback) {
        show.callback(outcome);
    }
}

std::string HouseAdNetwork::describe() const {
    nlohmann::json ready = nlohmann::json::object();
    std::set<std::string> placements = asked_;
    placements.insert(std::string());
    for (const std::string& placement : placements) {
        // The test of isReady is repeated here rather than called, because isReady would add to
        // asked_ and a dump should not change what later dumps list.
        const bool answer =
            initialized_ && !settings_.neverReady && !showing_ && now() >= readyAt(placement);
        ready[placement.empty() ? "default" : placement] = answer;
    }
    nlohmann::json state = {
        {"initialized", initialized_}, {"gameId", gameId_}, {"ready", ready}, {"shows", shows_}};
    if (showing_) {
        state["showing"] = {{"kind", showing_->kind == HouseAdKind::RewardedVideo ? "rewardedVideo"
                                                                                  : "interstitial"},
                            {"placement", showing_->placement},
                            {"secondsLeft", secondsLeft()}};
    } else {
        state["showing"] = nullptr;
    }
    return state.dump();
}

}  // namespace sw::platform

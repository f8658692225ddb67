/*
 * Stands in for sw::SocialNetwork in tests by counting or storing each call in public fields that
 * a test reads directly. initialize only queues its callback; the SDK counts as initialised once
 * the test calls completeInit, which runs the queue.
 */
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/social_network.h"

namespace testing_support {

// A social-network SDK that keeps what it is asked; initialisation completes when the test says.
class FakeSocialNetwork final : public sw::SocialNetwork {
  public:
    struct Event {
        std::string name;
        std::optional<float> value;
        bool hasParameters = false;
    };

    bool isInitialized() const override { return initialized; }
    void initialize(std::function<void()> onInitComplete,
                    std::function<void(bool)> onHideGame) override {
        ++initializeCalls;
        lastHideGame = std::move(onHideGame);
        pendingInit.push_back(std::move(onInitComplete));
    }
    void activateApp() override { ++activations; }
    void logAppEvent(const std::string& name, std::optional<float> valueToSum,
                     const std::optional<sw::AppEventParameters>& parameters) override {
        events.push_back({name, valueToSum, parameters.has_value()});
    }

    // Completes every initialisation asked for so far.
    void completeInit() {
        // Set before the callbacks run, so one that asks isInitialized gets true.
        initialized = true;
        // The queue is moved out first, so a callback that calls initialize again adds to
        // pendingInit, not to the vector being walked, and waits for the next completeInit.
        auto pending = std::move(pendingInit);
        pendingInit.clear();
        for (auto& done : pending) {
            if (done) {
                done();
            }
        }
    }

    bool initialized = false;
    int initializeCalls = 0;
    int activations = 0;
    std::vector<Event> events;
    std::vector<std::function<void()>> pendingInit;
    std::function<void(bool)> lastHideGame;
};

}  // namespace testing_support

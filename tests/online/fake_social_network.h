/*
 * Stands in for the social network by storing each callback it is given, so a test decides when
 * and in what order answers arrive. Calls from the code under test fill the pending lists;
 * completeInit, finishLogin and answer empty them and run the callbacks. Shares and app requests
 * have no such helper: a test calls the stored callback itself. The login flag is shared state
 * that also decides whether a token is handed out.
 */
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/social_network.h"

namespace online_test {

// A social-network SDK whose every answer waits until the test gives it.
class FakeSocialNetwork final : public sw::SocialNetwork {
  public:
    struct Graph {
        std::string query;
        std::function<void(const sw::SocialGraphResult&)> done;
    };

    bool isInitialized() const override { return initialized; }
    void initialize(std::function<void()> onInitComplete,
                    std::function<void(bool)> onHideGame) override {
        pendingInit.push_back(std::move(onInitComplete));
        // One slot, not a list: a later initialize call replaces the earlier callback, while the
        // init callbacks pile up.
        hideGame = std::move(onHideGame);
    }
    void activateApp() override { ++activations; }
    void logAppEvent(const std::string&, std::optional<float>,
                     const std::optional<sw::AppEventParameters>&) override {}

    bool isLoggedIn() const override { return loggedIn; }
    void logInWithReadPermissions(const std::vector<std::string>& permissions,
                                  std::function<void(const sw::SocialLoginResult&)> done) override {
        askedPermissions = permissions;
        pendingLogins.push_back(std::move(done));
    }
    std::optional<sw::SocialAccessToken> currentAccessToken() const override {
        if (!loggedIn) {
            return std::nullopt;
        }
        return sw::SocialAccessToken{userId, "SECRET-TOKEN-7f3a"};
    }
    void graphRequest(const std::string& query,
                      std::function<void(const sw::SocialGraphResult&)> done) override {
        graphs.push_back({query, std::move(done)});
    }
    void feedShare(const sw::SocialFeedShare& share,
                   std::function<void(const sw::SocialShareResult&)> done) override {
        shares.emplace_back(share, std::move(done));
    }
    void appRequest(const sw::SocialAppRequest& request,
                    std::function<void(const sw::SocialAppRequestResult&)> done) override {
        requests.emplace_back(request, std::move(done));
    }

    void completeInit() {
        // Set before the callbacks run, so that one asking isInitialized() already gets true.
        initialized = true;
        // The list is moved out before it is walked. A callback that calls initialize again then
        // adds to the emptied member instead of growing the vector under the loop; finishLogin
        // does the same.
        auto pending = std::move(pendingInit);
        pendingInit.clear();
        for (auto& done : pending) {
            done();
        }
    }
    // Closes the login screen; a success leaves the player logged in.
    void finishLogin(bool success) {
        // A failed login does not log out a player who was already logged in.
        loggedIn = loggedIn || success;
        auto pending = std::move(pendingLogins);
        pendingLogins.clear();
        for (auto& done : pending) {
            sw::SocialLoginResult result;
            // A failure is told as a cancelled login; the other fields keep their defaults.
            result.cancelled = !success;
            done(result);
        }
    }
    // Answers every waiting graph request of that query; answers how many there were.
    int answer(const std::string& query, const std::string& raw, const std::string& error = "") {
        int answered = 0;
        // The index moves on only past requests that do not match, since erasing one slides the
        // next into its place.
        for (std::size_t i = 0; i < graphs.size();) {
            if (graphs[i].query != query) {
                ++i;
                continue;
            }
            // The callback is taken out and its entry erased before it runs, because it may send
            // another graph request and make the vector reallocate. A new request for the same
            // query lands at the end and is answered in this same pass, and counted.
            auto done = std::move(graphs[i].done);
            graphs.erase(graphs.begin() + static_cast<long>(i));
            sw::SocialGraphResult result;
            result.error = error;
            result.rawResult = raw;
            result.resultDictionary = sw::readSocialJson(raw);
            done(result);
            ++answered;
        }
        return answered;
    }
    int waiting(const std::string& query) const {
        int count = 0;
        for (const auto& graph : graphs) {
            count += graph.query == query ? 1 : 0;
        }
        return count;
    }

    bool initialized = false;
    bool loggedIn = false;
    std::string userId = "4242";
    int activations = 0;
    std::vector<std::function<void()>> pendingInit;
    std::function<void(bool)> hideGame;
    std::vector<std::string> askedPermissions;
    std::vector<std::function<void(const sw::SocialLoginResult&)>> pendingLogins;
    std::vector<Graph> graphs;
    std::vector<std::pair<sw::SocialFeedShare, std::function<void(const sw::SocialShareResult&)>>>
        shares;
    std::vector<
        std::pair<sw::SocialAppRequest, std::function<void(const sw::SocialAppRequestResult&)>>>
        requests;
};

}  // namespace online_test

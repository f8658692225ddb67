// What the client over libcurl trusts: redirects are followed on their own origin only (a form
// post only by 307 or 308, which keep it a post), so neither the form nor the player's secret
// ever goes to another host; and the secret issued in the registration's reply header comes back
// as a bearer token on the wire.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/runtime.h"
#include "online/leaderboard_manager.h"
#include "platform/window.h"
#include "stand_in.h"

namespace {

using namespace std::chrono_literals;
using online_loopback::StandIn;

// It has 64 characters, the length the leaderboard test expects of a secret from the real service.
const std::string kSecret = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

// What reached a "/moved/..." route: which server, the bearer and the player's id in the form.
struct Arrival {
    // A label given when the route is set up, either "service" or "other", not an address.
    std::string server;
    std::string authorization;
    std::string playerID;
};

// Filled by the threads of the servers and emptied by the test's thread, so both methods take the
// lock.
class Arrivals {
  public:
    void add(Arrival arrival) {
        std::lock_guard lock(mutex_);
        list_.push_back(std::move(arrival));
    }
    std::vector<Arrival> taken() {
        std::lock_guard lock(mutex_);
        // Hands over the list and leaves an empty one in a single step under the lock, so each
        // case sees only its own arrivals.
        return std::exchange(list_, {});
    }

  private:
    std::mutex mutex_;
    std::vector<Arrival> list_;
};

void recordsMoved(httplib::Server& s, const std::string& server, Arrivals& arrivals) {
    s.Post("/moved/players/add_score",
           [server, &arrivals](const httplib::Request& req, httplib::Response& res) {
               arrivals.add({server, req.get_header_value("Authorization"),
                             req.get_param_value("playerID")});
               res.set_content("OK", "text/plain");
           });
}

class TrustTest : public ::testing::Test {
  protected:
    TrustTest() {
        runtime.log().setEchoToStderr(false);
        runtime.log().setCapture(true);
        runtime.setHttp(sw::platform::createHttpClient());
        board = &runtime.createObject("LeaderboardManager").addComponent<LeaderboardManager>();
        board->gameID = "sw";
    }
    ~TrustTest() override { runtime.setHttp(std::make_unique<sw::OfflineHttpClient>()); }
    bool until(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + 20s;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) {
                return false;
            }
            runtime.runFrame(1.0 / 60);
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }
    bool logHas(const std::string& start) {
        for (const auto& line : runtime.log().captured()) {
            if (line.text.rfind(start, 0) == 0) {
                return true;
            }
        }
        return false;
    }
    // True means that the callback ran, not that the score was taken: a redirect that is not
    // followed also ends in true. The log tells the two apart.
    bool sendScore() {
        bool done = false;
        board->SendScore(3, 90, 2, [&] { done = true; });
        return until([&] { return done; });
    }

    sw::Runtime runtime;
    LeaderboardManager* board = nullptr;
};

TEST_F(TrustTest, ARedirectIsFollowedOnItsOriginOnlyAndAPostOnlyBy307Or308) {
    Arrivals arrivals;
    StandIn other([&](httplib::Server& s) { recordsMoved(s, "other", arrivals); });
    // The test changes the status and location between cases while a server thread reads them, so
    // both sides take this mutex. All three are declared before the service, which refers to them
    // until it stops.
    std::mutex mutex;
    int status = 0;
    std::string location;
    StandIn service([&](httplib::Server& s) {
        s.Post("/players/add", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("X-Player-Token", kSecret);
            res.set_content("7", "text/plain");
        });
        s.Post("/players/add_score", [&](const httplib::Request&, httplib::Response& res) {
            std::lock_guard lock(mutex);
            res.set_redirect(location, status);
        });
        recordsMoved(s, "service", arrivals);
    });
    board->serverURL = service.url();
    board->AddPlayer("fb-1", "Ada");
    ASSERT_TRUE(until([&] { return !board->isAddingPlayerToDB; }));
    ASSERT_EQ(board->playerID, 7);
    // The score requests below take their bearer token from this stored secret, so nothing after
    // this point would mean much without it.
    ASSERT_EQ(runtime.prefs().getString(LeaderboardManager::kTokenKey), kSecret)
        << "the secret comes from the reply header";

    const std::string same = service.url() + "/moved/players/add_score";
    // Same machine and port under another host name. The origin is compared as written, not by
    // resolved address, so this counts as a different one.
    const std::string sameByName =
        "http://localhost:" + std::to_string(service.port()) + "/moved/players/add_score";
    const std::string elsewhere = other.url() + "/moved/players/add_score";
    struct Case {
        int status;
        std::string location;
        bool followed;
    };
    // On the same origin only the status decides, and a relative location counts as the same
    // origin. The last three rows change the origin by host and port, by host name alone, or by
    // scheme alone.
    const std::vector<Case> cases = {
        {307, same, true},
        {308, same, true},
        {307, "/moved/players/add_score", true},
        {301, same, false},
        {302, same, false},
        {303, same, false},
        {307, elsewhere, false},
        {308, elsewhere, false},
        {302, elsewhere, false},
        {307, sameByName, false},
        {307, "https://127.0.0.1:" + std::to_string(service.port()) + "/moved/players/add_score",
         false},
    };
    for (const Case& c : cases) {
        {
            // The inner block releases the lock before the score is sent. The handler takes the
            // same mutex, so holding it longer would leave the request unanswered.
            std::lock_guard lock(mutex);
            status = c.status;
            location = c.location;
        }
        // Without this, a success or error line from an earlier case could satisfy the checks
        // below.
        runtime.log().clearCaptured();
        ASSERT_TRUE(sendScore()) << c.status << " " << c.location;
        const std::vector<Arrival> arrived = arrivals.taken();
        if (c.followed) {
            // An ASSERT, because the lines after it read the first element.
            ASSERT_EQ(arrived.size(), 1u) << c.status << " " << c.location;
            EXPECT_EQ(arrived[0].server, "service");
            EXPECT_EQ(arrived[0].authorization, "Bearer " + kSecret);
            EXPECT_EQ(arrived[0].playerID, "7") << "the form went along";
            EXPECT_TRUE(logHas("WWW Ok Add Score!:OK"));
        } else {
            // The message after the check is evaluated only when the check fails, and then the
            // list has a first element to read.
            EXPECT_TRUE(arrived.empty())
                << c.status << " " << c.location << " reached " << arrived[0].server;
            // A redirect that is not followed surfaces as an error with its own status, for
            // example "WWW Error: HTTP status 301: ".
            EXPECT_TRUE(logHas("WWW Error: HTTP status " + std::to_string(c.status) + ": "))
                << c.status << " " << c.location;
        }
    }
}

TEST_F(TrustTest, ARedirectLoopEndsAfterFiveRedirects) {
    // Counted on the server's threads and read by the test, hence atomic.
    std::atomic<int> hits{0};
    StandIn service([&](httplib::Server& s) {
        s.Post("/players/add", [&](const httplib::Request&, httplib::Response& res) {
            ++hits;
            // The route redirects to itself, and 307 keeps the request a post, so each followed
            // redirect arrives here again.
            res.set_redirect("/players/add", 307);
        });
    });
    board->serverURL = service.url();
    board->AddPlayer("fb-1", "Ada");
    ASSERT_TRUE(until([&] { return !board->isAddingPlayerToDB; }));
    EXPECT_EQ(board->playerID, -1);
    EXPECT_TRUE(logHas("WWW Error: HTTP status 307: more than 5 redirects"));
    // The first request and five followed redirects make six. The sixth reply is one redirect too
    // many and ends the registration without an id.
    EXPECT_EQ(hits, 6);
}

}  // namespace

#include "platform/stand_ins/event_log_social_network.h"

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

#include "engine/files.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "platform/stand_ins/later.h"
#include "platform/stand_ins/social_login.h"

namespace sw::platform {
namespace {

using json = nlohmann::json;

// Years of events of a player; a log beyond it is not one the game keeps adding to.
constexpr std::size_t kMaxEventLogBytes = 64u << 20;

// The login half is SheetSocialLogin's (platform/stand_ins/social_login.h).
class EventLogSocialNetwork final : public SheetSocialLogin {
  public:
    EventLogSocialNetwork(Runtime& runtime, std::string dataDir, std::string appId)
        : SheetSocialLogin(runtime),
          runtime_(runtime),
          path_((std::filesystem::path(dataDir) / "events.jsonl").string()),
          appId_(std::move(appId)) {}

    bool isInitialized() const override { return *initialized_; }

    void initialize(std::function<void()> onInitComplete,
                    std::function<void(bool)> /*onHideGame*/) override {
        // The stand-in never covers the game, so onHideGame is never called.
        // Copies only: the SDK may be replaced while the call waits for its frame.
        calls_.post([initialized = initialized_, rt = &runtime_, path = path_,
                     done = std::move(onInitComplete)] {
            if (!*initialized) {
                *initialized = true;
                rt->log().info("Social network: initialised (events in " + path + ")");
            }
            if (done) {
                done();
            }
        });
    }

    void activateApp() override {
        append({{"time", runtime_.time().wallClockText()},
                {"name", "activate_app"},
                {"appId", appId_}});
    }

    void logAppEvent(const std::string& name, std::optional<float> valueToSum,
                     const std::optional<AppEventParameters>& parameters) override {
        json line = {{"time", runtime_.time().wallClockText()}, {"name", name}};
        line["value"] = valueToSum ? json(*valueToSum) : json(nullptr);
        line["parameters"] = parameters ? json(*parameters) : json(nullptr);
        append(line);
    }

  private:
    // One write of the whole line, so a crash leaves at most the one line unfinished; if the last
    // run left one, it is ended first so the new line starts on its own. A log that cannot take
    // the line at once (a FIFO, a link, a full or huge file) loses this event, not a frame.
    void append(const json& line) {
        std::error_code ignored;
        std::filesystem::create_directories(std::filesystem::path(path_).parent_path(), ignored);
        const std::string text = line.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
        std::string error;
        if (!Files::appendOwnLine(path_, text, kMaxEventLogBytes, error)) {
            runtime_.log().info("Social network: cannot write " + path_ + " (" + error +
                                "); event " + clipForLog(line.value("name", ""), 60) + " dropped");
        }
    }

    Runtime& runtime_;
    std::string path_;
    std::string appId_;
    std::shared_ptr<bool> initialized_ = std::make_shared<bool>(false);
    LaterCalls calls_{runtime_, "SocialNetworkSDK"};
};

}  // namespace

std::unique_ptr<SocialNetwork> createEventLogSocialNetwork(Runtime& runtime,
                                                           const std::string& dataDir,
                                                           const std::string& appId) {
    return std::make_unique<EventLogSocialNetwork>(runtime, dataDir, appId);
}

}  // namespace sw::platform

// strokewise in a browser: the same game on the web platform, run by the browser's animation
// frames. The page's address may carry `?level=N` (start on that level) and `development`.

#include <emscripten.h>

#include <algorithm>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/options.h"
#include "core/game_data.h"
#include "engine/runtime.h"
#include "engine/script.h"
#include "platform/stand_ins/event_log_social_network.h"
#include "platform/stand_ins/house_ad_network.h"
#include "platform/stand_ins/local_game_services.h"
#include "platform/web/web.h"
#include "scenes/ads_objects.h"
#include "scenes/saved_data_objects.h"
#include "scenes/scenes.h"
#include "scenes/settings_members.h"

namespace {

// Where emscripten's preloading puts the assets folder.
constexpr const char* kAssets = "/assets";
// Files the desktop services write, in the page's memory.
constexpr const char* kDataDir = "/data";

struct WebGame {
    sw::Runtime runtime;
    std::unique_ptr<sw::platform::web::WebCanvas> canvas;
    double last = 0;
    bool soundOpened = false;
    bool quitLogged = false;
    double frameMs = 0;  // the game's own work in a drawn frame, smoothed
    std::string dump;
    std::vector<std::shared_ptr<sw::HttpRequest>> requests;  // the page's tests' own
    std::string requestText;
};

WebGame* game = nullptr;

// clang-format off
EM_JS(char*, swPageQuery, (), {
    const text = window.location.search || "";
    const size = lengthBytesUTF8(text) + 1;
    const out = _malloc(size);
    stringToUTF8(text, out, size);
    return out;
});
// A problem that stops the game, told on the page where the game would be.
EM_JS(void, swShowProblem, (const char* text), {
    if (Module.swProblem) Module.swProblem(UTF8ToString(text));
});
// clang-format on

// The page address's query as command-line words. Only the options that make sense on a page
// are taken: the address comes from outside and must not name files or folders.
std::vector<std::string> queryWords() {
    char* raw = swPageQuery();
    std::string query = raw;
    std::free(raw);
    std::vector<std::string> words{"strokewise"};
    if (!query.empty() && query[0] == '?') {
        query.erase(0, 1);
    }
    std::size_t start = 0;
    while (start < query.size()) {
        std::size_t end = query.find('&', start);
        if (end == std::string::npos) {
            end = query.size();
        }
        const std::string pair = query.substr(start, end - start);
        const std::size_t equals = pair.find('=');
        const std::string name = pair.substr(0, equals);
        if (name == "level" && equals != std::string::npos) {
            words.insert(words.end(), {"--level", pair.substr(equals + 1)});
        } else if (name == "development") {
            words.push_back("--development");
        } else if (!name.empty()) {
            sw::logInfo("Page address: " + name + " is not an option of the game");
        }
        start = end + 1;
    }
    return words;
}

// The shipped assets/settings.json (a page has no settings file of its own), checked against the
// members the game reads. Answers an error message, empty if fine.
std::string loadShippedSettings(sw::Runtime& runtime) {
    const std::string shipped = sw::Files::combine(kAssets, "settings.json");
    if (auto text = sw::Files::readAll(shipped)) {
        if (auto error = runtime.settings().mergeText(*text, shipped)) {
            return *error;
        }
    } else {
        runtime.log().error("Settings file " + shipped + " is missing; using built-in defaults");
    }
    std::string faults;
    for (const auto& fault : runtime.settings().checkMembers(gameSettingMembers())) {
        faults += (faults.empty() ? "" : "\n") + fault;
    }
    return faults;
}

void runOneFrame() {
    WebGame& g = *game;
    const double now = emscripten_get_now() / 1000.0;
    // A hidden tab gets no frames; coming back must not leap the game ahead.
    const double delta = std::clamp(now - g.last, 0.0, 0.1);
    g.last = now;
    // Paused (a phone held sideways): the game stands still under the page's card.
    if (!g.canvas->running()) {
        return;
    }
    if (g.canvas->fitToPage()) {
        g.runtime.requestRedraw();
    }
    g.runtime.runFrame(delta);
    // A still picture is neither drawn again nor shown again: the canvas keeps it.
    if (g.runtime.drewLastFrame()) {
        g.canvas->present();
        const double spent = emscripten_get_now() - now * 1000.0;
        g.frameMs = g.frameMs == 0 ? spent : g.frameMs * 0.95 + spent * 0.05;
    }
    if (!g.soundOpened) {
        g.soundOpened = true;
        g.runtime.log().info("First frame shown");
        std::string error;
        if (auto audio = sw::platform::web::openAudioDevice(kAssets, error)) {
            g.runtime.setAudio(std::move(audio));
        } else {
            g.runtime.log().info("No sound device (" + error + "); playing silently");
        }
    }
    if (g.runtime.quitRequested() && !g.quitLogged) {
        // A page cannot close its own tab; the game stays where it is, its progress saved.
        g.quitLogged = true;
        g.runtime.log().info("Quit asked for: close the tab to leave (progress is saved)");
    }
}

// One block a service, in the order the services are started; the browser's own versions, or
// the desktop's where those are drawn by the game itself.
void provideWebServices(sw::Runtime& runtime, const Options& options) {
    (void)options;

    // Advertising: the desktop's house ads, drawn over the game by our renderer.
    {
        auto network = std::make_unique<sw::platform::HouseAdNetwork>(
            runtime, sw::platform::houseAdSettings(runtime.settings()), buildHouseAd);
        const sw::platform::HouseAdNetwork* shown = network.get();
        runtime.provideService<sw::AdNetwork>(std::move(network));
        runtime.addDumpSection("adNetwork", [shown] { return shown->describe(); });
    }

    // The URL opener: a new tab.
    runtime.provideService<sw::UrlOpener>(sw::platform::web::createUrlOpener(runtime.log()));

    // The social network: the desktop's event log, in the page's memory (the browser console
    // shows its lines).
    runtime.provideService<sw::SocialNetwork>(sw::platform::createEventLogSocialNetwork(
        runtime, kDataDir,
        runtime.settings().getString("DesktopSocialNetwork.appId", "strokewise-desktop")));

    // Reminders: while the page is open; the dump lists what is pending.
    runtime.provideService<sw::LocalNotifications>(sw::platform::web::createNotifications(runtime));
    runtime.addDumpSection("notifications", [&runtime] {
        const auto* service = runtime.service<sw::LocalNotifications>();
        return service == nullptr ? std::string("null")
                                  : sw::platform::web::pendingRemindersJson(*service);
    });

    // Game services: the desktop's, drawn by the game: the local player signs in; the best
    // total is kept in the saved data.
    runtime.provideService<sw::GameServices>(sw::platform::createLocalGameServices(runtime));
}

}  // namespace

// For the page and its tests: the game's state as the script runner's dump prints it, and the
// time of a drawn frame's work in milliseconds.
extern "C" EMSCRIPTEN_KEEPALIVE const char* sw_web_dump() {
    if (game == nullptr) {
        return "{}";
    }
    game->dump = sw::dumpState(game->runtime);
    return game->dump.c_str();
}

extern "C" EMSCRIPTEN_KEEPALIVE double sw_web_frame_ms() {
    return game == nullptr ? 0 : game->frameMs;
}

// For the page's tests of the HTTP client: a form POST through the game's own client (fields and
// request headers as JSON objects of strings; a time-out in seconds, 0 for the client's own),
// answering a number for sw_web_request, which tells how it went as JSON ({"done": false} while
// it runs; the reply's headers by their lower-case names).
extern "C" EMSCRIPTEN_KEEPALIVE int sw_web_post(const char* url, const char* fieldsJson,
                                                const char* headersJson, double timeoutSeconds) {
    if (game == nullptr) {
        return -1;
    }
    const auto pairs = [](const char* text) {
        std::vector<std::pair<std::string, std::string>> out;
        const auto parsed = nlohmann::json::parse(text, nullptr, false);
        if (parsed.is_object()) {
            for (const auto& [name, value] : parsed.items()) {
                if (value.is_string()) {
                    out.emplace_back(name, value.get<std::string>());
                }
            }
        }
        return out;
    };
    game->requests.push_back(game->runtime.http().postForm(
        url, pairs(fieldsJson), {.headers = pairs(headersJson), .timeoutSeconds = timeoutSeconds}));
    return static_cast<int>(game->requests.size()) - 1;
}

extern "C" EMSCRIPTEN_KEEPALIVE const char* sw_web_request(int id) {
    if (game == nullptr || id < 0 || id >= static_cast<int>(game->requests.size())) {
        return "null";
    }
    const sw::HttpRequest& request = *game->requests[static_cast<std::size_t>(id)];
    nlohmann::json reply{{"done", request.done}};
    if (request.done) {
        nlohmann::json headers = nlohmann::json::object();
        for (const auto& [name, value] : request.replyHeaders) {
            headers[name] = value;
        }
        reply.update({{"status", request.status},
                      {"body", request.body},
                      {"headers", headers},
                      {"networkError", request.networkError},
                      {"httpError", request.httpError},
                      {"error", request.error}});
    }
    game->requestText = reply.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return game->requestText.c_str();
}

int main() {
    const std::vector<std::string> words = queryWords();
    std::vector<const char*> argv;
    for (const std::string& word : words) {
        argv.push_back(word.c_str());
    }
    auto parsed = parseOptions(static_cast<int>(argv.size()), argv.data());
    Options options;
    if (auto* error = std::get_if<std::string>(&parsed)) {
        sw::logError("Page address: " + *error + "; starting normally");
    } else {
        options = std::get<Options>(parsed);
    }

    game = new WebGame();  // lives as long as the page
    sw::Runtime& runtime = game->runtime;
    runtime.files().setAssetsPath(kAssets);
    runtime.setDevelopmentBuild(options.development);
    if (std::string error = loadShippedSettings(runtime); !error.empty()) {
        runtime.log().error(error);
        swShowProblem(("The game cannot start: " + error).c_str());
        return 1;
    }
    runtime.setPrefs(sw::platform::web::openPrefsStore(runtime.log()));
    runtime.prefs().setRisingKeys(&GameData::progressCeiling);
    runtime.setHttp(sw::platform::web::createHttpClient());
    // Sound opens once the first frame is on screen, as on the desktop.
    runtime.setAudio(std::make_unique<sw::SilentAudioDevice>(kAssets));
    game->canvas = std::make_unique<sw::platform::web::WebCanvas>(runtime, kAssets);
    runtime.setRenderer(&game->canvas->renderer());
    runtime.setDrawEveryFrame(true);
    runtime.setDrawOnlyWhenChanged(true);

    provideWebServices(runtime, options);
    registerScenes(runtime);
    placeSavedDataNotice(runtime);
    if (options.level) {
        startAtLevel(runtime, *options.level - 1);
    } else {
        runtime.loadSceneNow(kFirstScene);
    }
    game->last = emscripten_get_now() / 1000.0;
    emscripten_set_main_loop(runOneFrame, 0, false);
    return 0;
}

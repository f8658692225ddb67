// The stand-in social network's app events: one JSON object a line in DATA_DIR/events.jsonl, a
// line torn by a crash never hides the others, and initialisation completes a frame later.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "engine/runtime.h"
#include "platform/stand_ins/event_log_social_network.h"

namespace {

using nlohmann::json;

// Gives each test an empty folder. The process id keeps test runs going on at the same time apart,
// and remove_all clears what an earlier process with the same id left. Labels must differ within
// one process, or the second call would delete the first caller's files.
std::string tempDir(const std::string& label) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("strokewise-events-" + label + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

// An unterminated last line still counts as a line, so a torn tail shows up in the count, while a
// final newline adds no empty entry. A missing file gives an empty vector.
std::vector<std::string> lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) {
        out.push_back(line);
    }
    return out;
}

// One SDK writing into its own folder. The SDK is built on runtime by reference, so runtime is
// declared before it and is destroyed after it. Capture is switched on before the SDK is made, so
// its log lines can be read back.
struct SdkRun {
    explicit SdkRun(const std::string& label) : dir(tempDir(label)) {
        runtime.log().setEchoToStderr(false);
        runtime.log().setCapture(true);
        runtime.time().startWallClockAt(1777820402);  // 2026-05-03, a Sunday
        sdk = sw::platform::createEventLogSocialNetwork(runtime, dir, "app-7");
    }
    std::string events() const { return dir + "/events.jsonl"; }
    sw::Runtime runtime;
    std::string dir;
    std::unique_ptr<sw::SocialNetwork> sdk;
};

TEST(EventLogSocialNetwork, EventsAndActivationsAreOneJsonObjectALine) {
    SdkRun run("lines");
    run.sdk->activateApp();
    run.sdk->logAppEvent("Progress_Level_0", 1.0f, std::nullopt);
    run.sdk->logAppEvent("Friends_Invited", 3.0f, sw::AppEventParameters{{"via", "menu"}});
    const auto written = lines(run.events());
    ASSERT_EQ(written.size(), 3u);
    const json activation = json::parse(written[0]);
    EXPECT_EQ(activation["name"], "activate_app");
    EXPECT_EQ(activation["appId"], "app-7");
    EXPECT_EQ(activation["time"], run.runtime.time().wallClockText());
    const json progress = json::parse(written[1]);
    EXPECT_EQ(progress["name"], "Progress_Level_0");
    EXPECT_EQ(progress["value"], 1.0);
    // The key has to be there with a null value: operator[] on a const json may not be used for a
    // key that is missing.
    EXPECT_TRUE(progress["parameters"].is_null());
    const json invited = json::parse(written[2]);
    EXPECT_EQ(invited["value"], 3.0);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(invited["parameters"], (json{{"via", "menu"}}));
}

TEST(EventLogSocialNetwork, ALineTornByACrashHidesNoOtherLine) {
    SdkRun run("torn");
    {
        // The inner scope closes the file, so both lines are on disk before the SDK appends. The
        // second has no newline: were the next event written straight after it, the two would
        // merge and the file would hold three lines, not four.
        std::ofstream torn(run.events());
        torn << R"({"name":"Login","value":1})"
             << "\n"
             << R"({"name":"Share","val)";
    }
    run.sdk->logAppEvent("Progress_Level_5", 1.0f, std::nullopt);
    run.sdk->logAppEvent("Progress_Level_6", 1.0f, std::nullopt);
    const auto written = lines(run.events());
    ASSERT_EQ(written.size(), 4u);
    EXPECT_EQ(json::parse(written[0])["name"], "Login");
    // With exceptions turned off by the false, a parse failure comes back as a discarded value
    // instead of throwing.
    EXPECT_TRUE(json::parse(written[1], nullptr, false).is_discarded()) << "the torn one alone";
    EXPECT_EQ(json::parse(written[2])["name"], "Progress_Level_5");
    EXPECT_EQ(json::parse(written[3])["name"], "Progress_Level_6");
}

TEST(EventLogSocialNetwork, InitialisationCompletesInTheNextFrame) {
    SdkRun run("init");
    int completed = 0;
    run.sdk->initialize([&completed] { ++completed; });
    EXPECT_FALSE(run.sdk->isInitialized());
    EXPECT_EQ(completed, 0) << "never from inside the call";
    run.runtime.runFrame(1.0 / 60);
    EXPECT_EQ(completed, 1);
    EXPECT_TRUE(run.sdk->isInitialized());
    run.runtime.runFrame(1.0 / 60);
    EXPECT_EQ(completed, 1) << "exactly once";
}

TEST(EventLogSocialNetwork, AFolderItCannotWriteIsLoggedNotFatal) {
    SdkRun run("unwritable");
    // A folder in the file's place makes opening for writing fail whatever the user's rights,
    // which permission bits would not do for root.
    std::filesystem::create_directories(run.events());  // a folder where the file should be
    run.sdk->logAppEvent("Share", 1.0f, std::nullopt);
    bool logged = false;
    for (const sw::LogLine& line : run.runtime.log().captured()) {
        // rfind from position 0 tests for a prefix, so the system's reason after the path may
        // vary.
        logged = logged || line.text.rfind("Social network: cannot write " + run.events(), 0) == 0;
    }
    EXPECT_TRUE(logged);
}

// A FIFO that nobody reads (it filled after a few hundred events and froze the game) or a link to
// another file: each event is dropped with one line, and nothing waits or is written through.
TEST(EventLogSocialNetwork, ALogThatIsAFifoOrALinkDropsEachEventWithOneLineAndNeverWaits) {
    struct Case {
        const char* what;
        std::function<void(const std::string& events, const std::string& dir)> make;
        const char* why;
    };
    const Case cases[] = {
        {"a FIFO",
         [](const std::string& events, const std::string&) {
             // A failed ASSERT here leaves only the lambda, not the test around it.
             ASSERT_EQ(::mkfifo(events.c_str(), 0600), 0);
         },
         "not a regular file"},
        {"a link",
         [](const std::string& events, const std::string& dir) {
             std::ofstream(dir + "/victim.txt") << "not yours";
             std::filesystem::create_symlink(dir + "/victim.txt", events);
         },
         "a symbolic link"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Index 2 is 'F' in "a FIFO" and 'l' in "a link", which gives each case its own folder.
        SdkRun run(std::string("hostile-") + (c.what[2] == 'F' ? "fifo" : "link"));
        c.make(run.events(), run.dir);
        // A reader that never reads keeps a FIFO open for writing.
        const int reader = ::open(run.events().c_str(), O_RDONLY | O_NONBLOCK);
        // Well above the few hundred events that filled a FIFO, so a write that could block would
        // hang here.
        constexpr int kEvents = 1000;
        for (int i = 0; i < kEvents; ++i) {
            run.sdk->logAppEvent("Progress_Level_" + std::to_string(i), 1.0f, std::nullopt);
        }
        if (reader >= 0) {
            ::close(reader);
        }
        int dropped = 0;
        for (const sw::LogLine& line : run.runtime.log().captured()) {
            // Adds 1 when the line holds both the reason with the event name and the word dropped.
            dropped += line.text.find(std::string("(") + c.why + "); event Progress_Level_") !=
                           std::string::npos &&
                       line.text.find(" dropped") != std::string::npos;
        }
        EXPECT_EQ(dropped, kEvents);
        // Equal totals mean that no line beyond the one per event was logged.
        EXPECT_EQ(run.runtime.log().captured().size(), static_cast<std::size_t>(kEvents));
        if (std::filesystem::exists(run.dir + "/victim.txt")) {
            EXPECT_EQ(lines(run.dir + "/victim.txt"), std::vector<std::string>{"not yours"});
        }
    }
}

}  // namespace

// The level loader on "LevelData": reading levels.json from a file or by HTTP, answering
// GetLevelData with the receiver's levelDataCallBack on "gamePanel", and the one loader per
// process.
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>

#include "core/level_data.h"
#include "engine/runtime.h"
#include "scenes/scenes.h"
#include "tests/support/held_http.h"

namespace {

using testing_support::HeldHttpClient;

// A file is an array of levels, and a level has three parts: nodes as number triples, links as
// pairs of node numbers, and one list of node numbers. This file holds a single level with three
// nodes, three links and the closed walk 1, 2, 3, 1.
const std::string kTriangleFile = R"([[[[1,0,0],[2,2,0],[3,1,2]],[[1,2],[2,3],[3,1]],[1,2,3,1]]])";
// The same level as the receiver gets it: each number is followed by "_", and "%" stands between
// the parts. The first node [1,0,0] becomes "1_0_0_", and the last part becomes "1_2_3_1_".
const std::string kTriangleText = "1_0_0_2_2_0_3_1_2_%1_2_2_3_3_1_%1_2_3_1_";

// Stands in for the puzzle screen: keeps every level text it is handed.
class LevelReceiver : public sw::ComponentOf<LevelReceiver>, public LevelData::LevelTextReceiver {
  public:
    // Kept in order of arrival; an empty list shows that a request was not answered.
    std::vector<std::string> texts;
    void levelDataCallBack(const std::string& text) override { texts.push_back(text); }
};

// One runtime with its own assets folder and a captured log. Files, the HTTP client and objects
// are set up first, and the loader reads when frame() is first called.
class LoaderFixture {
  public:
    LoaderFixture() {
        runtime.log().setEchoToStderr(false);
        runtime.log().setCapture(true);
        // Process id and serial together keep folders apart, both between test processes running
        // side by side and between the fixtures one test makes in a loop.
        static int serial = 0;
        dir = std::filesystem::temp_directory_path() /
              ("strokewise_loader_" + std::to_string(::getpid()) + "_" + std::to_string(++serial));
        std::filesystem::create_directories(dir);
        runtime.files().setAssetsPath(dir.string());
    }
    // The error_code form reports a failed removal without throwing; an exception leaving a
    // destructor would end the whole test run.
    ~LoaderFixture() {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    // Call it before the first frame, when the loader reads. The assertion returns from this
    // helper only, so a failed write does not stop the calling test.
    void write(const std::string& text) {
        ASSERT_TRUE(sw::Files::writeAll((dir / "levels.json").string(), text));
    }
    // Levels come from a web address, through a client whose reply the test releases.
    HeldHttpClient& serveOverHttp() {
        // The reference is taken before ownership moves to the runtime and stays good while the
        // runtime keeps this client.
        auto http = std::make_unique<HeldHttpClient>();
        HeldHttpClient& client = *http;
        runtime.setHttp(std::move(http));
        runtime.files().setAssetsPath("http://127.0.0.1:8123/assets");
        return client;
    }
    // Adding the component reads nothing yet: levels stays null until a frame has run.
    LevelData::LevelData& makeLoader() {
        sw::GameObject& object = runtime.createObject("LevelData");
        return object.addComponent<LevelData::LevelData>();
    }
    // The loader finds its receiver by this object name, so another name would leave GetLevelData
    // without anyone to answer.
    LevelReceiver& makePanel() {
        return runtime.createObject("gamePanel").addComponent<LevelReceiver>();
    }
    void frame() { runtime.runFrame(1.0 / 60); }
    // Both the severity and the whole text must match, so a longer line or the same words at
    // another severity do not count.
    bool errorLogged(const std::string& text) {
        for (const auto& line : runtime.log().captured()) {
            if (line.level == sw::LogLevel::Error && line.text == text) {
                return true;
            }
        }
        return false;
    }

    sw::Runtime runtime;
    std::filesystem::path dir;
};

// No frame runs between GetLevelData and the check, so the answer must arrive within the call
// itself.
TEST(LevelLoader, ReadsTheFileAtStartAndAnswersByName) {
    LoaderFixture game;
    game.write(kTriangleFile);
    LevelData::LevelData& loader = game.makeLoader();
    LevelReceiver& panel = game.makePanel();
    EXPECT_FALSE(loader.levels);
    game.frame();
    ASSERT_TRUE(loader.levels);
    EXPECT_TRUE(loader.finishedReading());
    EXPECT_TRUE(game.runtime.log().contains((game.dir / "levels.json").string()));
    EXPECT_TRUE(loader.gameObject().persistent());

    loader.GetLevelData(0);
    EXPECT_EQ(panel.texts, std::vector<std::string>{kTriangleText});
}

// finishedReading() is true although levels is null: it says that reading is over, not that it
// succeeded. Callers need to test levels too.
TEST(LevelLoader, WithoutAFileLogsAnErrorAndAnswersNothing) {
    LoaderFixture game;
    LevelData::LevelData& loader = game.makeLoader();
    LevelReceiver& panel = game.makePanel();
    game.frame();
    EXPECT_FALSE(loader.levels);
    EXPECT_TRUE(loader.finishedReading());
    EXPECT_TRUE(game.errorLogged("Cannot load game data!"));
    loader.GetLevelData(0);
    EXPECT_TRUE(panel.texts.empty());
    EXPECT_TRUE(game.runtime.log().contains("Level 1 (index 0): no level file is loaded"));
}

// The text is nine bytes long and ends with two arrays still open, so the fault is reported at
// byte 9, its end.
TEST(LevelLoader, AFileThatIsNoJsonLeavesNoLevels) {
    LoaderFixture game;
    game.write("[[[1,0,0]");
    LevelData::LevelData& loader = game.makeLoader();
    game.frame();
    EXPECT_FALSE(loader.levels);
    EXPECT_TRUE(game.runtime.log().contains(
        "Cannot parse game data: the level file is not valid JSON (byte 9)"));
}

// Two ways to get no answer: level 0 has a fourth part, [4], and index 5 lies past a file of one
// level. Messages give the number counted from 1 and then the index, so index 5 reads as level 6.
TEST(LevelLoader, ABadLevelIsReportedAndNotHandedOver) {
    LoaderFixture game;
    game.write(R"([[[[1,0,0]],[[1,2]],[1,2],[4]]])");
    LevelData::LevelData& loader = game.makeLoader();
    LevelReceiver& panel = game.makePanel();
    game.frame();
    loader.GetLevelData(0);
    loader.GetLevelData(5);
    EXPECT_TRUE(panel.texts.empty());
    EXPECT_TRUE(game.runtime.log().contains("Level 1 (index 0): 4 parts instead of 3"));
    EXPECT_TRUE(game.runtime.log().contains(
        "Level 6 (index 5): not in the level file, which holds 1 levels"));
}

// A level fault is an error line, as a missing file is: the file that is not JSON, the level
// that is not one, and files and levels beyond the loader's limits.
TEST(LevelLoader, EveryLevelFaultIsAnErrorLine) {
    // Well-formed JSON with two nodes and the same link 20,000 times, so the count of links, held
    // to 2000, is what gets it refused.
    std::string manyLinks = "[[[[1,0,0],[2,5,0]],[";
    for (int i = 0; i < 20000; ++i) {
        manyLinks += i == 0 ? "[1,2]" : ",[1,2]";
    }
    manyLinks += "],[1,2]]]";
    // Nodes numbered 1 to 1001, one more than the limit of 1000, which tests the limit from just
    // above.
    std::string manyNodes = "[[[";
    for (int i = 1; i <= 1001; ++i) {
        manyNodes += (i == 1 ? "[" : ",[") + std::to_string(i) + "," + std::to_string(i) + ",0]";
    }
    manyNodes += "],[[1,2]],[1,2]]]";
    // Spaces between brackets are still a valid, empty JSON array. At two bytes over the limit,
    // only its size can be the reason for the error.
    const std::string huge = "[" + std::string(LevelData::kMaxLevelFileBytes, ' ') + "]";
    const struct {
        const char* what;
        std::string file;
        std::string line;
    } cases[] = {
        {"not JSON", "[[[1,0,0]",
         "Cannot parse game data: the level file is not valid JSON (byte 9)"},
        {"not an array", "{}", "Cannot parse game data: the level file is not a JSON array"},
        {"a bad level", R"([[[[1,0,0]],[[1,2]],[1,2],[4]]])",
         "Level 1 (index 0): 4 parts instead of 3"},
        {"20,000 links", manyLinks, "Level 1 (index 0): more than 2000 links"},
        {"1001 nodes", manyNodes, "Level 1 (index 0): more than 1000 nodes"},
        {"over the size limit", huge, ""},  // the line names the file: below
    };
    // A new fixture for each case gives an empty log, so a line from an earlier case cannot
    // satisfy a later one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LoaderFixture game;
        game.write(c.file);
        LevelData::LevelData& loader = game.makeLoader();
        LevelReceiver& panel = game.makePanel();
        game.frame();
        loader.GetLevelData(0);
        EXPECT_TRUE(panel.texts.empty());
        // The folder is new for each fixture, so this message can only be put together here and
        // not in the table.
        const std::string expected = std::string(c.what) == "over the size limit"
                                         ? "Level file " + (game.dir / "levels.json").string() +
                                               ": larger than 16777216 bytes"
                                         : c.line;
        EXPECT_TRUE(game.errorLogged(expected)) << expected;
    }
}

// The client holds the reply back, so the frames before answer() show the waiting state: one
// request sent, no levels, reading not finished. A loader that blocked on the reply would never
// get past the first frame.
TEST(LevelLoader, AnAddressIsReadByHttpWithoutHoldingTheFrame) {
    LoaderFixture game;
    HeldHttpClient& client = game.serveOverHttp();
    LevelData::LevelData& loader = game.makeLoader();
    LevelReceiver& panel = game.makePanel();
    game.frame();
    // Asserted because sent()[0] is read below.
    ASSERT_EQ(client.sent().size(), 1u);
    EXPECT_EQ(client.sent()[0]->method, "GET");
    EXPECT_EQ(client.sent()[0]->url, "http://127.0.0.1:8123/assets/levels.json");
    EXPECT_TRUE(game.runtime.log().contains("http://127.0.0.1:8123/assets/levels.json"));
    game.frame();
    game.frame();
    EXPECT_FALSE(loader.levels);
    EXPECT_FALSE(loader.finishedReading());

    client.answer(kTriangleFile);
    game.frame();
    ASSERT_TRUE(loader.levels);
    EXPECT_TRUE(loader.finishedReading());
    EXPECT_TRUE(game.runtime.log().contains(kTriangleFile));  // the whole reply is logged
    loader.GetLevelData(0);
    EXPECT_EQ(panel.texts, std::vector<std::string>{kTriangleText});
}

// An empty body parses to no levels, yet reading counts as finished, so nothing that waits for the
// loader waits for ever.
TEST(LevelLoader, AFailedHttpReadLeavesWhatItsBodyParsesTo) {
    LoaderFixture game;
    HeldHttpClient& client = game.serveOverHttp();
    LevelData::LevelData& loader = game.makeLoader();
    game.frame();
    client.answer("");  // nothing came back
    game.frame();
    EXPECT_TRUE(loader.finishedReading());
    EXPECT_FALSE(loader.levels);
}

// ensureLevelLoader can be called repeatedly: it adds a loader only when there is none. The check
// is made before the first frame and again after the file is read and scenes have changed.
TEST(LevelLoader, OneLoaderIsMadeAndItOutlivesSceneLoads) {
    LoaderFixture game;
    game.write(kTriangleFile);
    // The scene builds nothing, so a loader found after loading it can only be the one that was
    // there before.
    game.runtime.registerScene("Empty", [](sw::Runtime&) {});
    ensureLevelLoader(game.runtime);
    ensureLevelLoader(game.runtime);
    EXPECT_EQ(game.runtime.findAll("LevelData").size(), 1u);
    // Even before its first frame a scene load leaves it in place.
    game.runtime.loadSceneNow("Empty");
    ASSERT_NE(game.runtime.find("LevelData"), nullptr);
    // This frame reads the file; the scene load after it shows that the levels survive along with
    // the object.
    game.frame();
    game.runtime.loadSceneNow("Empty");
    game.frame();
    sw::GameObject* object = game.runtime.find("LevelData");
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(object->getComponent<LevelData::LevelData>()->levels);
    ensureLevelLoader(game.runtime);
    EXPECT_EQ(game.runtime.findAll("LevelData").size(), 1u);
}

}  // namespace

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "levels/cli.h"
#include "test_support.h"

namespace strokewise::levels {
namespace {

using testing::kTriangle;
using testing::readAll;
using testing::ScratchDir;

struct ToolRun {
    int status = 0;
    std::string out;
    std::string err;
};

ToolRun run(const std::vector<std::string>& args) {
    std::ostringstream out;
    std::ostringstream err;
    int status = runLevelTool(args, out, err);
    return {status, out.str(), err.str()};
}

std::string triangles(int count) {
    std::string text = "[";
    for (int i = 0; i < count; ++i) {
        text += (i ? "," : "") + std::string(kTriangle);
    }
    return text + "]";
}

TEST(Cli, HelpNamesTheCommandsAndTheShippedSeed) {
    ToolRun help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* word : {"validate", "solve", "generate", "--seed 2601"}) {
        EXPECT_NE(help.out.find(word), std::string::npos) << word;
    }
}

TEST(Cli, BadUsageExitsTwoWithAMessage) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frobnicate"},
        {"validate"},
        {"validate", "a.json", "b.json"},
        {"validate", "a.json", "--fast"},
        {"solve"},
        {"solve", "a.json", "--output"},
        {"generate"},
        {"generate", "--seed", "soon"},
        {"generate", "--seed", "-1"},
        {"generate", "--seed", "1", "extra.json"},
    };
    for (const auto& args : cases) {
        ToolRun result = run(args);
        std::string shown;
        for (const auto& arg : args) {
            shown += arg + " ";
        }
        EXPECT_EQ(result.status, 2) << shown;
        EXPECT_NE(result.err.find("strokewise-levels: "), std::string::npos) << shown;
        EXPECT_TRUE(result.out.empty()) << shown;
    }
}

TEST(Cli, ValidateReportsFaultsOneLineEach) {
    ScratchDir dir;
    std::string broken =
        "[" + std::string(kTriangle) +
        ",[[[1,0,0],[2,2,0],[3,4,0],[4,2,2]],[[1,3],[3,4],[4,1],[4,2]],[2,4,1,3,4]]]";
    ToolRun result = run({"validate", dir.write("levels.json", broken)});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.out.find("level 2: link 1-3 passes through node 2\n"), std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("file: it holds 2 levels"), std::string::npos) << result.out;
}

TEST(Cli, ValidatePassesAGoodFile) {
    ToolRun result = run({"validate", STROKEWISE_SOURCE_DIR "/assets/levels.json", "--layout"});
    EXPECT_EQ(result.status, 0) << result.out;
    EXPECT_NE(result.out.find("260 levels, every rule holds"), std::string::npos);
}

TEST(Cli, ValidateRejectsLevelsOfOneGraph) {
    ScratchDir dir;
    ToolRun result = run({"validate", dir.write("levels.json", triangles(260))});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.out.find("level 2: its figure is the graph of level 1"), std::string::npos)
        << result.out;
    EXPECT_NE(result.err.find("259 faults in 259 levels"), std::string::npos) << result.err;
}

TEST(Cli, UnreadableFilesFailWithoutACrash) {
    ScratchDir dir;
    const std::vector<std::string> texts = {"", "[[1,2", "\xff\xfe garbage",
                                            std::string(5000, '[')};
    for (std::size_t i = 0; i < texts.size(); ++i) {
        std::string path = dir.write("bad" + std::to_string(i) + ".json", texts[i]);
        for (const char* command : {"validate", "solve"}) {
            ToolRun result = run({command, path});
            EXPECT_EQ(result.status, 1) << command << " " << i;
            EXPECT_NE(result.err.find(path), std::string::npos) << command << " " << i;
        }
    }
    ToolRun missing = run({"validate", dir.file("absent.json")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("cannot open"), std::string::npos);
}

TEST(Cli, SolveRewritesInPlaceOrToTheOutput) {
    ScratchDir dir;
    std::string authored =
        "[[[[1,0,0],[2,2,0],[3,1,2]],[[1,2],[2,3],[3,1]]],"
        "[[[1,1,3],[2,0,2],[3,2,2],[4,0,0],[5,2,0]],[[1,2],[1,3],[2,3],[2,4],[3,5],[4,5]],[]]]";
    std::string path = dir.write("levels.json", authored);
    std::string out = dir.file("solved.json");
    ToolRun toOutput = run({"solve", path, "--output", out});
    EXPECT_EQ(toOutput.status, 0) << toOutput.err;
    EXPECT_EQ(readAll(path), authored);
    const std::string solved =
        "[\n" + std::string(kTriangle) +
        ",\n[[[1,1,3],[2,0,2],[3,2,2],[4,0,0],[5,2,0]],[[1,2],[1,3],[2,3],[2,4],[3,5],[4,5]],"
        "[2,1,3,2,4,5,3]]\n]\n";
    EXPECT_EQ(readAll(out), solved);
    ToolRun inPlace = run({"solve", path});
    EXPECT_EQ(inPlace.status, 0) << inPlace.err;
    EXPECT_EQ(readAll(path), solved);
}

TEST(Cli, SolveWritesNothingWhenALevelHasNoStroke) {
    ScratchDir dir;
    std::string authored =
        "[" + std::string(kTriangle) +
        ",[[[1,0,0],[2,2,0],[3,2,2],[4,0,2]],[[1,2],[2,3],[3,4],[4,1],[1,3],[2,4]],[]]]";
    std::string path = dir.write("levels.json", authored);
    ToolRun inPlace = run({"solve", path});
    EXPECT_EQ(inPlace.status, 1);
    EXPECT_NE(inPlace.err.find("level 2: no one-stroke answer"), std::string::npos) << inPlace.err;
    EXPECT_EQ(readAll(path), authored);
    ToolRun toOutput = run({"solve", path, "--output", dir.file("out.json")});
    EXPECT_EQ(toOutput.status, 1);
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.json")));
}

}  // namespace
}  // namespace strokewise::levels

/*
 * Runs the level tool inside the test process through runLevelTool, giving it argument lists and
 * checking the exit status and the text of its two streams. A run that does its job ends with 0, a
 * file that is unreadable or breaks a rule with 1, and bad arguments with 2. Input files are
 * written into a ScratchDir by the test that needs them, so several tests depend on the order in
 * which they write files and start runs. The sheet drawing is also checked directly, by reading
 * pixels of the image from drawSheet.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <filesystem>

#include <sstream>
#include <string>
#include <vector>

#include "levels/cli.h"
#include "levels/sheet.h"
#include "test_support.h"

namespace strokewise::levels {
namespace {

using testing::kTriangle;
using testing::readAll;
using testing::ScratchDir;

// The two streams are kept apart because the tests check where a message lands: validate puts its
// faults on out, while totals and files that cannot be read are told on err.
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

// The comma goes before each copy but the first, so the array has no trailing comma, which JSON
// forbids. A count of 0 gives "[]".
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
    // Nothing here writes a.json, and a missing file ends with 1, so status 2 shows that the
    // arguments are judged before the file matters. The --through values 0 and 261 lie just
    // outside the 260 levels of the shipped file.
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
        {"generate", "--seed", "1", "--through", "0"},
        {"generate", "--seed", "1", "--through", "261"},
        {"generate", "--seed", "1", "--through", "ten"},
        {"report"},
        {"validate", "a.json", "--time-bound", "soon"},
        {"report", "a.json", "--time-bound", "-5"},
    };
    for (const auto& args : cases) {
        ToolRun result = run(args);
        std::string shown;
        // Joins the arguments again so that a failed check names its case; for the case without
        // arguments the text stays empty.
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
    // Link 1-3 of the second level runs along y = 0 from x = 0 to x = 4, straight through node 2
    // at (2,0). Its stroke 2-4-1-3-4 does use each of the four links once, so the stroke is not
    // what is wrong.
    std::string broken =
        "[" + std::string(kTriangle) +
        ",[[[1,0,0],[2,2,0],[3,4,0],[4,2,2]],[[1,3],[3,4],[4,1],[4,2]],[2,4,1,3,4]]]";
    ToolRun result = run({"validate", dir.write("levels.json", broken)});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.out.find("level 2: link 1-3 passes through node 2\n"), std::string::npos)
        << result.out;
    // The number of levels is a rule of the whole file, so its fault starts with "file:" instead
    // of a level number.
    EXPECT_NE(result.out.find("file: it holds 2 levels"), std::string::npos) << result.out;
}

TEST(Cli, ValidatePassesAGoodFile) {
    ToolRun result = run({"validate", STROKEWISE_SOURCE_DIR "/assets/levels.json", "--layout"});
    EXPECT_EQ(result.status, 0) << result.out;
    EXPECT_NE(result.out.find("260 levels, every rule holds"), std::string::npos);
}

TEST(Cli, ValidateRejectsLevelsOfOneGraph) {
    ScratchDir dir;
    // 260 copies satisfy the rule on the number of levels, which leaves repetition as the only
    // kind of fault.
    ToolRun result = run({"validate", dir.write("levels.json", triangles(260))});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.out.find("level 2: its figure is the graph of level 1"), std::string::npos)
        << result.out;
    // Level 1 has nothing before it to repeat, so 260 - 1 = 259 levels are at fault, with one
    // fault each: a copy is not reported again for every earlier twin.
    EXPECT_NE(result.err.find("259 faults in 259 levels"), std::string::npos) << result.err;
}

TEST(Cli, UnreadableFilesFailWithoutACrash) {
    ScratchDir dir;
    // Empty, cut off, not valid UTF-8, and nested 5000 deep; the last would use up the stack of a
    // parser that recurses without a limit.
    const std::vector<std::string> texts = {"", "[[1,2", "\xff\xfe garbage",
                                            std::string(5000, '[')};
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // Each text gets a file name of its own, so finding the path in the message proves that it
        // speaks of this file.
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

// The tool reads as the game does: a regular file of at most the game's size, never waiting on a
// pipe or reading a device without end.
TEST(Cli, SpecialAndHugeFilesAreRefusedWithoutBlocking) {
    ScratchDir dir;
    const std::string fifo = dir.file("levels.fifo");
    // Nobody opens this pipe for writing, so a plain blocking open for reading would hang the test
    // here.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string huge = dir.file("huge.json");
    // Grows a file of one byte to 16777217 bytes, one more than the limit of 16 << 20 = 16777216,
    // without writing that much text.
    std::filesystem::resize_file(dir.write("huge.json", "["), (16u << 20) + 1);
    const struct {
        std::string path;
        const char* why;
    } cases[] = {
        {"/dev/zero", "not a regular file"},
        {fifo, "not a regular file"},
        {dir.file(""), "not a regular file"},
        {huge, "larger than 16777216 bytes"},
    };
    for (const auto& c : cases) {
        for (const char* command : {"validate", "solve", "report"}) {
            // The empty name in dir.file("") stands for the scratch folder itself, so a directory
            // is covered along with the device and the pipe.
            ToolRun result = run({command, c.path});
            EXPECT_EQ(result.status, 1) << command << " " << c.path;
            EXPECT_NE(result.err.find("cannot open " + c.path + ": " + c.why), std::string::npos)
                << command << " " << result.err;
        }
    }
}

TEST(Cli, ALevelOfAHundredThousandDotsIsRefusedByTheGamesLimit) {
    ScratchDir dir;
    std::string nodes;
    for (int i = 1; i <= 100000; ++i) {
        // Dot i lies at (i % 1000, i / 1000), for example dot 1 at (1,0) and dot 100000 at
        // (0,100). No two dots share a place, so overlapping dots cannot be the reason for the
        // refusal.
        nodes += (i > 1 ? ",[" : "[") + std::to_string(i) + "," + std::to_string(i % 1000) + "," +
                 std::to_string(i / 1000) + "]";
    }
    const std::string path = dir.write("levels.json", "[[[" + nodes + "],[[1,2]],[1,2]]]");
    ToolRun validate = run({"validate", path, "--layout"});
    EXPECT_EQ(validate.status, 1);
    EXPECT_NE(validate.out.find("level 1: the level has 100000 nodes; the game reads at most 1000"),
              std::string::npos)
        << validate.out;
    ToolRun report = run({"report", path});
    EXPECT_EQ(report.status, 1);
    EXPECT_NE(report.err.find("level 1: not measured"), std::string::npos) << report.err;
}

TEST(Cli, ReportShowsEachLevelAndEachTier) {
    ScratchDir dir;
    // The triangle, and a triangle on a tail: two wrong starts, one wrong first move, and half
    // the solver's strokes pass that trap.
    const std::string tail = "[[[1,1,4],[2,1,2],[3,0,0],[4,2,0]],[[1,2],[2,3],[2,4],[3,4]],[]]";
    // Dots 1 and 2 of the tail figure have an odd number of links (1 and 3), so a stroke must
    // start at one of them, and 3 and 4 are the wrong starts. From dot 2, going to dot 1 first
    // strands the stroke there.
    ToolRun result =
        run({"report", dir.write("levels.json", "[" + std::string(kTriangle) + "," + tail + "]")});
    EXPECT_EQ(result.status, 0) << result.err;
    std::istringstream lines(result.out);
    std::string line;
    std::vector<std::vector<std::string>> rows;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::vector<std::string> row;
        for (std::string word; words >> word;) {
            row.push_back(word);
        }
        // Keeps only the lines whose first word begins with a digit, which drops the headings and
        // the tier summary. The cast is needed because isdigit is undefined for a negative char.
        if (!row.empty() && row[0] != "level" &&
            std::isdigit(static_cast<unsigned char>(row[0][0]))) {
            rows.push_back(row);
        }
    }
    // level, bars, dots, odd, closest, angle, offset, wrong starts, wrong first moves, dead ends,
    // likeness to the closest neighbour and which, and what it asks ('*' where first asked)
    ASSERT_EQ(rows.size(), 2u) << result.out;
    // The triangle has its dots at (0,0), (2,0) and (1,2), so its sharpest angle is at the top: 2
    // * atan(1/2) = 53.1 degrees.
    EXPECT_EQ(rows[0], (std::vector<std::string>{"1", "3", "3", "0", "640", "53.1", "+0", "0", "0",
                                                 "0.0", "40%", "2", "-"}));
    EXPECT_EQ(rows[1][0], "2");
    EXPECT_EQ(rows[1][3], "2");
    // Starts at the eighth column, the wrong starts; the closest, angle and offset columns of this
    // level are left unchecked.
    EXPECT_EQ((std::vector<std::string>(rows[1].begin() + 7, rows[1].end())),
              (std::vector<std::string>{"2", "1", "0.5", "40%", "1", "*start", "*trap"}));
    // The levels have 3 and 4 bars, and 3 and 4 dots, so the summary gives the lowest, the middle
    // value 3.5 and the highest.
    EXPECT_NE(result.out.find("tier 1 (levels 1-2)\n  bars 3 / 3.5 / 4; dots 3 / 3.5 / 4"),
              std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("(1 of 2 with a forced start)"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("dead ends 0.0 / 0.25 / 0.5"), std::string::npos) << result.out;

    // With the packs beside the file and the generator's names, each line ends with its pack and
    // name, and the packs get a summary of their own.
    dir.write("packs.json", R"({"packs": [{"name": "Shapes", "first": 1, "last": 2}]})");
    const std::string names = dir.write(
        "names.json", R"({"levels": [{"level": 1, "name": "triangle", "family": "polygon"},)"
                      R"( {"level": 2, "name": "kite", "family": "kite"}]})");
    ToolRun named = run({"report", dir.file("levels.json"), "--names", names});
    EXPECT_EQ(named.status, 0) << named.err;
    // The run of spaces is column padding, so this text has to change along with the width of that
    // column.
    EXPECT_NE(named.out.find("*start *trap               Shapes / kite\n"), std::string::npos)
        << named.out;
    // The family follows in brackets here, but not on the kite's line, where name and family are
    // the same word.
    EXPECT_NE(named.out.find("Shapes / triangle (polygon)\n"), std::string::npos) << named.out;
    EXPECT_NE(named.out.find("pack 1 \"Shapes\" (levels 1-2)\n  bars 3 / 3.5 / 4"),
              std::string::npos)
        << named.out;
    // A names file that is not one is refused.
    ToolRun bad = run({"report", dir.file("levels.json"), "--names", dir.write("bad.json", "[]")});
    // "[]" is valid JSON, so this refusal is about the shape of the content and not about parsing.
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("\"levels\" array"), std::string::npos) << bad.err;
}

TEST(Sheet, DrawsEachBoardInItsCellAsTheScreenLaysItOut) {
    // A bar across the whole board's width in the first cell: its middle is inked, the cell's
    // corner and the next cell are not.
    Level bar;
    bar.nodes = {{1, 0, 0}, {2, 10, 0}};
    bar.links = {{1, 2}};
    const Image image = drawSheet("Test", {{1, "bar", bar}});
    // The sheet is five cells of 190 wide even for a single board, and its height is a 56 pixel
    // band at the top plus one row of 290.
    ASSERT_EQ(image.width, 5 * 190);
    ASSERT_EQ(image.height, 56 + 290);
    // Pixels are three bytes each, row after row without padding. The indexes are not checked, so
    // x and y must lie inside the image.
    auto pixel = [&](int x, int y) {
        const std::size_t at = static_cast<std::size_t>((y * image.width + x) * 3);
        return std::vector<int>{image.rgb[at], image.rgb[at + 1], image.rgb[at + 2]};
    };
    // The lowest 40 pixels of a cell are not part of the board's area, so its middle is at 56 +
    // 250 / 2 = 181.
    const int middleY = 56 + (290 - 40) / 2;
    const std::vector<int> paper = pixel(2, 2);
    EXPECT_NE(pixel(95, middleY), pixel(95, middleY - 20));              // on the bar, and above it
    EXPECT_EQ(pixel(95 + 190, middleY), pixel(95 + 190, middleY - 20));  // an empty cell
    EXPECT_NE(pixel(95, middleY), paper);
}

TEST(Cli, SheetDrawsEveryPackAndNeedsThePacks) {
    ScratchDir dir;
    const std::string tail = "[[[1,1,4],[2,1,2],[3,0,0],[4,2,0]],[[1,2],[2,3],[2,4],[3,4]],[]]";
    const std::string levels =
        dir.write("levels.json", "[" + std::string(kTriangle) + "," + tail + "]");
    // This run must come before packs.json is written below, as the tool finds that file beside
    // the levels without an option.
    ToolRun none = run({"sheet", levels, "--out", dir.file("")});
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("needs the packs"), std::string::npos) << none.err;
    dir.write("packs.json", R"({"packs": [{"name": "One", "first": 1, "last": 1},)"
                            R"( {"name": "Two", "first": 2, "last": 2}]})");
    ToolRun drawn = run({"sheet", levels, "--out", dir.file("")});
    EXPECT_EQ(drawn.status, 0) << drawn.err;
    for (const char* sheet : {"pack-01.png", "pack-02.png"}) {
        const std::string bytes = readAll(dir.file(sheet));
        // The size is asserted first because substr throws when it starts past the end. A PNG file
        // opens with a signature of 8 bytes, whose letters begin at the second byte.
        ASSERT_GT(bytes.size(), 8u) << sheet;
        EXPECT_EQ(bytes.substr(1, 3), "PNG") << sheet;
    }
}

// The checks and the solver of one level stop at the time bound and say so, naming the level.
TEST(Cli, TheTimeBoundIsKeptAndNamed) {
    ScratchDir dir;
    // Level 2 is the house of level 1 drawn again and renumbered: proving that takes a search.
    const std::string house =
        "[[[1,1,3],[2,0,2],[3,2,2],[4,0,0],[5,2,0]],"
        "[[1,2],[1,3],[2,3],[2,4],[3,5],[4,5]],[2,1,3,2,4,5,3]]";
    // The house turned upside down and stretched: its dots 1, 2, 3, 4, 5 are here 5, 1, 2, 3, 4,
    // so link 2-4 becomes 1-3, and so on for all six.
    const std::string renumbered =
        "[[[1,0,2],[2,4,2],[3,0,4],[4,4,4],[5,2,0]],"
        "[[5,1],[2,5],[1,2],[3,1],[4,2],[3,4]],[1,5,2,1,3,4,2]]";
    const std::string path = dir.write("levels.json", "[" + house + "," + renumbered + "]");
    // A bound of 0 is used up at once, so the outcome does not hang on the speed of the machine.
    ToolRun validate = run({"validate", path, "--time-bound", "0"});
    EXPECT_EQ(validate.status, 1);
    EXPECT_NE(validate.out.find("level 2: comparing its figure with level 1's took longer than the "
                                "checks of one level may (0 ms"),
              std::string::npos)
        << validate.out;
    ToolRun report = run({"report", path, "--time-bound", "0"});
    // Giving up does not fail a report: it still prints what it has, marked as partial, and tells
    // of the solver on err.
    EXPECT_EQ(report.status, 0) << report.err;
    EXPECT_NE(report.err.find("level 1: the solver gave up after 0 ms"), std::string::npos)
        << report.err;
    EXPECT_NE(report.out.find("(gave up: partial)"), std::string::npos) << report.out;
    // Within the usual bound both finish: the repeat is found, and nothing is partial.
    EXPECT_NE(run({"validate", path}).out.find("level 2: its figure is the graph of level 1"),
              std::string::npos);
    ToolRun full = run({"report", path});
    EXPECT_TRUE(full.err.empty()) << full.err;
    EXPECT_EQ(full.out.find("gave up"), std::string::npos) << full.out;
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
    // Has to be checked before the run in place below, which rewrites this same file.
    EXPECT_EQ(readAll(path), authored);
    // Both a missing stroke and an empty one are filled in, one level to a line. The house's
    // stroke runs from dot 2 to dot 3, its two dots with an odd number of links, and its 7 entries
    // cover 6 links.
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
    // A square with both diagonals: each of its four dots has 3 links, and a single stroke allows
    // at most two dots with an odd number.
    std::string authored =
        "[" + std::string(kTriangle) +
        ",[[[1,0,0],[2,2,0],[3,2,2],[4,0,2]],[[1,2],[2,3],[3,4],[4,1],[1,3],[2,4]],[]]]";
    std::string path = dir.write("levels.json", authored);
    ToolRun inPlace = run({"solve", path});
    EXPECT_EQ(inPlace.status, 1);
    EXPECT_NE(inPlace.err.find("level 2: no one-stroke answer"), std::string::npos) << inPlace.err;
    // The triangle before it can be solved, yet the file stays as it was: one level without an
    // answer holds back the whole result.
    EXPECT_EQ(readAll(path), authored);
    ToolRun toOutput = run({"solve", path, "--output", dir.file("out.json")});
    EXPECT_EQ(toOutput.status, 1);
    // The output file must not even be created, so a failed run leaves no empty or half-written
    // file behind.
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.json")));
}

}  // namespace
}  // namespace strokewise::levels

/*
 * Checks the command-line parser from both sides: a full set of options must land in the matching
 * Options fields, and a faulty line must give a text that mentions the problem. parseOptions
 * returns one or the other in a variant, so the tests check which it holds before reading it.
 */
#include <gtest/gtest.h>

#include "app/options.h"

namespace {

// Puts a program name in front, because parseOptions takes argc and argv as main gets them, with
// the options starting at index 1.
std::variant<Options, std::string> parse(std::vector<const char*> args) {
    args.insert(args.begin(), "strokewise");
    return parseOptions(static_cast<int>(args.size()), args.data());
}

TEST(Options, ReadsEveryOption) {
    auto parsed = parse({"--headless", "--script", "-", "--level", "12", "--data-dir", "d",
                         "--assets", "a", "--settings", "s.json", "--development", "--wall-clock",
                         "2026-05-03T15:00:00", "--log", "l.txt", "--window-size", "390x844"});
    // The message is evaluated only on failure, when the variant does hold the error string.
    ASSERT_TRUE(std::holds_alternative<Options>(parsed)) << std::get<std::string>(parsed);
    const Options& options = std::get<Options>(parsed);
    EXPECT_TRUE(options.headless);
    EXPECT_EQ(options.script, "-");
    EXPECT_EQ(options.level, 12);
    EXPECT_EQ(options.dataDir, "d");
    EXPECT_EQ(options.assetsDir, "a");
    EXPECT_EQ(options.settingsFile, "s.json");
    EXPECT_TRUE(options.development);
    EXPECT_TRUE(options.wallClock.has_value());
    EXPECT_EQ(options.logFile, "l.txt");
    EXPECT_EQ(options.windowWidth, 390);
    EXPECT_EQ(options.windowHeight, 844);
}

TEST(Options, BadCommandLinesNameTheProblem) {
    // Each command line is paired with a fragment its error must contain, so the rest of the
    // wording may change. 50x844 and 390x99999 are well formed yet refused, so sizes have a lower
    // and an upper limit; 390x844x2 shows that nothing may follow the height.
    const std::vector<std::pair<std::vector<const char*>, std::string>> cases = {
        {{"--bogus"}, "--bogus"},
        {{"--level"}, "--level"},
        {{"--level", "0"}, "\"0\""},
        {{"--level", "3x"}, "\"3x\""},
        {{"--script"}, "--script"},
        {{"--data-dir", ""}, "--data-dir needs a folder"},
        {{"--headless"}, "--headless needs --script"},
        {{"--wall-clock", "2026-05-03T15:00:00", "--script", "x"},
         "--wall-clock goes with --headless"},
        {{"--headless", "--script", "-", "--wall-clock", "soon"}, "\"soon\""},
        {{"--window-size", "390x844", "--script", "x"}, "--window-size goes with --headless"},
        {{"--headless", "--script", "-", "--window-size"}, "--window-size"},
        {{"--headless", "--script", "-", "--window-size", "390"}, "such as 390x844"},
        {{"--headless", "--script", "-", "--window-size", "390x"}, "such as 390x844"},
        {{"--headless", "--script", "-", "--window-size", "50x844"}, "such as 390x844"},
        {{"--headless", "--script", "-", "--window-size", "390x844x2"}, "such as 390x844"},
        {{"--headless", "--script", "-", "--window-size", "390x99999"}, "such as 390x844"},
    };
    for (const auto& [args, mentions] : cases) {
        auto parsed = parse(args);
        ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << mentions;
        EXPECT_NE(std::get<std::string>(parsed).find(mentions), std::string::npos)
            << std::get<std::string>(parsed);
    }
}

}  // namespace

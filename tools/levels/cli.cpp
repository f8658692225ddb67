/*
 * Runs the level tool's commands. runLevelTool picks the command, has parseOptions split the
 * arguments against that command's own option lists, checks how many FILEs came, and passes the
 * Options to a command function whose return value is the exit status. Because the FILE count is
 * checked there, the command functions read positional[0] without testing it. Level files come
 * through readOrSay and packs through packsFor; both print their own reasons, so a caller only has
 * to return 1.
 */
#include "levels/cli.h"

#include <charconv>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <variant>

#include "levels/catalogue.h"
#include "levels/level_file.h"
#include "levels/packs.h"
#include "levels/report.h"
#include "levels/shapes/generate.h"
#include "levels/sheet.h"
#include "levels/solve.h"
#include "levels/validate.h"

namespace strokewise::levels {

namespace {

// assets/levels.json is the output of `strokewise-levels generate --seed 2601`.
constexpr std::uint64_t kShippedSeed = 2601;

constexpr const char* kTool = "strokewise-levels";

// The limits quoted here (dots, bars, gaps, angles, pack size, seconds) are typed into the text,
// so a change to the matching constant must be repeated by hand. Only the seed is filled in from
// its constant.
void printHelp(std::ostream& out) {
    out << "strokewise-levels: checks, solves and designs Strokewise's level file (levels.json).\n"
           "\n"
           "Usage:\n"
           "  strokewise-levels validate FILE [--layout] [--packs PACKS] [--time-bound MS]\n"
           "      Checks every rule the game relies on (the game's limits of 1000 dots and 2000\n"
           "      bars a level included), that no two levels share a figure graph however their\n"
           "      dots are numbered, that none repeats an earlier one on the same dots with at\n"
           "      most 10% of its bars changed, and, after the first 60, that no two levels\n"
           "      within 10 of each other look alike (their bars drawn at a common scale and\n"
           "      blurred) and no design comes twice at any size; prints one line per fault,\n"
           "      naming the level as the player numbers it. Exits 1 when any rule is broken.\n"
           "      The first 60 levels stay as shipped (players have progress on them): their\n"
           "      near-copies and off-centre pictures are printed as notes. The checks of one\n"
           "      level give up after 5 s (--time-bound MS sets another bound).\n"
           "      --layout also checks each board as drawn on the 720 x 1280 canvas: dots at\n"
           "      least 70 apart and at least 40 from bars they are not on, and the middle of the\n"
           "      picture's bars at most 32 from the middle of the board; after the first 60,\n"
           "      what a finger needs: dots 81 apart, no two bars leaving a dot under 25 degrees,\n"
           "      every bar walked alone by a straight drag under the game's touch rule, and no\n"
           "      plain loop.\n"
           "      The packs (PACKS, or packs.json beside FILE when there is one) must cover every\n"
           "      level in 25s, the last pack up to 25, with names of at most 18 characters; each\n"
           "      pack's mean of traps (the solver's dead ends) must be above the one before,\n"
           "      every level after 120 needs one trap, and none after the first 60 may have\n"
           "      fewer than half its pack's median.\n"
           "  strokewise-levels report FILE [--packs PACKS] [--names NAMES] [--time-bound MS]\n"
           "      Prints what each level, each tier of 20 and each pack gives the player: bars,\n"
           "      dots, odd dots, the closest dots and smallest angle at a dot on the canvas, how\n"
           "      far the picture sits off the middle, the difficulty the solver sees (wrong\n"
           "      starts, wrong first moves, and dead ends passed on the way: the mean, over 32\n"
           "      strokes, of choices that would leave a stroke that cannot be finished), the\n"
           "      level within 10 it looks most like, what it asks (start, cross, hub, trap; '*'\n"
           "      where the game asks it first), and its pack, name and family (NAMES is the\n"
           "      file generate --names writes). The solver gives up on a level after 5 s (or\n"
           "      MS) and says its numbers are partial.\n"
           "  strokewise-levels sheet FILE --out FOLDER [--packs PACKS] [--names NAMES]\n"
           "      Draws a contact sheet of every pack, FOLDER/pack-01.png and on: each level as\n"
           "      the puzzle screen lays it out, under its number and name.\n"
           "  strokewise-levels solve FILE [--output OUT]\n"
           "      Fills in every level's answer path from its nodes and links (the answer part\n"
           "      may be empty or left out) and writes the file back, or to OUT. Writes nothing\n"
           "      when any level has no one-stroke answer.\n"
           "  strokewise-levels generate --seed S [--output FILE] [--names NAMES] [--stats]\n"
           "                            [--through N]\n"
           "      Designs the game's 260 levels from the seed S (a whole number); the same seed\n"
           "      always gives the same file. Writes to standard output unless --output is given;\n"
           "      --names writes what each level draws and its family. --stats prints links per\n"
           "      band, levels per shape family and per pack. --through N designs levels 1 to N\n"
           "      only, as they come in the whole game (to try one pack without the rest).\n"
           "  strokewise-levels --help\n"
           "\n"
           "The shipped assets/levels.json is `generate --seed "
        << kShippedSeed << "`.\n";
}

// Hands back the bad-usage status, so a caller can print the problem and leave in one statement.
int usage(std::ostream& err, const std::string& problem) {
    err << kTool << ": " << problem << "\n"
        << "Try '" << kTool << " --help'.\n";
    return 2;
}

// The arguments of one command, sorted by kind. Keys in values and flags keep their dashes:
// `--seed 2601` is stored as values["--seed"] = "2601". Whether a required option is there is for
// the command or runLevelTool to check.
struct Options {
    std::vector<std::string> positional;
    std::map<std::string, std::string> values;
    std::set<std::string> flags;
};

// Splits the arguments after the command; options not listed are bad usage.
std::optional<Options> parseOptions(const std::vector<std::string>& args,
                                    const std::set<std::string>& withValue,
                                    const std::set<std::string>& flags, std::ostream& err,
                                    int& status) {
    Options options;
    // Starts at 1 because args[0] is the command itself.
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (withValue.count(arg)) {
            if (i + 1 >= args.size()) {
                status = usage(err, "option " + arg + " needs a value");
                return std::nullopt;
            }
            // The next argument is the value even when it begins with a dash, and the increment
            // keeps the loop from reading it again. An option given twice keeps its last value.
            options.values[arg] = args[++i];
        } else if (flags.count(arg)) {
            options.flags.insert(arg);
        } else if (arg.size() > 1 && arg[0] == '-') {
            status = usage(err, "unknown option '" + arg + "' for " + args[0]);
            return std::nullopt;
        } else {
            // A lone "-" also lands here, since the test above asks for more than one character.
            options.positional.push_back(arg);
        }
    }
    return options;
}

// The time bound per level from --time-bound MS, the default without it; none (bad usage, said)
// for anything but a whole number of milliseconds.
std::optional<std::chrono::milliseconds> timeBound(const Options& options, std::ostream& err,
                                                   int& status) {
    auto given = options.values.find("--time-bound");
    if (given == options.values.end()) {
        return kTimePerLevel;
    }
    const std::string& text = given->second;
    unsigned milliseconds = 0;
    // from_chars accepts no leading space or plus sign, and no minus for an unsigned type. It
    // stops at the first character it cannot use, so "5s" yields 5 with end short of the text's
    // end, and the comparison below refuses it. A number too big for unsigned sets error. "0"
    // passes.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), milliseconds);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        status =
            usage(err, "--time-bound needs a whole number of milliseconds, not '" + text + "'");
        return std::nullopt;
    }
    return std::chrono::milliseconds(milliseconds);
}

// The packs for a level file: from --packs FILE, else packs.json beside the level file when there
// is one. Sets failed (after printing why) when a named or found file cannot be read.
std::optional<std::vector<Pack>> packsFor(const Options& options, std::ostream& err, bool& failed) {
    // There are three outcomes: packs; none with failed false, when no --packs was given and no
    // file lies beside the level file; and none with failed true. Callers have to look at failed
    // before they treat an empty result as "no packs".
    auto given = options.values.find("--packs");
    std::string path =
        given == options.values.end() ? packFileBeside(options.positional[0]) : given->second;
    std::error_code ignored;
    // Only the default path may be missing quietly. A path named with --packs goes on to the
    // reader, so that its absence is not mistaken for a run without packs.
    if (given == options.values.end() && !std::filesystem::exists(path, ignored)) {
        return std::nullopt;
    }
    std::vector<Fault> faults;
    auto packs = readPackFile(path, faults);
    for (const Fault& fault : faults) {
        err << kTool << ": " << describe(fault) << "\n";
    }
    // Faults are printed in either case, but only the lack of packs counts as failure.
    failed = !packs;
    return packs;
}

// The level file at path, or none once the reason is printed.
std::optional<FlatFile> readOrSay(const std::string& path, std::ostream& err) {
    ReadResult read = readLevelFile(path);
    if (auto* failure = std::get_if<ReadFailure>(&read)) {
        err << kTool << ": " << failure->message << "\n";
        return std::nullopt;
    }
    // The failure case has returned above, so the variant holds the FlatFile and std::get does not
    // throw.
    return std::get<FlatFile>(std::move(read));
}

// The time bound is parsed before any file is opened, so bad usage gives 2 even when the level
// file is unreadable too. After that, an unreadable level file, failed packs or a single fault
// gives 1.
int validateCommand(const Options& options, std::ostream& out, std::ostream& err) {
    int status = 0;
    const std::optional<std::chrono::milliseconds> bound = timeBound(options, err, status);
    if (!bound) {
        return status;
    }
    const std::string& path = options.positional[0];
    const std::optional<FlatFile> read = readOrSay(path, err);
    if (!read) {
        return 1;
    }
    const FlatFile& file = *read;
    bool packsFailed = false;
    ValidateOptions validateOptions;
    validateOptions.packs = packsFor(options, err, packsFailed);
    if (packsFailed) {
        return 1;
    }
    validateOptions.checkLayout = options.flags.count("--layout") > 0;
    // --layout switches on the finger checks together with the canvas checks; there is no option
    // for one alone.
    validateOptions.checkFinger = validateOptions.checkLayout;
    validateOptions.timePerLevel = *bound;
    validateOptions.keptLevels = kKeptLevels;
    Findings findings = examineFile(file, validateOptions);
    const std::vector<Fault>& faults = findings.faults;
    // Notes are printed for the reader but have no effect on the exit status, which depends on
    // faults alone.
    for (const Fault& fault : findings.notes) {
        out << "note: " << describe(fault) << " (kept as shipped)\n";
    }
    for (const Fault& fault : faults) {
        out << describe(fault) << "\n";
    }
    if (!faults.empty()) {
        // The set counts a level once however many faults it has. Number 0 stands for the file
        // itself and is taken out before counting: faults on 0, 12, 12 and 40 are summed up as "4
        // faults in 2 levels".
        std::set<int> levels;
        for (const Fault& fault : faults) {
            levels.insert(fault.level);
        }
        levels.erase(0);
        err << path << ": " << faults.size() << (faults.size() == 1 ? " fault" : " faults")
            << " in " << levels.size() << (levels.size() == 1 ? " level" : " levels") << "\n";
        return 1;
    }
    out << path << ": " << file.levels.size() << " levels, every rule holds\n";
    return 0;
}

// All or nothing: the levels are read and solved in memory first, and one error stops the command
// before the target is touched. This matters because the target is the input file itself unless
// --output names another.
int solveCommand(const Options& options, std::ostream& out, std::ostream& err) {
    const std::string& path = options.positional[0];
    auto output = options.values.find("--output");
    std::string target = output == options.values.end() ? path : output->second;
    const std::optional<FlatFile> read = readOrSay(path, err);
    if (!read) {
        return 1;
    }
    SolveOutcome outcome = solveFile(*read);
    if (!outcome.errors.empty()) {
        for (const Fault& fault : outcome.errors) {
            err << "error: " << describe(fault) << "\n";
        }
        err << kTool << ": nothing written\n";
        return 1;
    }
    if (auto problem = writeTextFile(target, formatLevels(outcome.levels))) {
        err << kTool << ": " << *problem << "\n";
        return 1;
    }
    // Warnings come after the write and leave the status at 0.
    for (const Fault& fault : outcome.warnings) {
        err << "warning: " << describe(fault) << "\n";
    }
    out << "solved " << outcome.levels.size() << " levels; wrote " << target << "\n";
    return 0;
}

// A level that breaks a rule is named on err and skipped while the others are still measured and
// printed, and the command then returns 1. So a printed report does not by itself mean success.
int reportCommand(const Options& options, std::ostream& out, std::ostream& err) {
    int status = 0;
    const std::optional<std::chrono::milliseconds> bound = timeBound(options, err, status);
    if (!bound) {
        return status;
    }
    const std::string& path = options.positional[0];
    const std::optional<FlatFile> read = readOrSay(path, err);
    if (!read) {
        return 1;
    }
    const FlatFile& file = *read;
    bool packsFailed = false;
    const std::optional<std::vector<Pack>> packs = packsFor(options, err, packsFailed);
    std::optional<Catalogue> names;
    if (auto given = options.values.find("--names"); given != options.values.end()) {
        std::string why;
        names = readCatalogue(given->second, why);
        if (!names) {
            err << kTool << ": " << why << "\n";
            return 1;
        }
    }
    // Tested only after the names are read. packsFor has already printed its faults by then, so
    // one run can show what is wrong with both files.
    if (packsFailed) {
        return 1;
    }
    // These two lists grow together: entry i of both is the same level, and findNeighbours is
    // given the pair. A skipped level goes into neither, so an index here is not the level number
    // minus 1 once something has been skipped. If level 3 is skipped, level 4 sits at index 2.
    std::vector<LevelReport> reports;
    std::vector<Level> measured;
    int number = 0;
    int unmeasured = 0;
    for (const FlatLevel& flat : file.levels) {
        ++number;
        std::vector<Fault> faults;
        std::optional<Level> level = readFigure(flat, number, faults);
        // The order matters: level is dereferenced by checkFigure only once readFigure has
        // returned one without faults.
        if (!level || !faults.empty() || !checkFigure(*level, number).empty()) {
            err << "level " << number << ": not measured; it breaks a rule (see validate)\n";
            ++unmeasured;
            continue;
        }
        // A fresh budget for each level, so a hard one cannot use up the steps or time of those
        // after it.
        Budget budget(kStepsPerLevel, *bound);
        reports.push_back(measureLevel(*level, number, budget));
        measured.push_back(*level);
        if (packs) {
            // packOf gives an index into the packs, not a pack number. A level that no pack covers
            // keeps the pack text measureLevel left in its report.
            if (auto pack = packOf(*packs, number)) {
                reports.back().pack = (*packs)[*pack].name;
            }
        }
        if (names && names->count(number)) {
            reports.back().name = names->at(number).name;
            reports.back().family = names->at(number).family;
        }
        // Partial numbers are announced but stay in the report, and they do not change the exit
        // status.
        if (!reports.back().difficulty.complete) {
            err << "level " << number << ": the solver gave up after " << bound->count()
                << " ms or " << kStepsPerLevel << " steps; its difficulty is partial\n";
        }
    }
    // Has to wait until the loop is done, because a level is compared with later ones as well as
    // earlier ones.
    findNeighbours(reports, measured);
    printReport(reports, out);
    return unmeasured == 0 ? 0 : 1;
}

// Writes one picture per pack, in pack order. Packs are optional for the other commands but
// required here, because they decide which levels share a sheet.
int sheetCommand(const Options& options, std::ostream& out, std::ostream& err) {
    const std::optional<FlatFile> read = readOrSay(options.positional[0], err);
    if (!read) {
        return 1;
    }
    bool packsFailed = false;
    std::optional<std::vector<Pack>> packs = packsFor(options, err, packsFailed);
    if (packsFailed) {
        return 1;
    }
    if (!packs) {
        err << kTool << ": sheet needs the packs (packs.json beside FILE, or --packs FILE)\n";
        return 1;
    }
    Catalogue names;
    if (auto given = options.values.find("--names"); given != options.values.end()) {
        std::string why;
        std::optional<Catalogue> givenNames = readCatalogue(given->second, why);
        if (!givenNames) {
            err << kTool << ": " << why << "\n";
            return 1;
        }
        // Without --names the catalogue stays empty, and the levels are drawn with an empty name.
        names = std::move(*givenNames);
    }
    // at() would throw if --out were missing; runLevelTool checks for it before calling.
    const std::string folder = options.values.at("--out");
    int failures = 0;
    for (std::size_t p = 0; p < packs->size(); ++p) {
        const Pack& pack = (*packs)[p];
        std::vector<SheetEntry> entries;
        // Stops at the end of the pack or of the file, whichever comes first. With 30 levels in
        // the file, a pack of 26 to 50 gives a sheet of 26 to 30. A pack that begins past the end
        // still gets a sheet, with no levels on it.
        for (int number = pack.first;
             number <= pack.last && number <= static_cast<int>(read->levels.size()); ++number) {
            std::vector<Fault> faults;
            std::optional<Level> level =
                readFigure(read->levels[static_cast<std::size_t>(number - 1)], number, faults);
            // Less strict than report: only what readFigure itself finds keeps a level off the
            // sheet, as checkFigure is not called. A skipped level makes the final status 1, but
            // the rest of the sheet is drawn.
            if (!level || !faults.empty()) {
                err << "level " << number << ": not drawn; it breaks a rule (see validate)\n";
                ++failures;
                continue;
            }
            // The count test comes first because operator[] on a map would insert an empty entry
            // for a level without a name.
            entries.push_back({number, names.count(number) ? names[number].name : "", *level});
        }
        const std::string title = std::to_string(p + 1) + ". " + pack.name + " (" +
                                  std::to_string(pack.first) + "-" + std::to_string(pack.last) +
                                  ")";
        // Pads single digits with a zero, so that pack-02 sorts before pack-10 in a file listing.
        const std::string path =
            folder + "/pack-" + (p + 1 < 10 ? "0" : "") + std::to_string(p + 1) + ".png";
        // The first failed write ends the command; sheets written before it stay in the folder.
        if (auto problem = writePng(path, drawSheet(title, entries))) {
            err << kTool << ": " << *problem << "\n";
            return 1;
        }
        out << "drew " << entries.size() << " levels of \"" << pack.name << "\" into " << path
            << "\n";
    }
    return failures == 0 ? 0 : 1;
}

// Prints to err because out may be carrying the level file itself when generate has no --output.
void printStats(const std::vector<GeneratedLevel>& levels, std::ostream& err) {
    err << "links per band of 20 levels (min / mean / max, open = forced start):\n";
    for (std::size_t start = 0; start < levels.size(); start += 20) {
        // n counts the levels in this band, which may be short at the end. It is at least 1, since
        // start is below the number of levels, so the mean below never divides by zero.
        int least = 1000, most = 0, total = 0, open = 0, n = 0;
        for (std::size_t i = start; i < levels.size() && i < start + 20; ++i) {
            const Level& level = levels[i].level;
            int links = static_cast<int>(level.links.size());
            least = std::min(least, links);
            most = std::max(most, links);
            total += links;
            ++n;
            // Nodes are numbered from 1. Slot 0 is left at zero, which counts as even and so never
            // marks a level as open.
            std::vector<int> degree(level.nodes.size() + 1, 0);
            for (const Link& link : level.links) {
                ++degree[static_cast<std::size_t>(link.a)];
                ++degree[static_cast<std::size_t>(link.b)];
            }
            for (int d : degree) {
                // One odd dot is enough to settle it: a stroke that uses every link once has to
                // start at an odd dot if there is one. The break keeps a level from being counted
                // twice, as odd dots come in pairs.
                if (d % 2) {
                    ++open;
                    break;
                }
            }
        }
        // Adding n / 2 before dividing rounds the mean to the nearest whole number: 250 links over
        // 20 levels give (250 + 10) / 20 = 13, where plain division would give 12.
        err << "  levels " << start + 1 << "-" << start + static_cast<std::size_t>(n) << ": "
            << least << " / " << (total + n / 2) / n << " / " << most << ", open " << open << "\n";
    }
    std::map<std::string, int> families;
    for (const GeneratedLevel& level : levels) {
        ++families[level.family];
    }
    err << "levels per family:\n";
    for (const auto& [name, n] : families) {
        err << "  " << name << ": " << n << "\n";
    }
    err << "levels per pack and family (after the kept ones):\n";
    // Starts after the kept levels, which can be partway into a pack, so the first pack shown may
    // be counted only in part. With fewer levels than that, as --through allows, nothing is
    // listed.
    for (std::size_t start = kKeptLevels; start < levels.size(); start += kPackSize) {
        const std::size_t pack = start / kPackSize;
        std::map<std::string, int> inPack;
        for (std::size_t i = start; i < levels.size() && i / kPackSize == pack; ++i) {
            ++inPack[levels[i].family];
        }
        err << "  pack " << pack + 1 << ":";
        for (const auto& [name, n] : inPack) {
            err << " " << name << " " << n << ";";
        }
        err << "\n";
        // Moves start back to the pack's first index, so that the loop's step lands on the next
        // pack. With 60 kept levels and packs of 25, the first round covers indexes 60 to 74,
        // start becomes 50 and the step gives 75. Without this the step would give 85 and pass
        // over ten levels.
        start = pack * kPackSize;  // the kept levels end inside a pack
    }
}

// Checks the seed and --through before designing anything, and formats the levels before writing
// anything. The names file is written before the level file.
int generateCommand(const Options& options, std::ostream& out, std::ostream& err) {
    auto seedText = options.values.find("--seed");
    if (seedText == options.values.end()) {
        return usage(err, "generate needs --seed S");
    }
    std::uint64_t seed = 0;
    const std::string& text = seedText->second;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seed);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        return usage(err, "--seed needs a whole number, not '" + text + "'");
    }
    // --through N designs only levels 1 to N (as they come in the whole game), to try a pack.
    std::size_t wanted = kTotalLevels;
    if (auto through = options.values.find("--through"); through != options.values.end()) {
        const std::string& last = through->second;
        // wanted keeps the full count when --through is absent. Trailing characters, zero and
        // numbers above the total are all refused as bad usage.
        auto [at, bad] = std::from_chars(last.data(), last.data() + last.size(), wanted);
        if (bad != std::errc() || at != last.data() + last.size() || wanted < 1 ||
            wanted > kTotalLevels) {
            return usage(err, "--through needs a level from 1 to " + std::to_string(kTotalLevels) +
                                  ", not '" + last + "'");
        }
    }
    // The full count is passed along with wanted, so the generator knows the size of the whole
    // game even when it is to stop early.
    std::vector<GeneratedLevel> levels =
        generateLevels(seed, static_cast<int>(kTotalLevels), static_cast<int>(kKeptLevels),
                       static_cast<int>(wanted));
    // A short result means the generator could not go on. The statistics are still printed on
    // request, to show which families were used up to that point, but no file is written.
    if (levels.size() < wanted) {
        if (options.flags.count("--stats")) {
            printStats(levels, err);
        }
        err << kTool << ": the shape families ran out of new shapes at level " << levels.size() + 1
            << "; nothing written\n";
        return 1;
    }
    std::vector<Level> plain;
    for (const GeneratedLevel& level : levels) {
        plain.push_back(level.level);
    }
    std::string contents = formatLevels(plain);
    if (options.flags.count("--stats")) {
        printStats(levels, err);
    }
    if (auto names = options.values.find("--names"); names != options.values.end()) {
        Catalogue catalogue;
        for (std::size_t i = 0; i < levels.size(); ++i) {
            // The catalogue is keyed by the number the player sees, so index 0 becomes level 1.
            catalogue[static_cast<int>(i) + 1] = {levels[i].name, levels[i].family};
        }
        // A failure here returns before the levels are written. The reverse can leave a new names
        // file beside an old level file, if the later write fails.
        if (auto problem = writeTextFile(names->second, formatCatalogue(catalogue))) {
            err << kTool << ": " << *problem << "\n";
            return 1;
        }
    }
    auto output = options.values.find("--output");
    if (output == options.values.end()) {
        out << contents;
        // The stream's state shows whether the write went through, so a closed or full output
        // gives 1.
        return out ? 0 : 1;
    }
    if (auto problem = writeTextFile(output->second, contents)) {
        err << kTool << ": " << *problem << "\n";
        return 1;
    }
    err << "generated " << levels.size() << " levels from seed " << seed << " into "
        << output->second << "\n";
    return 0;
}

}  // namespace

// Each command passes its own option lists to parseOptions, so an option that belongs to another
// command is refused: `report FILE --layout` is bad usage. A new option must be added both to the
// list here and to the help text.
int runLevelTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.empty()) {
        return usage(err, "no command given (validate, report, sheet, solve or generate)");
    }
    const std::string& command = args[0];
    if (command == "--help" || command == "-h" || command == "help") {
        printHelp(out);
        return 0;
    }
    // parseOptions sets this only when it returns nothing, so it is read only on that path.
    int status = 0;
    if (command == "validate") {
        auto options = parseOptions(args, {"--time-bound", "--packs"}, {"--layout"}, err, status);
        if (!options) {
            return status;
        }
        if (options->positional.size() != 1) {
            return usage(err, "validate needs exactly one FILE");
        }
        return validateCommand(*options, out, err);
    }
    if (command == "report") {
        auto options = parseOptions(args, {"--time-bound", "--packs", "--names"}, {}, err, status);
        if (!options) {
            return status;
        }
        if (options->positional.size() != 1) {
            return usage(err, "report needs exactly one FILE");
        }
        return reportCommand(*options, out, err);
    }
    if (command == "sheet") {
        auto options = parseOptions(args, {"--out", "--packs", "--names"}, {}, err, status);
        if (!options) {
            return status;
        }
        // Both conditions are relied on by sheetCommand, which takes positional[0] and the --out
        // value without testing them.
        if (options->positional.size() != 1 || !options->values.count("--out")) {
            return usage(err, "sheet needs exactly one FILE and --out FOLDER");
        }
        return sheetCommand(*options, out, err);
    }
    if (command == "solve") {
        auto options = parseOptions(args, {"--output"}, {}, err, status);
        if (!options) {
            return status;
        }
        if (options->positional.size() != 1) {
            return usage(err, "solve needs exactly one FILE");
        }
        return solveCommand(*options, out, err);
    }
    if (command == "generate") {
        auto options = parseOptions(args, {"--seed", "--output", "--names", "--through"},
                                    {"--stats"}, err, status);
        if (!options) {
            return status;
        }
        // Refusing a FILE keeps `generate levels.json` from printing to standard output when the
        // user meant to write that file.
        if (!options->positional.empty()) {
            return usage(err, "generate takes no FILE; use --output FILE");
        }
        return generateCommand(*options, out, err);
    }
    return usage(err, "unknown command '" + command + "'");
}

}  // namespace strokewise::levels

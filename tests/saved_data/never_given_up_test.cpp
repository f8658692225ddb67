// Saved data that may still be good is never given up: a file another program holds, one the
// player may not read or write, or a folder in its place stays exactly as it was, the game says
// so and plays on with its changes in memory; only a file SQLite calls damaged is moved aside.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "core/game_data.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "platform/sqlite_prefs.h"
#include "tests/saved_data/stored_row.h"

namespace {

namespace fs = std::filesystem;

// Fixture that gives each test a folder of its own and a captured log. Its helpers look at the
// saved file from outside the store, as raw bytes, as SQL rows and as names in the folder, so a
// test never has to take the store's word for what is on disk.
class KeptData : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test's name together keep test processes that run side by side
        // out of each other's folders.
        dir_ = fs::temp_directory_path() /
               ("strokewise-kept-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        log_.setEchoToStderr(false);
        log_.setCapture(true);
    }
    void TearDown() override {
        // A test may leave the folder without its write bit, and then its entries could not be
        // deleted, so rights come back before the removal.
        fs::permissions(dir_, fs::perms::all, fs::perm_options::add);
        for (const auto& entry : fs::directory_iterator(dir_)) {
            // The overload with an error code does not throw, so one entry whose mode cannot be
            // changed does not break off the cleanup.
            std::error_code ignored;
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
        fs::remove_all(dir_);
    }

    std::string path() const { return (dir_ / "prefs.sqlite3").string(); }

    // A real saved game: levels 1 to 5 won.
    void writeProgress(int rows = 1) {
        auto prefs = sw::platform::openPrefsStore(dir_.string(), log_);
        prefs->setInt("levelPassed", 5);
        // Scores run from 100 to 119 and repeat. Only the number of rows matters: the damage test
        // asks for 400 so that the table spreads over several pages.
        for (int i = 0; i < rows; ++i) {
            prefs->setInt("levelScore_" + std::to_string(i), 100 + i % 20);
        }
        prefs->save();
        // Lines logged while the file was being prepared are dropped, because tests search the log
        // afterwards and one of them counts its lines.
        log_.clearCaptured();
    }

    // Compares more strictly than rows would: a rewrite that kept the same values could still
    // change the bytes. A file that cannot be opened gives an empty string, so callers restore
    // read rights first.
    std::string fileBytes() const {
        std::ifstream in(path(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    int asideCount() const {
        int count = 0;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            // The comparison adds 1 for a name that contains the mark and 0 for the others.
            count += entry.path().filename().string().find(".corrupt-") != std::string::npos;
        }
        return count;
    }

    // Runs SQL on the file as another program would.
    void onFile(const std::string& sql) const {
        sqlite3* db = nullptr;
        // A failed ASSERT here leaves only this helper. The failure is recorded, but the calling
        // test goes on.
        ASSERT_EQ(sqlite3_open(path().c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
        sqlite3_close(db);
    }

    // Answers type and value as one text, such as "int:5" or "float:150.0", so a test also sees
    // when a row changed its type. A key without a row gives nullopt.
    std::optional<std::string> row(const std::string& key) const {
        return saved_data_test::storedRow(path(), key);
    }

    // The store as the game opens it: progress keys rise only.
    std::unique_ptr<sw::PrefsStore> openAsTheGame(
        sw::Log& log, std::shared_ptr<sw::platform::DataFolderLock> lock = {}) const {
        auto prefs = sw::platform::openPrefsStore(dir_.string(), log, 0, std::move(lock));
        // Set before the first read or write, and taken from the game itself, so these tests run
        // under the game's own rule for which keys are progress and how high they can go. Stores
        // opened directly with openPrefsStore go without it.
        prefs->setRisingKeys(&GameData::progressCeiling);
        return prefs;
    }

    // Accepts a line of any level from any log, for tests that use a log other than the fixture's.
    static bool logged(const sw::Log& log, const std::string& part) {
        for (const auto& line : log.captured()) {
            if (line.text.find(part) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    // Stricter than logged(): the text must stand in a line of level Error, and only the fixture's
    // own log is searched.
    bool loggedError(const std::string& part) const {
        for (const auto& line : log_.captured()) {
            if (line.level == sw::LogLevel::Error && line.text.find(part) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    fs::path dir_;
    // As a member it outlives the stores that test bodies open on it, which matters because a
    // store can still log while it closes.
    sw::Log log_;
};

// Runs `body` in a child process as an unprivileged user (root reads every file whatever its
// mode); answers the child's exit status.
int asPlayerWithoutRights(const std::function<int()>& body) {
    // Dropping rights cannot be undone, so it happens in a child. The child works on a copy of
    // memory: a failed EXPECT in it would not reach the parent's results, which is why the bodies
    // report through their return value.
    const pid_t child = ::fork();
    if (child == 0) {
        // The group has to go first, since after setuid the process may no longer change it.
        // Without root the step is skipped and the body runs as the current user. Status 90 means
        // the rights could not be dropped.
        if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            ::_exit(90);
        }
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child ended by a signal gives 99, which is apart from the small numbers the bodies return
    // and from 90.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

// Plays the other program: it opens its own connection, starts the given transaction and holds the
// lock for as long as the object lives. The lifetime of the object therefore decides when the file
// is free again.
struct OtherConnection {
    sqlite3* db = nullptr;
    OtherConnection(const std::string& path, const char* lock) {
        sqlite3_open(path.c_str(), &db);
        sqlite3_exec(db, lock, nullptr, nullptr, nullptr);
        // Made into a std::string because comparing two char pointers would compare addresses, not
        // text.
        if (std::string(lock) == "BEGIN EXCLUSIVE") {
            // An exclusive lock is taken on the first write.
            sqlite3_exec(db, "UPDATE prefs SET value = value", nullptr, nullptr, nullptr);
        }
    }
    ~OtherConnection() {
        // Undoes the UPDATE as well, so the other program leaves the contents as they were and
        // byte comparisons stay meaningful.
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
};

TEST_F(KeptData, AFileHeldByAnotherProgramIsLeftAsItIsAndTheGameSaysSo) {
    writeProgress();
    const std::string before = fileBytes();
    {
        // The inner scope ends the lock before the file is compared and opened again below.
        OtherConnection other(path(), "BEGIN EXCLUSIVE");
        auto prefs = sw::platform::openPrefsStore(dir_.string(), log_);
        EXPECT_FALSE(prefs->problem().empty());
        EXPECT_TRUE(loggedError("database is locked")) << "the real error is named";
        EXPECT_TRUE(loggedError("left as it is"));
        // Play goes on in memory; nothing fresh is written over the real progress.
        prefs->setInt("levelPassed", 1);
        prefs->save();
        EXPECT_EQ(prefs->getInt("levelPassed"), 1);
        // Closed while the other connection still holds the file, so the last attempt to save must
        // fail too and be reported.
        prefs.reset();
        EXPECT_TRUE(loggedError("the changes of this run could not be saved"));
    }
    EXPECT_EQ(asideCount(), 0);
    EXPECT_EQ(fileBytes(), before);
    // With the lock gone the real value 5 is read, which shows that the 1 set in memory never
    // reached the file.
    auto again = sw::platform::openPrefsStore(dir_.string(), log_);
    EXPECT_EQ(again->getInt("levelPassed"), 5);
}

TEST_F(KeptData, AFolderInThePlaceOfTheFileIsNotMoved) {
    // The inner folder makes the place non-empty, so the last check would notice if it had been
    // moved away or cleared.
    fs::create_directories(dir_ / "prefs.sqlite3" / "inside");
    auto prefs = sw::platform::openPrefsStore(dir_.string(), log_);
    EXPECT_FALSE(prefs->problem().empty());
    EXPECT_TRUE(loggedError("not a regular file"));
    EXPECT_EQ(asideCount(), 0);
    EXPECT_TRUE(fs::is_directory(dir_ / "prefs.sqlite3" / "inside"));
}

// Files the player's own account may not read or write: kept, never moved aside.
TEST_F(KeptData, FilesThePlayerMayNotReadOrWriteAreKept) {
    // "readable" decides which value the store should show: 5 when the file could be loaded, 0
    // when it could not.
    struct Case {
        const char* what;
        fs::perms mode;
        bool readable;
    };
    const Case cases[] = {
        {"unreadable", fs::perms::none, false},
        {"read-only", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        writeProgress();
        // Read before the mode changes, while the test can still open the file.
        const std::string before = fileBytes();
        fs::permissions(path(), c.mode);
        // The folder itself stays writable: only the file is out of reach.
        fs::permissions(dir_, fs::perms::all);
        // Each failed check has its own number: 1 for no problem reported, 2 for the wrong level
        // read, 3 for a write that was dropped. The child uses its own log, so the fixture's log
        // learns nothing of this run.
        const int status = asPlayerWithoutRights([&] {
            sw::Log log;
            log.setEchoToStderr(false);
            auto prefs = sw::platform::openPrefsStore(dir_.string(), log);
            if (prefs->problem().empty()) {
                return 1;
            }
            if (prefs->getInt("levelPassed") != (c.readable ? 5 : 0)) {
                return 2;
            }
            prefs->setInt("levelPassed", 6);
            prefs->save();
            // Asked of the read-only case alone; for the unreadable file the child checks only the
            // reported problem and the value read.
            if (c.readable && !prefs->hasPendingChanges()) {
                return 3;  // a write that could not happen must stay pending
            }
            return 0;
        });
        EXPECT_EQ(status, 0);
        EXPECT_EQ(asideCount(), 0);
        // Without root the parent is bound by the mode too, and fileBytes() would come back empty
        // for the unreadable case.
        fs::permissions(path(), fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(fileBytes(), before);
    }
}

TEST_F(KeptData, AWriteLockHeldElsewhereNeitherStallsAFrameNorDropsTheWrite) {
    writeProgress();
    // Opened before the lock is taken, so loading succeeds and only the later write runs into it.
    auto prefs = sw::platform::openPrefsStore(dir_.string(), log_, 0);
    {
        // BEGIN IMMEDIATE takes the write lock at once, without needing a first write.
        OtherConnection other(path(), "BEGIN IMMEDIATE");
        prefs->setInt("levelPassed", 6);
        const auto start = std::chrono::steady_clock::now();
        // The time is measured around this call alone. The limit of 500 ms below is wide enough
        // for a slow machine but still catches a store that sits waiting for the lock.
        prefs->flushPending();
        const auto waited = std::chrono::steady_clock::now() - start;
        EXPECT_LT(waited, std::chrono::milliseconds(500)) << "a frame waited on the database";
        EXPECT_TRUE(prefs->hasPendingChanges());
        EXPECT_FALSE(prefs->problem().empty());
        EXPECT_TRUE(loggedError("database is locked"));
        // "not an error" is SQLite's text for success. It would turn up if the message were
        // fetched after a later call had replaced the failed one's result.
        EXPECT_FALSE(loggedError("not an error"));
        prefs->flushPending();
        prefs->flushPending();
        EXPECT_EQ(log_.captured().size(), 1u) << "one line for the fault, not one a frame";
    }
    // The lock is gone, so the same call now writes the kept change and takes back the reported
    // problem.
    prefs->flushPending();
    EXPECT_FALSE(prefs->hasPendingChanges());
    EXPECT_TRUE(prefs->problem().empty());
    // Closed first so that the value below comes from a new store reading the file, not from this
    // one's memory.
    prefs.reset();
    auto again = sw::platform::openPrefsStore(dir_.string(), log_);
    EXPECT_EQ(again->getInt("levelPassed"), 6);
}

TEST_F(KeptData, APendingWriteIsMadeWhenTheStoreCloses) {
    writeProgress();
    {
        auto prefs = sw::platform::openPrefsStore(dir_.string(), log_);
        auto other = std::make_unique<OtherConnection>(path(), "BEGIN IMMEDIATE");
        prefs->setInt("levelPassed", 7);
        prefs->flushPending();
        // If the write had already gone through, the rest of the test would prove nothing about
        // closing, hence ASSERT.
        ASSERT_TRUE(prefs->hasPendingChanges());
        // Frees the file just before the store leaves the scope, so its closing is the only chance
        // left to write the 7.
        other.reset();
    }
    auto again = sw::platform::openPrefsStore(dir_.string(), log_);
    EXPECT_EQ(again->getInt("levelPassed"), 7);
}

// Bytes flipped inside the pages: whatever SQLite can still open, the file the game goes on with
// passes a full integrity check, and a damaged one is moved aside, kept as it was.
TEST_F(KeptData, ADamagedDatabaseIsNeverLoadedAndWrittenTo) {
    // A fixed seed repeats the same damage on each run with the same standard library, so a
    // failing round can be reproduced.
    std::mt19937 random(20261224);
    int movedAside = 0;
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        writeProgress(400);
        std::string bytes = fileBytes();
        // Guards the test itself: with pages of 4096 bytes this leaves more than two pages behind
        // the first for the flips to hit.
        ASSERT_GT(bytes.size(), 4096u * 3);
        // Page 1 holds the header and the schema; the table's pages follow.
        std::uniform_int_distribution<std::size_t> where(4096, bytes.size() - 1);
        for (int flip = 0; flip < 8; ++flip) {
            // XOR with a non-zero pattern changes the byte for certain, though a second hit on the
            // same place would restore it.
            bytes[where(random)] ^= static_cast<char>(0x5a);
        }
        { std::ofstream(path(), std::ios::binary | std::ios::trunc) << bytes; }
        {
            // The scope closes the store before the file is checked from outside, so its last
            // writes are included.
            auto prefs = sw::platform::openPrefsStore(dir_.string(), log_);
            prefs->setInt("levelPassed", 9);
            prefs->save();
        }
        // The folder is rebuilt in each round, so a file moved aside is counted once.
        movedAside += asideCount();
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path().c_str(), &db), SQLITE_OK);
        sqlite3_stmt* check = nullptr;
        sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr);
        ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
        // integrity_check answers a single row "ok" when it finds nothing wrong, and otherwise
        // describes the faults.
        EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
        sqlite3_finalize(check);
        sqlite3_close(db);
    }
    // Not every round has to find damage, since flips can land in bytes the check does not look
    // at. At least one must, or the moving aside was never exercised.
    EXPECT_GT(movedAside, 0);
}

TEST_F(KeptData, OneGamePerDataFolder) {
    std::string error;
    auto first = sw::platform::lockDataFolder(dir_.string(), log_, error);
    ASSERT_NE(first, nullptr);
    // Both locks are asked for in the same process, so the lock has to tell two holders apart even
    // there.
    auto second = sw::platform::lockDataFolder(dir_.string(), log_, error);
    EXPECT_EQ(second, nullptr);
    EXPECT_NE(error.find("already running"), std::string::npos);
    // Letting go of the object is all it takes to free the folder for the next copy.
    first.reset();
    EXPECT_NE(sw::platform::lockDataFolder(dir_.string(), log_, error), nullptr);
}

// Another writer (a second copy, an older build, a hand edit) left a higher value than the one
// this run writes: the stored progress stays, in the same transaction as the write.
TEST_F(KeptData, ProgressIsWrittenAsAMaximumAgainstTheStoredRow) {
    struct Case {
        const char* key;
        const char* stored;  // type, value as SQL
        int written;
        const char* after;
    };
    // In the first row 2 is stored and 1 is written, so 2 stays. A stored float 150.0 beats 6 and
    // keeps its type, but loses to 200, which goes in as an int. A star count of 7 lies above the
    // ceiling and so does not count, and 3 replaces it. levelScore_259 is still progress, while
    // levelScore_260 and the spelling levelScore_03 are not, so their lower values are written.
    const Case cases[] = {
        {"levelPassed", "'int', 2", 1, "int:2"},
        {"levelScore_3", "'int', 118", 108, "int:118"},
        {"levelStar_3", "'int', 3", 1, "int:3"},
        {"levelScore_259", "'int', 60", 61, "int:61"},
        {"levelPassed", "'float', 150.0", 6, "float:150.0"},
        {"levelPassed", "'float', 150.0", 200, "int:200"},
        {"levelPassed", "'string', '150'", 6, "string:150"},
        // Beyond anything the game writes: not progress, and mended.
        {"levelScore_0", "'int', 9223372036854775807", 120, "int:120"},
        {"levelStar_1", "'int', 7", 3, "int:3"},
        // Not progress: written as it is.
        {"tipRemain", "'int', 50", 2, "int:2"},
        {"levelScore_03", "'int', 118", 5, "int:5"},
        {"levelScore_260", "'int', 118", 5, "int:5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.stored);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // Opened before the row is put in: opening creates the table the INSERT needs, and the
        // store cannot have loaded the foreign value. Only a comparison made at the time of
        // writing can find it.
        auto prefs = openAsTheGame(log_);
        onFile("INSERT OR REPLACE INTO prefs VALUES ('" + std::string(c.key) + "', " + c.stored +
               ")");
        prefs->setInt(c.key, c.written);
        prefs->save();
        // Holds also where the stored row won: a write that loses to a higher value is settled,
        // not kept for another try.
        EXPECT_FALSE(prefs->hasPendingChanges());
        EXPECT_EQ(row(c.key), c.after);
    }
}

// A number in the file as the other kind than the game reads it: read by its value where it is
// exactly that value, and the row written back once in the kind the game reads.
TEST_F(KeptData, ANumberOfTheOtherKindIsReadByItsValueAndTheRowMended) {
    struct Case {
        const char* row;  // key, type, value as SQL
        const char* key;
        bool asFloat;  // read with getFloat, else getInt
        float read;
        const char* after;
        bool mended;
    };
    const Case cases[] = {
        {"'levelPassed', 'int', 30.0", "levelPassed", false, 30, "int:30", true},
        {"'levelPassed', 'float', 30.0", "levelPassed", false, 30, "int:30", true},
        {"'tipRemain', 'float', 1.0", "tipRemain", false, 1, "int:1", true},
        {"'RateManager::gameTime', 'int', 42", "RateManager::gameTime", true, 42, "float:42.0",
         true},
        // Not exactly a whole number: the default, and the row stays.
        {"'levelStar_5', 'float', 2.5", "levelStar_5", false, 0, "float:2.5", false},
        // A real in a row typed as a whole number is read whole, as it always was.
        {"'levelScore_2', 'int', 30.7", "levelScore_2", false, 30, "int:30.7", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        openAsTheGame(log_).reset();
        onFile(std::string("INSERT INTO prefs VALUES (") + c.row + ")");
        sw::Runtime runtime;  // the store's own lines go to the current log
        runtime.log().setEchoToStderr(false);
        runtime.log().setCapture(true);
        for (int start = 0; start < 2; ++start) {
            auto prefs = openAsTheGame(runtime.log());
            const float read = c.asFloat ? prefs->getFloat(c.key) : float(prefs->getInt(c.key));
            EXPECT_EQ(read, c.read);
            prefs.reset();
            EXPECT_EQ(row(c.key), c.after);
        }
        int mended = 0;
        for (const auto& line : runtime.log().captured()) {
            mended += line.text.find("read by its value") != std::string::npos;
        }
        EXPECT_EQ(mended, c.mended ? 1 : 0) << "said once, at the start that mends it";
    }
}

TEST_F(KeptData, AWrongTypedRowOrAnImpossibleKeyIsLoggedByNameAndLeftInPlace) {
    {
        auto prefs = sw::platform::openPrefsStore(dir_.string(), log_);
        prefs->setInt("levelStar_3", 2);
        prefs->save();
    }
    onFile(
        "INSERT INTO prefs VALUES ('levelPassed', 'float', 150.0);"
        "INSERT INTO prefs VALUES ('levelScore_3', 'int', 'lots');"
        "INSERT INTO prefs VALUES ('sound', 'string', '1');"
        "INSERT INTO prefs VALUES ('levelStar_3' || char(0) || 'x', 'int', 0);"
        "INSERT INTO prefs VALUES (CAST('levelStar_3' AS BLOB), 'int', 1);");
    sw::Runtime runtime;  // the store says what a read finds through the current log
    runtime.log().setEchoToStderr(false);
    runtime.log().setCapture(true);
    auto prefs = openAsTheGame(runtime.log());
    const sw::Log& log = runtime.log();
    EXPECT_EQ(prefs->getInt("levelStar_3"), 2) << "the real row is not hidden by look-alikes";
    EXPECT_TRUE(logged(log, "impossible key (\"levelStar_3\\0x\")"));
    EXPECT_TRUE(logged(log, "impossible key (\"levelStar_3\")"));
    EXPECT_EQ(prefs->getInt("levelScore_3"), 0);
    EXPECT_TRUE(logged(log, "\"levelScore_3\" is stored as int but holds a text"));
    EXPECT_EQ(prefs->getInt("sound"), 0);
    EXPECT_TRUE(logged(log, "\"sound\" is stored as a text"));
    for (const auto& line : log.captured()) {
        EXPECT_EQ(line.level, sw::LogLevel::Error) << line.text;
    }

    // The wins of this run: a lower "levelPassed" leaves the real one (stored as a float, and
    // not read in this run), a higher one replaces it.
    prefs->setInt("levelPassed", 6);
    prefs->setInt("levelScore_3", 40);
    prefs->setInt("sound", 1);
    prefs->save();
    EXPECT_FALSE(prefs->hasPendingChanges());
    EXPECT_EQ(row("levelPassed"), "float:150.0");
    EXPECT_EQ(row("levelScore_3"), "int:40");
    EXPECT_EQ(row("sound"), "string:1") << "not progress: left as stored for the run";
    EXPECT_TRUE(logged(log, "\"sound\" is left as it is stored"));
    prefs->setInt("levelPassed", 200);
    prefs->save();
    EXPECT_EQ(row("levelPassed"), "int:200");
    prefs.reset();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path().c_str(), &db), SQLITE_OK);
    sqlite3_stmt* count = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM prefs", -1, &count, nullptr);
    ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(count, 0), 6) << "every row is still there, look-alikes too";
    sqlite3_finalize(count);
    sqlite3_close(db);
}

// Held by another program when the game starts: the run plays in memory, and once the file frees
// up the run's progress is merged in as a maximum, saved, and the player told.
TEST_F(KeptData, ASaveHeldAtStartIsSavedOnceItFreesUpMergedAsAMaximum) {
    {
        auto prefs = sw::platform::openPrefsStore(dir_.string(), log_);
        prefs->setInt("levelPassed", 150);
        prefs->setInt("levelScore_3", 118);
        prefs->setInt("levelStar_3", 3);
        prefs->setInt("tipRemain", 50);
        prefs->setString("userName", "Ana");
        prefs->setString("sound", "1");  // of the wrong type: left as it is
        prefs->setInt("ISavedDay", 1);
        prefs->save();
    }
    auto other = std::make_unique<OtherConnection>(path(), "BEGIN EXCLUSIVE");
    auto prefs = openAsTheGame(log_);
    ASSERT_FALSE(prefs->problem().empty());
    int merges = 0;
    // Counts the calls, since the game should be told once for a merge and not at all while the
    // file is still held.
    prefs->setOnMerged([&] { ++merges; });
    // Nothing could be loaded, so the run starts from 0 although 150 is stored.
    EXPECT_EQ(prefs->getInt("levelPassed"), 0);
    prefs->setInt("levelPassed", 6);
    prefs->setInt("levelScore_3", 108);
    prefs->setInt("levelStar_3", 1);
    prefs->setInt("levelScore_4", 90);
    prefs->setInt("tipRemain", 2);
    prefs->setInt("sound", 0);
    // A deletion has to be remembered like a written value, or the merge would bring the stored
    // row back.
    prefs->deleteKey("ISavedDay");
    prefs->save();
    EXPECT_TRUE(prefs->hasPendingChanges()) << "still held";
    EXPECT_EQ(merges, 0);
    other.reset();
    // The first save after the lock is gone does the merge: 6 against 150 gives 150, 108 against
    // 118 gives 118, and levelScore_4 has no stored row, so its 90 goes in.
    prefs->save();
    EXPECT_EQ(merges, 1) << "the game is told, to take up the real progress";
    EXPECT_FALSE(prefs->hasPendingChanges());
    EXPECT_EQ(row("levelPassed"), "int:150");
    EXPECT_EQ(row("levelScore_3"), "int:118");
    EXPECT_EQ(row("levelStar_3"), "int:3");
    EXPECT_EQ(row("levelScore_4"), "int:90");
    // Not progress, so there is no maximum to take. The run set 2 without ever having seen the
    // stored 50, and the stored value stays.
    EXPECT_EQ(row("tipRemain"), "int:50");
    EXPECT_EQ(row("userName"), "string:Ana");
    EXPECT_EQ(row("sound"), "string:1");
    EXPECT_EQ(row("ISavedDay"), std::nullopt) << "deleted in this run";
    EXPECT_FALSE(prefs->hasKey("ISavedDay"));
    EXPECT_EQ(prefs->getInt("levelPassed"), 150) << "the run now reads the real progress";
    EXPECT_EQ(prefs->getString("userName"), "Ana");
    EXPECT_NE(prefs->problem().find("added to it and saved"), std::string::npos)
        << prefs->problem();
    // The message is only news that all is well again, so it is marked as passing.
    EXPECT_FALSE(prefs->problemLasts());
    EXPECT_EQ(asideCount(), 0);
}

TEST_F(KeptData, ASaveReadOnlyAtStartIsWrittenOnceItCanBe) {
    writeProgress();
    // SQLite needs to create its journal beside the database, so the folder must be writable for
    // the later save to succeed.
    fs::permissions(dir_, fs::perms::all);
    if (::getuid() == 0) {  // the player below owns the file, so may make it writable again
        ASSERT_EQ(::chown(dir_.c_str(), 65534, 65534), 0);
        ASSERT_EQ(::chown(path().c_str(), 65534, 65534), 0);
    }
    fs::permissions(path(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // The whole run happens in the child, including the change of mode halfway. Statuses 1 to 5
    // name the step that failed.
    const int status = asPlayerWithoutRights([&] {
        sw::Log log;
        log.setEchoToStderr(false);
        auto prefs = openAsTheGame(log);
        if (prefs->problem().find("read-only") == std::string::npos) {
            return 1;
        }
        if (prefs->getInt("levelPassed") != 5) {
            return 2;  // read-only is still read
        }
        prefs->setInt("levelPassed", 6);
        prefs->save();
        if (!prefs->hasPendingChanges()) {
            return 3;
        }
        fs::permissions(path(), fs::perms::owner_read | fs::perms::owner_write);
        // The same store tries again and must notice by itself that the file can now be written.
        prefs->save();
        if (prefs->hasPendingChanges()) {
            return 4;
        }
        return prefs->problem().find("added to it and saved") == std::string::npos ? 5 : 0;
    });
    EXPECT_EQ(status, 0);
    // Read by the parent after the child has ended, so the 6 is known to be on disk.
    EXPECT_EQ(row("levelPassed"), "int:6");
}

TEST_F(KeptData, NoGameStartsWithoutTheLock) {
    const fs::path lock = dir_ / "prefs.sqlite3.lock";
    const fs::path elsewhere = dir_ / "elsewhere.txt";
    struct Case {
        const char* what;
        std::function<void()> make;
        const char* says;
    };
    // Each entry puts something other than a regular file where the lock belongs, with the words
    // the error must contain.
    const Case cases[] = {
        {"a folder", [&] { fs::create_directories(lock / "inside"); }, "Is a directory"},
        {"a link to another file",
         [&] {
             std::ofstream(elsewhere) << "keep me";
             fs::create_symlink(elsewhere, lock);
         },
         "a symbolic link"},
        {"a link to nowhere", [&] { fs::create_symlink(dir_ / "nowhere", lock); },
         "a symbolic link"},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0); }, "not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        c.make();
        std::string error;
        // Opening a FIFO can block until something opens its other end, so this call also has to
        // refuse without hanging.
        EXPECT_EQ(sw::platform::lockDataFolder(dir_.string(), log_, error), nullptr);
        EXPECT_NE(error.find("cannot take the lock file"), std::string::npos) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
    EXPECT_FALSE(fs::exists(dir_ / "nowhere"));
    // A lock file the player may only read still locks.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    std::ofstream(lock).close();
    // When the test runs as root the child is neither the owner nor in the group, so the read
    // right for others is the one that counts.
    fs::permissions(lock, fs::perms::owner_read | fs::perms::others_read);
    const int status = asPlayerWithoutRights([&] {
        std::string error;
        sw::Log log;
        auto first = sw::platform::lockDataFolder(dir_.string(), log, error);
        auto second = sw::platform::lockDataFolder(dir_.string(), log, error);
        // Both attempts are made in the child while "first" is still held, so the refusal of
        // "second" shows that the read-only file really locks.
        return first != nullptr && second == nullptr &&
                       error.find("already running") != std::string::npos
                   ? 0
                   : 1;
    });
    EXPECT_EQ(status, 0);
    // A data folder where no lock file can be made.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // Reading and entering stay allowed but the write bit is missing, so no new file can be made
    // in the folder.
    fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                              fs::perms::others_exec);
    const int readOnly = asPlayerWithoutRights([&] {
        std::string error;
        sw::Log log;
        return sw::platform::lockDataFolder(dir_.string(), log, error) == nullptr &&
                       error.find("cannot take the lock file") != std::string::npos
                   ? 0
                   : 1;
    });
    EXPECT_EQ(readOnly, 0);
}

TEST_F(KeptData, ALockFileRemovedOrReplacedWhileRunningIsTakenAgainOrWritingStops) {
    std::string error;
    std::shared_ptr<sw::platform::DataFolderLock> lock =
        sw::platform::lockDataFolder(dir_.string(), log_, error);
    ASSERT_NE(lock, nullptr) << error;
    auto prefs = openAsTheGame(log_, lock);
    const fs::path lockPath = dir_ / "prefs.sqlite3.lock";

    // Removed: the next write takes it again, and a second copy is still kept out.
    fs::remove(lockPath);
    prefs->setInt("levelPassed", 3);
    prefs->save();
    EXPECT_EQ(row("levelPassed"), "int:3");
    EXPECT_TRUE(loggedError("was removed or replaced; it is taken again"));
    EXPECT_EQ(sw::platform::lockDataFolder(dir_.string(), log_, error), nullptr);
    EXPECT_NE(error.find("already running"), std::string::npos);

    // Removed, and a second copy took the new one: this run writes only its progress, merged
    // as a maximum, and says so; every other change waits.
    fs::remove(lockPath);
    auto second = sw::platform::lockDataFolder(dir_.string(), log_, error);
    ASSERT_NE(second, nullptr) << error;
    prefs->setInt("levelPassed", 4);
    prefs->setInt("tipRemain", 1);
    prefs->save();
    EXPECT_TRUE(prefs->hasPendingChanges());
    EXPECT_EQ(row("levelPassed"), "int:4");
    EXPECT_EQ(row("tipRemain"), std::nullopt);
    EXPECT_NE(prefs->problem().find("Only levels, stars and scores are saved now (another copy of "
                                    "the game is using the saved data)"),
              std::string::npos)
        << prefs->problem();
    // Once that copy has gone, the lock is taken again and the rest is written.
    second.reset();
    prefs->save();
    EXPECT_FALSE(prefs->hasPendingChanges());
    EXPECT_EQ(row("tipRemain"), "int:1");
    EXPECT_TRUE(prefs->problem().empty());

    // Replaced by a link: never followed; progress is still merged in, the rest waits until a
    // lock file can be taken again.
    fs::remove(lockPath);
    fs::create_symlink(dir_ / "elsewhere", lockPath);
    prefs->setInt("levelPassed", 5);
    prefs->setInt("tipRemain", 0);
    prefs->save();
    EXPECT_TRUE(prefs->hasPendingChanges());
    EXPECT_EQ(row("levelPassed"), "int:5");
    EXPECT_EQ(row("tipRemain"), "int:1");
    EXPECT_NE(prefs->problem().find("lock file was removed or replaced and cannot be taken "
                                    "again (a symbolic link)"),
              std::string::npos)
        << prefs->problem();
    EXPECT_FALSE(fs::exists(dir_ / "elsewhere"));
    fs::remove(lockPath);
    prefs->save();
    EXPECT_EQ(row("tipRemain"), "int:0");
}

// The lock file was removed while a game ran and a second copy started on the same folder: both
// play on and win levels at once, and every win of both reaches the file, at each win and at
// quit; the first copy's other changes wait for the folder.
TEST_F(KeptData, BothCopiesWinsReachTheFileWhenASecondCopyTookTheFolder) {
    std::string error;
    std::shared_ptr<sw::platform::DataFolderLock> lock =
        sw::platform::lockDataFolder(dir_.string(), log_, error);
    ASSERT_NE(lock, nullptr) << error;
    auto first = openAsTheGame(log_, lock);
    first->setInt("levelPassed", 1);
    first->save();
    fs::remove(dir_ / "prefs.sqlite3.lock");

    constexpr int kWins = 60;  // each copy wins every other level
    int toFirst[2];
    int toSecond[2];
    ASSERT_EQ(::pipe(toFirst), 0);
    ASSERT_EQ(::pipe(toSecond), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(toFirst[0]);
        ::close(toSecond[1]);
        sw::Log log;
        log.setEchoToStderr(false);
        std::string why;
        std::shared_ptr<sw::platform::DataFolderLock> own =
            sw::platform::lockDataFolder(dir_.string(), log, why);
        if (!own) {
            ::_exit(10);
        }
        auto second = openAsTheGame(log, own);
        char signal = 1;
        if (::write(toFirst[1], &signal, 1) != 1) {
            ::_exit(11);
        }
        for (int level = 1; level < kWins; level += 2) {
            second->setInt("levelStar_" + std::to_string(level), 3);
            second->setInt("levelScore_" + std::to_string(level), 100 + level);
            second->setInt("levelPassed", level + 1);
            second->flushPending();
        }
        // Plays on until the first copy has quit, then quits too.
        if (::write(toFirst[1], &signal, 1) != 1 || ::read(toSecond[0], &signal, 1) != 1) {
            ::_exit(12);
        }
        second.reset();
        ::_exit(0);
    }
    ::close(toFirst[1]);
    ::close(toSecond[0]);
    char signal = 0;
    ASSERT_EQ(::read(toFirst[0], &signal, 1), 1) << "the second copy took the folder";
    for (int level = 0; level < kWins; level += 2) {
        first->setInt("levelStar_" + std::to_string(level), 2);
        first->setInt("levelScore_" + std::to_string(level), 100 + level);
        first->setInt("levelPassed", level + 1);
        first->flushPending();
    }
    first->setString("userName", "Ana");
    first->flushPending();
    EXPECT_NE(first->problem().find("Only levels, stars and scores are saved now"),
              std::string::npos)
        << first->problem();
    ASSERT_EQ(::read(toFirst[0], &signal, 1), 1) << "the second copy has won its levels";
    first.reset();  // quits while the second copy holds the folder
    EXPECT_TRUE(loggedError("this run's progress is saved to"));
    ASSERT_EQ(::write(toSecond[1], &signal, 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::close(toFirst[0]);
    ::close(toSecond[1]);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    for (int level = 0; level < kWins; ++level) {
        SCOPED_TRACE(level);
        EXPECT_EQ(row("levelStar_" + std::to_string(level)), level % 2 == 0 ? "int:2" : "int:3");
        EXPECT_EQ(row("levelScore_" + std::to_string(level)), "int:" + std::to_string(100 + level));
    }
    EXPECT_EQ(row("levelPassed"), "int:" + std::to_string(kWins));
    EXPECT_EQ(row("userName"), std::nullopt) << "not progress: waited for the folder";
}

}  // namespace

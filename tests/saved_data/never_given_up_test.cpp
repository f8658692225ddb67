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

#include "engine/log.h"
#include "platform/sqlite_prefs.h"

namespace {

namespace fs = std::filesystem;

class KeptData : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("strokewise-kept-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        log_.setEchoToStderr(false);
        log_.setCapture(true);
    }
    void TearDown() override {
        fs::permissions(dir_, fs::perms::all, fs::perm_options::add);
        for (const auto& entry : fs::directory_iterator(dir_)) {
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
        for (int i = 0; i < rows; ++i) {
            prefs->setInt("levelScore_" + std::to_string(i), 100 + i % 20);
        }
        prefs->save();
        log_.clearCaptured();
    }

    std::string fileBytes() const {
        std::ifstream in(path(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    int asideCount() const {
        int count = 0;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            count += entry.path().filename().string().find(".corrupt-") != std::string::npos;
        }
        return count;
    }

    bool loggedError(const std::string& part) const {
        for (const auto& line : log_.captured()) {
            if (line.level == sw::LogLevel::Error && line.text.find(part) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    fs::path dir_;
    sw::Log log_;
};

// Runs `body` in a child process as an unprivileged user (root reads every file whatever its
// mode); answers the child's exit status.
int asPlayerWithoutRights(const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            ::_exit(90);
        }
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

struct OtherConnection {
    sqlite3* db = nullptr;
    OtherConnection(const std::string& path, const char* lock) {
        sqlite3_open(path.c_str(), &db);
        sqlite3_exec(db, lock, nullptr, nullptr, nullptr);
        if (std::string(lock) == "BEGIN EXCLUSIVE") {
            // An exclusive lock is taken on the first write.
            sqlite3_exec(db, "UPDATE prefs SET value = value", nullptr, nullptr, nullptr);
        }
    }
    ~OtherConnection() {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
};

TEST_F(KeptData, AFileHeldByAnotherProgramIsLeftAsItIsAndTheGameSaysSo) {
    writeProgress();
    const std::string before = fileBytes();
    {
        OtherConnection other(path(), "BEGIN EXCLUSIVE");
        auto prefs = sw::platform::openPrefsStore(dir_.string(), log_);
        EXPECT_FALSE(prefs->problem().empty());
        EXPECT_TRUE(loggedError("database is locked")) << "the real error is named";
        EXPECT_TRUE(loggedError("left as it is"));
        // Play goes on in memory; nothing fresh is written over the real progress.
        prefs->setInt("levelPassed", 1);
        prefs->save();
        EXPECT_EQ(prefs->getInt("levelPassed"), 1);
    }
    EXPECT_EQ(asideCount(), 0);
    EXPECT_EQ(fileBytes(), before);
    auto again = sw::platform::openPrefsStore(dir_.string(), log_);
    EXPECT_EQ(again->getInt("levelPassed"), 5);
}

TEST_F(KeptData, AFolderInThePlaceOfTheFileIsNotMoved) {
    fs::create_directories(dir_ / "prefs.sqlite3" / "inside");
    auto prefs = sw::platform::openPrefsStore(dir_.string(), log_);
    EXPECT_FALSE(prefs->problem().empty());
    EXPECT_TRUE(loggedError("not a regular file"));
    EXPECT_EQ(asideCount(), 0);
    EXPECT_TRUE(fs::is_directory(dir_ / "prefs.sqlite3" / "inside"));
}

// Files the player's own account may not read or write: kept, never moved aside.
TEST_F(KeptData, FilesThePlayerMayNotReadOrWriteAreKept) {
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
        const std::string before = fileBytes();
        fs::permissions(path(), c.mode);
        // The folder itself stays writable: only the file is out of reach.
        fs::permissions(dir_, fs::perms::all);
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
            if (c.readable && !prefs->hasPendingChanges()) {
                return 3;  // a write that could not happen must stay pending
            }
            return 0;
        });
        EXPECT_EQ(status, 0);
        EXPECT_EQ(asideCount(), 0);
        fs::permissions(path(), fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(fileBytes(), before);
    }
}

TEST_F(KeptData, AWriteLockHeldElsewhereNeitherStallsAFrameNorDropsTheWrite) {
    writeProgress();
    auto prefs = sw::platform::openPrefsStore(dir_.string(), log_, 0);
    {
        OtherConnection other(path(), "BEGIN IMMEDIATE");
        prefs->setInt("levelPassed", 6);
        const auto start = std::chrono::steady_clock::now();
        prefs->flushPending();
        const auto waited = std::chrono::steady_clock::now() - start;
        EXPECT_LT(waited, std::chrono::milliseconds(500)) << "a frame waited on the database";
        EXPECT_TRUE(prefs->hasPendingChanges());
        EXPECT_FALSE(prefs->problem().empty());
        EXPECT_TRUE(loggedError("database is locked"));
        EXPECT_FALSE(loggedError("not an error"));
        prefs->flushPending();
        prefs->flushPending();
        EXPECT_EQ(log_.captured().size(), 1u) << "one line for the fault, not one a frame";
    }
    prefs->flushPending();
    EXPECT_FALSE(prefs->hasPendingChanges());
    EXPECT_TRUE(prefs->problem().empty());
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
        ASSERT_TRUE(prefs->hasPendingChanges());
        other.reset();
    }
    auto again = sw::platform::openPrefsStore(dir_.string(), log_);
    EXPECT_EQ(again->getInt("levelPassed"), 7);
}

// Bytes flipped inside the pages: whatever SQLite can still open, the file the game goes on with
// passes a full integrity check, and a damaged one is moved aside, kept as it was.
TEST_F(KeptData, ADamagedDatabaseIsNeverLoadedAndWrittenTo) {
    std::mt19937 random(20261224);
    int movedAside = 0;
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        writeProgress(400);
        std::string bytes = fileBytes();
        ASSERT_GT(bytes.size(), 4096u * 3);
        // Page 1 holds the header and the schema; the table's pages follow.
        std::uniform_int_distribution<std::size_t> where(4096, bytes.size() - 1);
        for (int flip = 0; flip < 8; ++flip) {
            bytes[where(random)] ^= static_cast<char>(0x5a);
        }
        { std::ofstream(path(), std::ios::binary | std::ios::trunc) << bytes; }
        {
            auto prefs = sw::platform::openPrefsStore(dir_.string(), log_);
            prefs->setInt("levelPassed", 9);
            prefs->save();
        }
        movedAside += asideCount();
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path().c_str(), &db), SQLITE_OK);
        sqlite3_stmt* check = nullptr;
        sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr);
        ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
        EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
        sqlite3_finalize(check);
        sqlite3_close(db);
    }
    EXPECT_GT(movedAside, 0);
}

TEST_F(KeptData, OneGamePerDataFolder) {
    std::string error;
    auto first = sw::platform::lockDataFolder(dir_.string(), log_, error);
    ASSERT_NE(first, nullptr);
    auto second = sw::platform::lockDataFolder(dir_.string(), log_, error);
    EXPECT_EQ(second, nullptr);
    EXPECT_NE(error.find("already running"), std::string::npos);
    first.reset();
    EXPECT_NE(sw::platform::lockDataFolder(dir_.string(), log_, error), nullptr);
}

}  // namespace

// Saved data on disk: round trips, the end-of-frame write, and a file that is not our database.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include "engine/runtime.h"
#include "platform/sqlite_prefs.h"
#include "tests/saved_data/stored_row.h"

namespace {

namespace fs = std::filesystem;

class SavedData : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("strokewise-prefs-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Removing a path that does not exist is no error. The directory is not created again
        // here, so a test that plants a file has to create it first.
        fs::remove_all(dir_);
        log_.setEchoToStderr(false);
        log_.setCapture(true);
    }
    // Runs after the test body has returned, so the stores and runtimes local to it are already
    // destroyed when their files go.
    void TearDown() override { fs::remove_all(dir_); }

    // What another program reading the file sees now.
    std::optional<std::string> onDisk(const std::string& key) const {
        return saved_data_test::storedRow((dir_ / "prefs.sqlite3").string(), key);
    }

    fs::path dir_;
    // Passed to the stores the tests open. As a fixture member it outlives them, because they are
    // locals of the test bodies.
    sw::Log log_;
};

TEST_F(SavedData, ValuesOfEveryTypeSurviveAReopenAndDeletesToo) {
    {
        // This store lives in an inner scope, so it is destroyed before the second one opens and
        // the values read later must come from the file.
        auto prefs = sw::platform::openPrefsStore(dir_.string(), log_);
        prefs->setInt("levelScore_3", 95);
        prefs->setFloat("RateManager::gameTime", 12.5f);
        prefs->setString("tipStart", "1767225600");
        // The quotes, the semicolon and the non-ASCII letter must come back unchanged. They would
        // break a statement put together by pasting the value into SQL text.
        prefs->setString("userName", "Zoë's \"friend\"; DROP TABLE prefs;--");
        prefs->setInt("gone", 1);
        prefs->save();
        // The key was saved once already, so the delete has to remove a stored row and not just
        // cancel a pending write.
        prefs->deleteKey("gone");
        prefs->save();
    }
    auto prefs = sw::platform::openPrefsStore(dir_.string(), log_);
    EXPECT_EQ(prefs->getInt("levelScore_3", 0), 95);
    EXPECT_FLOAT_EQ(prefs->getFloat("RateManager::gameTime", 0), 12.5f);
    EXPECT_EQ(prefs->getString("tipStart", "0"), "1767225600");
    EXPECT_EQ(prefs->getString("userName"), "Zoë's \"friend\"; DROP TABLE prefs;--");
    EXPECT_FALSE(prefs->hasKey("gone"));
    EXPECT_EQ(prefs->getInt("levelStar_3", 0), 0);
    EXPECT_TRUE(log_.captured().empty());
}

// Writes one key from inside a frame.
class Scorer : public sw::ComponentOf<Scorer> {
  public:
    void update() override {
        // update runs again in later frames; the flag limits the write to the first.
        if (!written_) {
            runtime().prefs().setInt("levelPassed", 7);
            written_ = true;
        }
    }

  private:
    bool written_ = false;
};

TEST_F(SavedData, AWriteMadeInAFrameIsOnDiskWhenTheFrameEnds) {
    sw::Runtime runtime;
    runtime.setPrefs(sw::platform::openPrefsStore(dir_.string(), log_));
    runtime.createObject("scorer").addComponent<Scorer>();
    runtime.runFrame(1.0 / 60);
    // Read while the runtime is still alive, so the row cannot owe its presence to a destructor. A
    // missing row gives an empty optional, which simply compares unequal.
    EXPECT_EQ(onDisk("levelPassed"), "int:7");
}

TEST_F(SavedData, AProcessKilledRightAfterTheFrameStillHasTheWrite) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        sw::Runtime runtime;
        sw::Log quiet;
        quiet.setEchoToStderr(false);
        runtime.setPrefs(sw::platform::openPrefsStore(dir_.string(), quiet));
        runtime.createObject("scorer").addComponent<Scorer>();
        runtime.runFrame(1.0 / 60);
        // SIGKILL cannot be caught or handled, so what the parent finds was handed to the system
        // during runFrame.
        std::raise(SIGKILL);  // no quit, no destructors, no flush of our own
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // Proves that the child ended by a signal; a child that exited in the ordinary way would make
    // the check below meaningless.
    ASSERT_TRUE(WIFSIGNALED(status));
    auto prefs = sw::platform::openPrefsStore(dir_.string(), log_);
    EXPECT_EQ(prefs->getInt("levelPassed", 0), 7);
}

TEST_F(SavedData, AFileThatIsNotOurDatabaseIsMovedAsideAndTheGameStartsFresh) {
    fs::create_directories(dir_);
    const std::string garbage = "this is not a database, it is a shopping list\n";
    { std::ofstream(dir_ / "prefs.sqlite3") << garbage; }
    auto prefs = sw::platform::openPrefsStore(dir_.string(), log_);
    EXPECT_EQ(prefs->getInt("levelPassed", 0), 0);
    prefs->setInt("levelPassed", 2);
    prefs->save();

    int asideCount = 0;
    for (const auto& entry : fs::directory_iterator(dir_)) {
        const std::string name = entry.path().filename().string();
        // rfind with position 0 can match only at the start of the name, so this is a prefix test
        // and the ending of the name is left open.
        if (name.rfind("prefs.sqlite3.corrupt-", 0) == 0) {
            ++asideCount;
            std::ifstream in(entry.path());
            std::string kept((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
            EXPECT_EQ(kept, garbage) << "the old file is kept as it was";
        }
    }
    EXPECT_EQ(asideCount, 1);
    ASSERT_EQ(log_.captured().size(), 1u);
    EXPECT_EQ(log_.captured()[0].level, sw::LogLevel::Error);
    EXPECT_NE(log_.captured()[0].text.find("moved aside"), std::string::npos);
    EXPECT_EQ(onDisk("levelPassed"), "int:2");
    EXPECT_NE(prefs->problem().find("kept aside as prefs.sqlite3.corrupt-"), std::string::npos)
        << "the player is told where the old progress went";
    EXPECT_FALSE(prefs->problemLasts());
}

TEST_F(SavedData, ADatabaseWithAnotherTableShapeIsMovedAsideToo) {
    fs::create_directories(dir_);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir_ / "prefs.sqlite3").string().c_str(), &db), SQLITE_OK);
    // A valid database with a table of the right name, but without the key, type and value columns
    // that storedRow selects.
    sqlite3_exec(db, "CREATE TABLE prefs (name TEXT)", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    auto prefs = sw::platform::openPrefsStore(dir_.string(), log_);
    prefs->setInt("sound", 1);
    prefs->save();
    EXPECT_EQ(onDisk("sound"), "int:1");
    ASSERT_EQ(log_.captured().size(), 1u);
    EXPECT_NE(log_.captured()[0].text.find("moved aside"), std::string::npos);
}

}  // namespace

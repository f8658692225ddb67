// The saved-data rules every storage obeys: memory, the desktop's SQLite file and the browser's
// item (here on a stand-in for localStorage). Each back end opens stores on one shared storage,
// as two copies of the game on one folder or two tabs of one site, and can leave a row in it as
// another writer would.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "core/game_data.h"
#include "engine/runtime.h"
#include "platform/sqlite_prefs.h"
#include "platform/web/storage_prefs.h"

namespace {

namespace fs = std::filesystem;
using Stored = sw::PrefsStore::Stored;

// Runs one set of saved-data rules against three kinds of storage, then adds cases that need the
// raw text of the browser's item. A back end's open() makes a new store on its storage, and its
// leave() changes that storage without going through any store. The StoreRules tests write, save
// and open a further store, so the final values they compare have come back from storage. The
// storage belongs to the back end, which the fixture holds, so it outlasts the stores a test opens
// and drops.
struct MemoryBackEnd {
    std::shared_ptr<sw::MemoryPrefsStore::Storage> storage =
        std::make_shared<sw::MemoryPrefsStore::Storage>();

    std::unique_ptr<sw::PrefsStore> open(sw::Log&) {
        return std::make_unique<sw::MemoryPrefsStore>(storage);
    }
    // Replaces whatever the key held, of any kind.
    void leave(const std::string& key, const Stored& value) { (*storage)[key] = value; }
};

struct SqliteBackEnd {
    // The process id and test name keep test processes running side by side out of each other's
    // folder. current_test_info() is null outside a test, so this can be built only while one
    // runs, as the fixture does.
    fs::path dir = fs::temp_directory_path() /
                   ("strokewise-rules-" + std::to_string(::getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an interrupted run with the same process id may have left, so a test starts with
    // no rows.
    SqliteBackEnd() { fs::remove_all(dir); }
    // The fixture's members are destroyed after the test body's locals, so the stores a test
    // opened are closed before their folder goes.
    ~SqliteBackEnd() { fs::remove_all(dir); }

    std::unique_ptr<sw::PrefsStore> open(sw::Log& log) {
        return sw::platform::openPrefsStore(dir.string(), log, 0);
    }
    void leave(const std::string& key, const Stored& value) {
        // A test may leave a row before any store has been opened, and SQLite creates a missing
        // file but not a missing folder.
        fs::create_directories(dir);
        sqlite3* db = nullptr;
        // A failed assertion returns from this function only; the calling test goes on.
        ASSERT_EQ(sqlite3_open((dir / "prefs.sqlite3").c_str(), &db), SQLITE_OK);
        // Creates the table only when no store has done so. The value column has no declared type,
        // so SQLite keeps each value in the kind it was bound with: 30.0 stays a real, where a
        // numeric column would turn it into the integer 30.
        sqlite3_exec(db,
                     "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, type TEXT "
                     "NOT NULL, value NOT NULL)",
                     nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        // The key is the primary key, so a second leave() for it replaces the row, type included.
        sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO prefs VALUES (?, ?, ?)", -1, &insert,
                           nullptr);
        // SQLITE_TRANSIENT makes SQLite copy the text at once; the literals below live as long as
        // the program and need no copy.
        sqlite3_bind_text(insert, 1, key.c_str(), -1, SQLITE_TRANSIENT);
        if (const int* whole = std::get_if<int>(&value)) {
            sqlite3_bind_text(insert, 2, "int", -1, SQLITE_STATIC);
            sqlite3_bind_int(insert, 3, *whole);
        } else if (const float* real = std::get_if<float>(&value)) {
            sqlite3_bind_text(insert, 2, "float", -1, SQLITE_STATIC);
            sqlite3_bind_double(insert, 3, *real);
        } else {
            sqlite3_bind_text(insert, 2, "string", -1, SQLITE_STATIC);
            sqlite3_bind_text(insert, 3, std::get<std::string>(value).c_str(), -1,
                              SQLITE_TRANSIENT);
        }
        // Not an ASSERT, which would return before the statement and the connection are released.
        EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE);
        // Must come before the close, which SQLite refuses while a statement is still open.
        sqlite3_finalize(insert);
        sqlite3_close(db);
    }
};

// localStorage of one origin, as every tab of it sees it.
class StandInStorage final : public sw::platform::web::WebStorage {
  public:
    std::optional<std::string> read(const std::string& name) override {
        auto found = items.find(name);
        return found != items.end() ? std::optional(found->second) : std::nullopt;
    }
    bool write(const std::string& name, const std::string& text) override {
        // A refused write leaves the former text in place, and reading goes on working.
        if (full) {
            return false;
        }
        items[name] = text;
        return true;
    }
    // Open to the tests, which plant and inspect items here directly, past the `full` check.
    std::map<std::string, std::string> items;
    bool full = false;
};

struct BrowserBackEnd {
    std::shared_ptr<StandInStorage> storage = std::make_shared<StandInStorage>();

    std::unique_ptr<sw::PrefsStore> open(sw::Log& log) {
        return sw::platform::web::openStoragePrefs(log, storage);
    }
    void leave(const std::string& key, const Stored& value) {
        // Starts from an empty item when there is none. Text that is not JSON makes parse throw,
        // so leave() needs a readable item.
        nlohmann::json all = nlohmann::json::parse(
            storage->read(sw::platform::web::kPrefsItem).value_or(R"({"i":{},"f":{},"s":{}})"));
        // The key may sit in another group from an earlier write. Erasing it from all three keeps
        // it in one group only, so its kind is not in doubt.
        for (const char* kind : {"i", "f", "s"}) {
            all[kind].erase(key);
        }
        if (const int* whole = std::get_if<int>(&value)) {
            all["i"][key] = *whole;
        } else if (const float* real = std::get_if<float>(&value)) {
            all["f"][key] = *real;
        } else {
            all["s"][key] = std::get<std::string>(value);
        }
        storage->items[sw::platform::web::kPrefsItem] = all.dump();
    }
};

// Holds one back end per test, new each time, with the log captured so that tests can count what
// the stores report.
template <typename BackEnd>
class StoreRules : public ::testing::Test {
  protected:
    StoreRules() {
        runtime_.log().setEchoToStderr(false);
        runtime_.log().setCapture(true);
    }

    // A store as the game opens it: progress keys rise only.
    std::unique_ptr<sw::PrefsStore> openAsTheGame() {
        auto prefs = backEnd_.open(runtime_.log());
        // Set before the caller gets the store, so no test can save without the rule.
        prefs->setRisingKeys(&GameData::progressCeiling);
        return prefs;
    }

    // Counts lines, not occurrences: a line that holds the text twice adds one.
    int logged(const std::string& part) {
        int count = 0;
        for (const auto& line : runtime_.log().captured()) {
            count += line.text.find(part) != std::string::npos;
        }
        return count;
    }

    // Declared before the back end, so it is built first and destroyed last.
    sw::Runtime runtime_;  // the store's own log lines go to the current one
    BackEnd backEnd_;
};

using BackEnds = ::testing::Types<MemoryBackEnd, SqliteBackEnd, BrowserBackEnd>;
class BackEndNames {
  public:
    // Any type but the first two is called "Browser", so a further back end needs a branch of its
    // own here.
    template <typename T>
    static std::string GetName(int) {
        return std::is_same_v<T, MemoryBackEnd>   ? "Memory"
               : std::is_same_v<T, SqliteBackEnd> ? "Sqlite"
                                                  : "Browser";
    }
};
TYPED_TEST_SUITE(StoreRules, BackEnds, BackEndNames);

// The inner block destroys the first store before the second opens, so the values checked at the
// end can come only from storage.
TYPED_TEST(StoreRules, EveryKindOfValueAndADeleteReachStorage) {
    {
        auto prefs = this->openAsTheGame();
        prefs->setInt("levelScore_3", 95);
        prefs->setFloat("RateManager::gameTime", 12.5f);
        prefs->setString("userName", "Zoë \"Ana\"");
        prefs->setInt("gone", 1);
        // Saved before the delete, so the second save has to remove a stored value and not merely
        // drop a pending one.
        prefs->save();
        prefs->deleteKey("gone");
        prefs->save();
        EXPECT_FALSE(prefs->hasPendingChanges());
    }
    auto prefs = this->openAsTheGame();
    EXPECT_EQ(prefs->getInt("levelScore_3"), 95);
    EXPECT_FLOAT_EQ(prefs->getFloat("RateManager::gameTime"), 12.5f);
    EXPECT_EQ(prefs->getString("userName"), "Zoë \"Ana\"");
    EXPECT_FALSE(prefs->hasKey("gone"));
}

// Another writer (another tab or copy, an older build) left a value; this run writes its own.
TYPED_TEST(StoreRules, ProgressKeepsTheHigherOfStoredAndWritten) {
    // `left` is what the other writer stored, `written` is what this run sets, and `after` is what
    // a newly opened store must read.
    struct Case {
        const char* key;
        Stored left;
        int written;
        int after;
    };
    // A stored value wins only when it is the higher one and within its key's limit: 118 stays
    // over 108, 60 gives way to 61, and 100000 is out of range for levelPassed, so 6 replaces it.
    // A real counts by its value, 150.0 as 150. The exact key matters too: levelScore_259 rises,
    // while levelScore_03 and levelScore_260 are ordinary keys.
    const Case cases[] = {
        {"levelPassed", 2, 1, 2},
        {"levelScore_3", 118, 108, 118},
        {"levelStar_3", 3, 1, 3},
        {"levelScore_259", 60, 61, 61},
        {"levelPassed", 150.0f, 6, 150},
        {"levelPassed", 150.0f, 200, 200},
        // Beyond anything the game writes: not progress, and mended.
        {"levelStar_1", 7, 3, 3},
        {"levelPassed", 100000, 6, 6},
        // Not progress at all: the last write stands.
        {"tipRemain", 50, 2, 2},
        {"levelScore_03", 118, 5, 5},
        {"levelScore_260", 118, 5, 5},
        {"levelStar_2", std::string("many"), 2, 2},
    };
    for (const Case& c : cases) {
        // The brackets make the first sum a std::string; without them two C strings would be
        // added, which does not compile.
        SCOPED_TRACE(c.key + (" <- " + std::to_string(c.written)));
        auto prefs = this->openAsTheGame();
        // Left after the store was opened, so the save must compare with what storage holds now
        // and not with what it held at opening. Storage carries over from case to case, and
        // leave() overwrites the earlier result for a repeated key.
        this->backEnd_.leave(c.key, c.left);
        prefs->setInt(c.key, c.written);
        prefs->save();
        EXPECT_FALSE(prefs->hasPendingChanges());
        prefs.reset();
        EXPECT_EQ(this->openAsTheGame()->getInt(c.key), c.after);
    }
}

// Two copies opened on the same storage, each from what it held then: the wins of both stay,
// whichever writes last; a setting is the last writer's.
TYPED_TEST(StoreRules, TwoCopiesOnOneStorageKeepEachOthersWins) {
    // Both open before either saves, so neither starts with the other's values.
    auto first = this->openAsTheGame();
    auto second = this->openAsTheGame();
    first->setInt("levelPassed", 5);
    first->setInt("levelStar_4", 3);
    first->setInt("levelScore_4", 120);
    first->setString("userName", "Ana");
    first->save();
    second->setInt("levelPassed", 3);
    second->setInt("levelStar_2", 2);
    second->setInt("levelStar_4", 1);
    second->setInt("levelScore_4", 90);
    second->setString("userName", "Bo");
    second->save();
    // This copy has not seen the 2 that the other one saved; its 1 must give way to it during the
    // save.
    first->setInt("levelStar_2", 1);
    // Must write only what changed since this copy's last save. Writing all it knows would put
    // "Ana" back over "Bo".
    first->save();
    first.reset();
    second.reset();

    auto after = this->openAsTheGame();
    EXPECT_EQ(after->getInt("levelPassed"), 5);
    EXPECT_EQ(after->getInt("levelStar_4"), 3);
    EXPECT_EQ(after->getInt("levelScore_4"), 120);
    EXPECT_EQ(after->getInt("levelStar_2"), 2);
    EXPECT_EQ(after->getString("userName"), "Bo");
}

// A whole-valued real where a whole number belongs (and the reverse) is read by its value and
// written back in its own kind once; anything else is left as it is stored.
TYPED_TEST(StoreRules, NumbersAreReadByTheirValueAndMendedOnce) {
    // Left before any store opens, so the odd kinds are met on reading and not while saving.
    this->backEnd_.leave("levelPassed", 30.0f);
    this->backEnd_.leave("tipRemain", 1.0f);
    this->backEnd_.leave("RateManager::gameTime", 42);
    this->backEnd_.leave("levelStar_5", 2.5f);
    this->backEnd_.leave("sound", std::string("1"));
    {
        auto prefs = this->openAsTheGame();
        EXPECT_EQ(prefs->getInt("levelPassed"), 30);
        EXPECT_EQ(prefs->getInt("tipRemain", 3), 1);
        EXPECT_FLOAT_EQ(prefs->getFloat("RateManager::gameTime"), 42.0f);
        EXPECT_EQ(prefs->getInt("levelStar_5"), 0) << "not a whole number";
        // The default equals the number in the text, so this value alone does not tell them apart;
        // the log line checked below does.
        EXPECT_EQ(prefs->getInt("sound", 1), 1) << "a text: the default";
        // One line each for levelPassed, tipRemain and gameTime; the 2.5 and the text have
        // messages of their own.
        EXPECT_EQ(this->logged("read by its value"), 3);
        EXPECT_EQ(this->logged("\"levelStar_5\" is stored as a float (2.5), not a whole number"),
                  1);
        EXPECT_EQ(this->logged("\"sound\" is stored as a text"), 1);
        // Nothing was set here: reading alone queued the corrected values, and the save below is
        // what stores them.
        EXPECT_TRUE(prefs->hasPendingChanges()) << "the mended rows";
        EXPECT_EQ(prefs->getInt("levelPassed"), 30);
        EXPECT_EQ(this->logged("read by its value"), 3) << "said once";
        prefs->save();
        EXPECT_FALSE(prefs->hasPendingChanges());
    }
    // The first store's lines would otherwise count towards the zero expected below.
    this->runtime_.log().clearCaptured();
    auto prefs = this->openAsTheGame();
    EXPECT_EQ(prefs->getInt("levelPassed"), 30);
    EXPECT_EQ(prefs->getInt("tipRemain", 3), 1);
    EXPECT_FLOAT_EQ(prefs->getFloat("RateManager::gameTime"), 42.0f);
    EXPECT_EQ(this->logged("read by its value"), 0) << "mended in storage";
    EXPECT_EQ(prefs->getString("sound"), "1") << "left as it was";
    // Spent hints are saved again, and a lower level count leaves the mended one.
    prefs->setInt("tipRemain", 0);
    prefs->setInt("levelPassed", 29);
    prefs->save();
    prefs.reset();
    prefs = this->openAsTheGame();
    EXPECT_EQ(prefs->getInt("tipRemain", 3), 0);
    EXPECT_EQ(prefs->getInt("levelPassed"), 30);
}

class BrowserStore : public ::testing::Test {
  protected:
    BrowserStore() {
        runtime_.log().setEchoToStderr(false);
        runtime_.log().setCapture(true);
    }
    std::unique_ptr<sw::PrefsStore> open() {
        auto prefs = sw::platform::web::openStoragePrefs(runtime_.log(), storage_);
        prefs->setRisingKeys(&GameData::progressCeiling);
        return prefs;
    }
    // Creates an empty item if there is none, so even a read through this adds to the item count
    // the tests check.
    std::string& item() { return storage_->items[sw::platform::web::kPrefsItem]; }

    sw::Runtime runtime_;
    std::shared_ptr<StandInStorage> storage_ = std::make_shared<StandInStorage>();
};

// A real number among the whole ones is a number still, not a damaged item.
TEST_F(BrowserStore, ARealAmongTheWholeNumbersIsReadByItsValue) {
    // The decimal point makes the parser keep 30.0 as a real, although it stands in the group of
    // whole numbers.
    item() = R"({"i":{"levelPassed":30.0,"tipRemain":1.0},"f":{},"s":{"userName":"Ana"}})";
    auto prefs = open();
    EXPECT_EQ(prefs->getInt("levelPassed"), 30);
    EXPECT_EQ(prefs->getInt("tipRemain", 3), 1);
    EXPECT_EQ(prefs->getString("userName"), "Ana");
    EXPECT_TRUE(prefs->problem().empty()) << prefs->problem();
    prefs->save();
    // Compared as text because 30 and 30.0 are equal as numbers; only the dump shows which kind
    // was written.
    EXPECT_EQ(nlohmann::json::parse(item())["i"]["levelPassed"].dump(), "30");
    EXPECT_EQ(storage_->items.size(), 1U) << "nothing set aside";
}

TEST_F(BrowserStore, ADamagedItemIsSetAsideAndARefusedWriteIsKeptPending) {
    item() = "{not json";
    auto prefs = open();
    ASSERT_EQ(storage_->items.size(), 2U);
    // Names in the map are unique, so of two items at least one is not the main item and gets
    // checked.
    for (const auto& [name, text] : storage_->items) {
        if (name != sw::platform::web::kPrefsItem) {
            // A search from the end that may start no later than 0 can match only at the front, so
            // this tests for a prefix.
            EXPECT_EQ(name.rfind("strokewise.prefs.corrupt-", 0), 0U) << name;
            EXPECT_EQ(text, "{not json");
        }
    }
    EXPECT_NE(prefs->problem().find("kept aside"), std::string::npos) << prefs->problem();

    storage_->full = true;
    prefs->setInt("levelPassed", 4);
    prefs->save();
    EXPECT_TRUE(prefs->hasPendingChanges());
    EXPECT_NE(prefs->problem().find("storage is full or blocked"), std::string::npos);
    storage_->full = false;
    // No value is set again: the 4 must have stayed pending through the refused save.
    prefs->save();
    EXPECT_FALSE(prefs->hasPendingChanges());
    EXPECT_TRUE(prefs->problem().empty());
    // A second store reads this while the first is still open, so the 4 comes from the shared
    // item.
    EXPECT_EQ(open()->getInt("levelPassed"), 4);
}

}  // namespace

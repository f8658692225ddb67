// Reminders: what the manager cancels and schedules at each start, in release and development
// builds, and the desktop service behind it (user timers, or a kept schedule).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/files.h"
#include "engine/notifications.h"
#include "engine/runtime.h"
#include "platform/desktop_notifications.h"
#include "reminders/notifications_manager.h"

namespace {

using nlohmann::json;

// Writes every call into a journal and keeps what is pending, as a device would.
class FakeNotifications final : public sw::LocalNotifications {
  public:
    explicit FakeNotifications(sw::Runtime& runtime) : runtime_(runtime) {}
    void initialize(bool handle, int firstId, bool incremental) override {
        // Flags turn into 0 or 1 in the journal, so "initialize 0 0 0" stands for false, 0, false.
        calls.push_back("initialize " + std::to_string(handle) + " " + std::to_string(firstId) +
                        " " + std::to_string(incremental));
    }
    void cancelNotification(int id) override {
        calls.push_back("cancel " + std::to_string(id));
        // Erasing an id that is not pending does nothing, but the call is still in the journal.
        // That lets the tests see the cancels of a first start.
        pending_.erase(id);
    }
    void scheduleNotification(int delay, const std::string& title, const std::string& text, int id,
                              const std::optional<std::string>& userData,
                              const std::optional<std::string>& profile, int badge,
                              const std::vector<std::string>& buttons) override {
        // The extras are only mentioned when some were passed, so an expected line without the
        // words also proves that none were.
        calls.push_back("schedule " + std::to_string(id) + " after " + std::to_string(delay) +
                        " \"" + title + "\" \"" + text + "\" badge " + std::to_string(badge) +
                        (userData || profile || !buttons.empty() ? " with extras" : ""));
        // The delay becomes a fixed moment on the runtime's clock. Scheduling an id again replaces
        // its entry, so there is at most one per id.
        pending_[id] = {id, title, text, runtime_.time().wallClock() + delay};
    }
    std::vector<sw::PendingNotification> pending() const override {
        std::vector<sw::PendingNotification> out;
        // The map is ordered by id, and so is the result; tests rely on this when they compare
        // entries by position.
        for (const auto& [id, notification] : pending_) {
            out.push_back(notification);
        }
        return out;
    }
    std::vector<std::string> calls;

  private:
    sw::Runtime& runtime_;
    std::map<int, sw::PendingNotification> pending_;
};

// Names, titles and texts are numbered from 1 to match the ids the manager hands out:
// reminders({24, 72}) gives T1 for 24 hours and T2 for 72.
json reminders(const std::vector<int>& hours) {
    json list = json::array();
    for (std::size_t i = 0; i < hours.size(); ++i) {
        list.push_back({{"Name", "r" + std::to_string(i + 1)},
                        {"Title", "T" + std::to_string(i + 1)},
                        {"Text", "X" + std::to_string(i + 1)},
                        {"Hours", hours[i]}});
    }
    return list;
}

struct ReminderRun {
    explicit ReminderRun(bool development = false) {
        runtime.log().setEchoToStderr(false);
        runtime.log().setCapture(true);
        runtime.setDevelopmentBuild(development);
        // A fixed clock keeps the expected times independent of the machine's own.
        runtime.time().startWallClockAt(1777820402);
        auto fake = std::make_unique<FakeNotifications>(runtime);
        // Taken before the runtime becomes the owner. The device outlives each manager, so what
        // one start leaves pending is still there at the next.
        device = fake.get();
        runtime.provideService<sw::LocalNotifications>(std::move(fake));
    }
    // One start of the manager's object with this list.
    void start(const json& list) {
        runtime.settings().setJson("NotificationsManager.ReminderNotifications", list.dump());
        sw::GameObject& object = runtime.createObject("NotificationsManager");
        // Settings are read by hand before the frame, because the manager cancels and schedules
        // when it starts on that frame.
        object.addComponent<NotificationsManager>().readSettings(runtime.settings(), runtime.log());
        runtime.runFrame(1.0 / 60);
        // Removed so that another call to start() begins with a new manager, as a new launch of
        // the game would.
        runtime.destroy(object);
    }
    sw::Runtime runtime;
    FakeNotifications* device = nullptr;
};

TEST(Reminders, EachStartCancelsThenSchedulesEveryReminderFromNow) {
    const struct {
        bool development;
        // A release build turns hours into seconds, so 24 becomes 86400. A development build takes
        // five seconds for each hour, so 24, 72 and 168 become 120, 360 and 840.
        const char* delays[3];
    } builds[] = {{false, {"86400", "259200", "604800"}}, {true, {"120", "360", "840"}}};
    for (const auto& build : builds) {
        SCOPED_TRACE(build.development ? "development" : "release");
        ReminderRun run(build.development);
        run.start(reminders({24, 72, 168}));
        // The whole order is compared: every cancel comes before the first schedule, and ids
        // follow the position in the list, starting at 1.
        EXPECT_EQ(
            run.device->calls,
            (std::vector<std::string>{
                "initialize 0 0 0", "cancel 1", "cancel 2", "cancel 3",
                std::string("schedule 1 after ") + build.delays[0] + " \"T1\" \"X1\" badge -1",
                std::string("schedule 2 after ") + build.delays[1] + " \"T2\" \"X2\" badge -1",
                std::string("schedule 3 after ") + build.delays[2] + " \"T3\" \"X3\" badge -1"}));
    }
}

TEST(Reminders, AnEmptyListOnlyInitialises) {
    ReminderRun run;
    run.start(json::array());
    // Cancels are made per entry of the list, so with no entries nothing is cancelled either.
    EXPECT_EQ(run.device->calls, std::vector<std::string>{"initialize 0 0 0"});
}

TEST(Reminders, ZeroHoursIsScheduledAtOnceAndHoursTooFarAreLogged) {
    ReminderRun run;
    // 600000 hours are 2160000000 seconds, more than the int delay can hold (2147483647). The
    // reminder is left out instead of being scheduled with a wrapped number, though its id is
    // still cancelled.
    run.start(reminders({0, 600000}));
    EXPECT_EQ(run.device->calls,
              (std::vector<std::string>{"initialize 0 0 0", "cancel 1", "cancel 2",
                                        "schedule 1 after 0 \"T1\" \"X1\" "
                                        "badge -1"}));
    EXPECT_TRUE(run.runtime.log().contains(
        "NotificationsManager: reminder 2 (600000 hours) is too far away; not armed"));
}

TEST(Reminders, ABadEntryIsLoggedAndKeepsTheIdsOfTheOthers) {
    ReminderRun run;
    json list = reminders({24, 72});
    // The title is a number where text is expected. The bad entry still takes id 1, and that id is
    // still cancelled, so T1 keeps id 2 and T2 keeps id 3. Numbering only the good entries would
    // shift the ids.
    list.insert(list.begin(), json{{"Title", 5}, {"Hours", 1}});
    run.start(list);
    EXPECT_EQ(run.device->calls,
              (std::vector<std::string>{"initialize 0 0 0", "cancel 1", "cancel 2", "cancel 3",
                                        "schedule 2 after 86400 \"T1\" \"X1\" badge -1",
                                        "schedule 3 after 259200 \"T2\" \"X2\" badge -1"}));
}

TEST(Reminders, TwoStartsAnHourApartLeaveEachPendingOnceFromTheSecond) {
    ReminderRun run;
    run.start(reminders({24, 72}));
    // After an hour the entries of the first start would be due in 23 and 71 hours. The full 24
    // and 72 expected below show that the second start replaced them.
    run.runtime.time().moveWallClock(3600);
    run.start(reminders({24, 72}));
    const long long now = run.runtime.time().wallClock();
    const auto pending = run.device->pending();
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[0].fireAt, now + 24 * 3600);
    EXPECT_EQ(pending[1].fireAt, now + 72 * 3600);
}

TEST(Reminders, AShrunkListLeavesTheIdsBeyondItAlone) {
    ReminderRun run;
    run.start(reminders({1, 2, 3, 4}));
    // Empties the journal only; the four reminders stay pending on the device.
    run.device->calls.clear();
    run.start(reminders({24, 72}));
    EXPECT_EQ(run.device->calls,
              (std::vector<std::string>{"initialize 0 0 0", "cancel 1", "cancel 2",
                                        "schedule 1 after 86400 \"T1\" \"X1\" badge -1",
                                        "schedule 2 after 259200 \"T2\" \"X2\" badge -1"}));
    std::vector<int> ids;
    for (const auto& notification : run.device->pending()) {
        ids.push_back(notification.id);
    }
    // The manager cancels just the ids its present list covers. Ids 3 and 4 therefore stay pending
    // with the times they got from the longer list.
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, 4}));
}

// --- the desktop service

std::string tempDir(const std::string& label) {
    // The process id keeps test programs that run side by side out of each other's folder.
    const auto dir = std::filesystem::temp_directory_path() /
                     ("strokewise-reminders-" + label + "-" + std::to_string(::getpid()));
    // Clears what an earlier process with the same id may have left, since an old schedule file
    // would be read as saved state. A missing folder is no error here.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

// The folder belongs to the run, not to the service, so calling open() again after the first
// service has gone plays the part of a restart.
struct DesktopRun {
    explicit DesktopRun(const std::string& label) : dir(tempDir(label)) {
        runtime.log().setEchoToStderr(false);
        runtime.log().setCapture(true);
        runtime.time().startWallClockAt(1777820402);
    }
    std::unique_ptr<sw::LocalNotifications> open(bool serviceManager) {
        // The last argument stands in for running a program: it notes the argument list and
        // reports success with 0, so no timer is really set on the machine.
        return sw::platform::createDesktopNotifications(
            runtime, dir, serviceManager, [this](const std::vector<std::string>& argv) {
                commands.push_back(argv);
                return 0;
            });
    }
    json saved() const {
        auto text = sw::Files::readAll(dir + "/notifications.json");
        // A missing file gives a null value and an unreadable one a discarded value. Neither
        // throws, so a caller's check for an object fails cleanly.
        return text ? json::parse(*text, nullptr, false) : json();
    }
    sw::Runtime runtime;
    std::string dir;
    std::vector<std::vector<std::string>> commands;  // read once the service is gone
};

TEST(DesktopReminders, WithAUserServiceManagerEachReminderIsAOneShotTimer) {
    DesktopRun run("timers");
    // Quotes, a command substitution, backticks and a semicolon would all be acted on by a shell.
    // Handed over as one argument, they have to arrive as plain characters.
    const std::string title = R"(Say "hi" $(rm -rf ~) `id`; echo)";
    const std::string text = "it's 100% $HOME & more";
    {
        auto service = run.open(true);
        service->initialize(false, 0, false);
        service->cancelNotification(1);
        service->scheduleNotification(86400, title, text, 1, std::nullopt, std::nullopt, -1, {});
        service->scheduleNotification(0, "Now", "", 2, std::nullopt, std::nullopt, -1, {});
    }  // the commands run in order before the service goes
    // Only the timer is stopped, hence the suffix; the unit name given when arming has none.
    const auto stop = [](int id) {
        return std::vector<std::string>{"systemctl", "--user", "stop",
                                        "strokewise-reminder-" + std::to_string(id) + ".timer"};
    };
    // The "--" ends the options, so a title that begins with a dash is still taken as text. Title
    // and text follow as separate arguments, even when the text is empty.
    const auto arm = [](int id, const std::string& delay, const std::string& t,
                        const std::string& x) {
        return std::vector<std::string>{"systemd-run",
                                        "--user",
                                        "--quiet",
                                        "--collect",
                                        "--unit=strokewise-reminder-" + std::to_string(id),
                                        "--on-active=" + delay,
                                        "--timer-property=AccuracySec=1s",
                                        "notify-send",
                                        "--app-name=Strokewise",
                                        "--",
                                        t,
                                        x};
    };
    // Id 1 is stopped twice, once by the cancel and once by the schedule itself, which frees the
    // unit name before it is used again. The delay of 0 for id 2 is raised to one second.
    EXPECT_EQ(run.commands, (std::vector<std::vector<std::string>>{
                                stop(1), stop(1), arm(1, "86400s", title, text), stop(2),
                                arm(2, "1s", "Now", "")}))
        << "the title and text reach notify-send as two arguments, unchanged";
    // This message belongs to runs without user timers, so it must not appear here.
    EXPECT_FALSE(run.runtime.log().contains(
        "Reminders: user timers are off in this run, so none will be shown; the schedule is "
        "kept in " +
        run.dir + "/notifications.json"));
}

TEST(DesktopReminders, WithoutOneTheScheduleIsKeptAndTheLogSaysSoOnce) {
    DesktopRun run("kept");
    auto service = run.open(false);
    service->initialize(false, 0, false);
    // A second call, to show that the message is not repeated.
    service->initialize(false, 0, false);
    service->scheduleNotification(3600, "T", "X", 1, std::nullopt, std::nullopt, -1, {});
    service->scheduleNotification(7200, "T2", "X2", 2, std::nullopt, std::nullopt, -1, {});
    service->cancelNotification(1);
    EXPECT_EQ(run.runtime.log().count(
                  "Reminders: user timers are off in this run, so none will be shown; the "
                  "schedule is kept in " +
                  run.dir + "/notifications.json"),
              1);
    // Read while the service is still open, so the file has to be brought up to date with each
    // change and not only at the end. The cancelled id 1 is already gone from it.
    const json saved = run.saved();
    ASSERT_TRUE(saved.is_object());
    EXPECT_EQ(saved["serviceManager"], false);
    ASSERT_EQ(saved["pending"].size(), 1u);
    EXPECT_EQ(saved["pending"][0]["id"], 2);
    EXPECT_EQ(saved["pending"][0]["title"], "T2");
    // The moment is stored, not the delay: the start of the clock plus 7200 seconds. That is what
    // lets a later run tell which reminders have passed.
    EXPECT_EQ(saved["pending"][0]["fireAtEpoch"], 1777820402 + 7200);
    EXPECT_EQ(saved["pending"][0]["fireAt"], sw::formatLocalTime(1777820402 + 7200));

    // The dump is made from the service itself and has to agree with the file.
    const json dump = json::parse(sw::platform::pendingNotificationsJson(*service));
    ASSERT_EQ(dump["pending"].size(), 1u);
    EXPECT_EQ(dump["pending"][0]["id"], 2);
    // The command list may only be read after the service has gone, so it is closed first.
    service.reset();
    EXPECT_TRUE(run.commands.empty()) << "no service manager, no commands";
}

TEST(DesktopReminders, ThePendingScheduleSurvivesARestartAndPassedOnesDrop) {
    DesktopRun run("restart");
    {
        auto service = run.open(false);
        // Ids 1 to 4 are due after one to four hours. The inner block closes this service before
        // the next one opens the same file.
        for (int id = 1; id <= 4; ++id) {
            service->scheduleNotification(id * 3600, "T", "X", id, std::nullopt, std::nullopt, -1,
                                          {});
        }
    }
    // After two and a half hours ids 1 and 2 have passed and are dropped on loading, while 3 and 4
    // are still ahead.
    run.runtime.time().moveWallClock(2.5 * 3600);
    auto service = run.open(false);
    std::vector<int> ids;
    for (const auto& notification : service->pending()) {
        ids.push_back(notification.id);
    }
    EXPECT_EQ(ids, (std::vector<int>{3, 4}));
}

TEST(DesktopReminders, TheManagerOverTheDesktopServiceKeepsOneOfEachFromTheLatestStart) {
    DesktopRun run("manager");
    // The runtime keeps this one service for both starts, so the second start works on the
    // schedule left by the first.
    run.runtime.provideService<sw::LocalNotifications>(run.open(false));
    const auto start = [&run](const json& list) {
        run.runtime.settings().setJson("NotificationsManager.ReminderNotifications", list.dump());
        sw::GameObject& object = run.runtime.createObject("NotificationsManager");
        object.addComponent<NotificationsManager>().readSettings(run.runtime.settings(),
                                                                 run.runtime.log());
        run.runtime.runFrame(1.0 / 60);
        run.runtime.destroy(object);
    };
    start(reminders({24, 72, 168, 336}));
    run.runtime.time().moveWallClock(3600);
    start(reminders({24, 72}));
    const long long now = run.runtime.time().wallClock();
    const json saved = run.saved();
    ASSERT_EQ(saved["pending"].size(), 4u);
    const long long first = now - 3600;  // the earlier start
    // Ids 1 and 2 count from the second start. Ids 3 and 4 are outside the shorter list and keep
    // their old times, so id 3 is due 167 hours from now, not 168.
    const long long expected[] = {now + 24 * 3600, now + 72 * 3600, first + 168 * 3600,
                                  first + 336 * 3600};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE("id " + std::to_string(i + 1));
        EXPECT_EQ(saved["pending"][i]["id"], i + 1);
        EXPECT_EQ(saved["pending"][i]["fireAtEpoch"], expected[i]);
    }
}

TEST(DesktopReminders, AScheduleFileThatIsNoScheduleStartsAfresh) {
    DesktopRun run("bad");
    // Written before the service is opened, because the schedule is read at that point.
    sw::Files::writeAll(run.dir + "/notifications.json", "{ not json");
    auto service = run.open(false);
    EXPECT_TRUE(service->pending().empty());
    EXPECT_TRUE(run.runtime.log().contains("Reminders: " + run.dir +
                                           "/notifications.json is not a schedule; starting "
                                           "afresh"));
}

TEST(DesktopReminders, AScheduleThatIsNoRegularFileIsNotWaitedOn) {
    DesktopRun run("fifo");
    const std::string path = run.dir + "/notifications.json";
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);  // no writer: a plain read would wait for one
    // If the kind of file were not checked, the test would hang here and never reach a failed
    // check.
    auto service = run.open(false);
    EXPECT_TRUE(service->pending().empty());
    EXPECT_TRUE(run.runtime.log().contains("Reminders: cannot read " + path +
                                           " (not a regular file); starting afresh"));
}

TEST(DesktopReminders, AnEntryWhoseTitleOrTextIsNoTextIsDroppedAndTheRestKept) {
    DesktopRun run("badentry");
    sw::Files::writeAll(run.dir + "/notifications.json",
                        R"({"pending":[{"id":1,"title":5,"text":"X","fireAtEpoch":1777900000},
                                       {"id":2,"title":"T","text":["X"],"fireAtEpoch":1777900000},
                                       {"id":3,"title":"T","fireAtEpoch":1777900000}]})");
    std::unique_ptr<sw::LocalNotifications> service;
    // An assignment inside the check, so that the service is still there for the lines below.
    ASSERT_NO_THROW(service = run.open(false));
    const auto pending = service->pending();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].id, 3);
    EXPECT_EQ(pending[0].title, "T");
    EXPECT_EQ(pending[0].text, "");
}

// Links planted at the schedule or at a temporary's usual name are neither read nor written
// through; the schedule is written anew in its own place.
TEST(DesktopReminders, LinksInTheDataFolderAreNeitherReadNorWrittenThrough) {
    DesktopRun run("links");
    const std::string path = run.dir + "/notifications.json";
    const std::string victim = run.dir + "/victim.json";
    // A valid entry that is still ahead, so following the link would give a pending id 9 and be
    // noticed.
    sw::Files::writeAll(victim, R"({"pending":[{"id":9,"title":"T","fireAtEpoch":1777900000}]})");
    std::filesystem::create_symlink(victim, path);
    // A temporary file written under this fixed name would pass through the link and overwrite the
    // victim.
    std::filesystem::create_symlink(victim, path + ".tmp");
    auto service = run.open(false);
    EXPECT_TRUE(service->pending().empty()) << "a linked schedule is not read";
    EXPECT_TRUE(run.runtime.log().contains("Reminders: cannot read " + path +
                                           " (a symbolic link); starting afresh"));
    service->scheduleNotification(60, "T", "X", 1, std::nullopt, std::nullopt, 0, {});
    // Saving has to put a regular file in place of the link. Writing to the path in the plain way
    // would follow the link and change the victim, which the next check compares word for word.
    EXPECT_FALSE(std::filesystem::is_symlink(path));
    EXPECT_EQ(sw::Files::readAll(victim),
              R"({"pending":[{"id":9,"title":"T","fireAtEpoch":1777900000}]})");
    // Only the new reminder is saved; id 9 was not taken over from the linked file.
    EXPECT_EQ(run.saved()["pending"].size(), 1u);
}

TEST(DesktopReminders, TheScheduleReaderKeepsOnlyWellFormedEntries) {
    // No value means the text is not a schedule at all, while an empty list means a schedule
    // without a usable entry. Cut to 32 bits, 4294967297 would pass as id 1, and
    // 18446744073709551615 does not fit a signed 64-bit time, so both entries are dropped rather
    // than converted.
    const std::pair<const char*, std::optional<std::vector<int>>> cases[] = {
        {R"({"pending":[]})", std::vector<int>{}},
        {R"({"pending":[{"id":1,"fireAtEpoch":5},{"id":2,"fireAtEpoch":6}]})",
         std::vector<int>{1, 2}},
        {R"({"pending":[{"id":4294967297,"fireAtEpoch":5},{"id":3,"fireAtEpoch":5}]})",
         std::vector<int>{3}},
        {R"({"pending":[{"id":1,"fireAtEpoch":18446744073709551615}]})", std::vector<int>{}},
        {R"({"pending":[{"id":1.5,"fireAtEpoch":5},{"id":1,"fireAtEpoch":"5"},7,null]})",
         std::vector<int>{}},
        {R"({"pending":{}})", std::nullopt},
        {R"([1,2])", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, ids] : cases) {
        SCOPED_TRACE(text);
        // Times as small as 5 are long past and still kept: the reader judges only the form of an
        // entry, and passed ones are dropped elsewhere.
        const auto schedule = sw::platform::parseNotificationSchedule(text);
        // Has to stop the case on a mismatch, because the expected ids are read below whenever a
        // schedule came back.
        ASSERT_EQ(schedule.has_value(), ids.has_value());
        if (schedule) {
            std::vector<int> read;
            for (const auto& entry : *schedule) {
                read.push_back(entry.id);
            }
            EXPECT_EQ(read, *ids);
        }
    }
}

}  // namespace

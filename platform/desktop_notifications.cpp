/*
 * Arms desktop reminders as systemd user timers that run notify-send, and keeps the schedule in a
 * JSON file. Scheduling and cancelling update a map by id and save it on the calling thread, while
 * the commands go to a queue run by one worker thread. Failures of that worker wait in the queue
 * until a later call logs them. With no user service manager the commands are left out, and just
 * the map and the file are kept.
 */
#include "platform/desktop_notifications.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "engine/files.h"
#include "engine/runtime.h"

// POSIX leaves this declaration to the program. It is handed to the child so that the command sees
// our own environment, with the session's variables.
extern char** environ;

namespace sw::platform {
namespace {

using json = nlohmann::json;

// Made from the id alone, so a later run of the game can stop a timer that an earlier one armed:
// id 7 is "strokewise-reminder-7" each time.
std::string unitName(int id) {
    return "strokewise-reminder-" + std::to_string(id);
}

// Runs a command and blocks until it ends, which is why it is called from the worker thread. Gives
// the exit status, 127 when the command could not be started or waited for, and 128 when it did
// not exit by itself, as when a signal ended it. `argv` must hold at least the program's name.
int spawnAndWait(const std::vector<std::string>& argv) {
    // posix_spawnp wants pointers to writable text, hence the copy. It must not change while
    // `pointers` is in use.
    std::vector<std::string> owned = argv;
    std::vector<char*> pointers;
    for (std::string& arg : owned) {
        pointers.push_back(arg.data());
    }
    // The list of arguments ends at a null pointer, not at a count.
    pointers.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    // The service manager's chatter ("Running timer as unit...") stays out of the game's output.
    ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // Returns the error number itself rather than setting errno.
    const int error =
        ::posix_spawnp(&pid, pointers[0], &actions, nullptr, pointers.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        return 127;
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) < 0) {
        return 127;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

// Runs commands one after another on its own thread; the destructor finishes the queue.
class CommandQueue {
  public:
    // Starts no thread: the first push() does, so a run without reminders has none.
    explicit CommandQueue(CommandRunner runner) : runner_(std::move(runner)) {}
    // Waits for the commands still queued, so a reminder armed just before the game quits still
    // reaches the service manager. A slow command holds up the exit by as long as it takes.
    ~CommandQueue() {
        {
            // Set under the lock: otherwise the worker could test the condition, miss the change
            // and the wake-up, and sleep on while join() waits for it.
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        // False when nothing was ever pushed.
        if (worker_.joinable()) {
            worker_.join();
        }
    }
    void push(std::vector<std::string> argv) {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(std::move(argv));
            // Tested under the lock, so a second thread cannot be started. The new thread's first
            // step is to take this lock, so it sees the command just queued.
            if (!worker_.joinable()) {
                worker_ = std::thread([this] { work(); });
            }
        }
        wake_.notify_all();
    }
    // Failures seen by the worker, collected for the main thread's log.
    std::vector<std::string> takeFailures() {
        // Hands over the list and leaves it empty, so each failure is reported once.
        std::lock_guard lock(mutex_);
        return std::exchange(failures_, {});
    }

  private:
    void work() {
        std::unique_lock lock(mutex_);
        while (true) {
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            // Woken with nothing queued means stopping. While commands remain, the loop goes on
            // even after stopping_ is set.
            if (queue_.empty()) {
                return;
            }
            std::vector<std::string> argv = std::move(queue_.front());
            queue_.pop_front();
            // Released while the command runs, so push() and takeFailures() on the main thread do
            // not wait for a process to end.
            lock.unlock();
            const int status = runner_(argv);
            // Taken again before failures_ is touched and before the next wait, which needs it
            // held.
            lock.lock();
            // A stop of a timer that is not there fails, and that is fine.
            if (status != 0 && argv.size() > 1 && argv[0] == "systemd-run") {
                failures_.push_back("Reminders: " + argv[0] + " failed (status " +
                                    std::to_string(status) + ")");
            }
        }
    }
    CommandRunner runner_;
    // Guards queue_, failures_ and stopping_; runner_ is called without it.
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::vector<std::string>> queue_;
    std::vector<std::string> failures_;
    bool stopping_ = false;
    std::thread worker_;
};

// The map pending_ is the schedule itself. A command's result comes too late to change it, so an
// entry stays even when arming its timer fails.
class DesktopNotifications final : public LocalNotifications {
  public:
    DesktopNotifications(Runtime& runtime, const std::string& dataDir, bool serviceManager,
                         std::string whyNone, CommandRunner runner)
        : runtime_(runtime),
          path_((std::filesystem::path(dataDir) / "notifications.json").string()),
          serviceManager_(serviceManager),
          whyNone_(std::move(whyNone)) {
        // With no service manager commands_ stays null, and each use of it is guarded by that. An
        // empty runner means real processes.
        if (serviceManager_) {
            commands_ = std::make_unique<CommandQueue>(runner ? std::move(runner) : spawnAndWait);
        }
        // Restores the map alone and arms nothing: timers armed by an earlier run are held by the
        // service manager.
        load();
    }

    void initialize(bool /*handleReceived*/, int /*firstId*/, bool /*incrementalIds*/) override {
        // Said once per run, however often initialize() is called.
        if (!serviceManager_ && !saidNoManager_) {
            saidNoManager_ = true;
            runtime_.log().info("Reminders: " + whyNone_ +
                                ", so none will be shown; the schedule is kept in " + path_);
        }
        reportFailures();
    }

    void cancelNotification(int id) override {
        reportFailures();
        // Sent even for an id the map does not know: its timer may still be armed after the file
        // was lost or refused.
        if (commands_) {
            commands_->push(cancelCommand(id));
        }
        // The file is written again only when an entry really went.
        if (pending_.erase(id) > 0) {
            save();
        }
    }

    void scheduleNotification(int delaySeconds, const std::string& title, const std::string& text,
                              int id, const std::optional<std::string>& /*userData*/,
                              const std::optional<std::string>& /*profile*/, int /*badgeNumber*/,
                              const std::vector<std::string>& /*buttons*/) override {
        // Commands queued below run later, so their failures appear at the next call rather than
        // this one.
        reportFailures();
        // Returns before the cancel, so a reminder already armed under this id stays as it was.
        if (delaySeconds < 0) {
            runtime_.log().info("Reminders: reminder " + std::to_string(id) +
                                " has a negative delay; not armed");
            return;
        }
        if (commands_) {
            // Arming an id that is armed replaces it.
            commands_->push(cancelCommand(id));
            // The queue has one worker and keeps its order, so the stop has ended before this
            // runs. systemd-run refuses a unit name that is still in use.
            commands_->push(armCommand(id, delaySeconds, title, text));
        }
        // Wall-clock seconds: a delay of 60 at 1000 is stored as 1060. The map holds one entry per
        // id, so an earlier one is overwritten.
        pending_[id] = {id, title, text, runtime_.time().wallClock() + delaySeconds};
        save();
    }

    // Leaves out what has already fired: at 1000, an entry for 1000 is given and one for 999 is
    // not. Such entries stay in the map and the file until their id is cancelled or scheduled
    // again.
    std::vector<PendingNotification> pending() const override {
        std::vector<PendingNotification> out;
        const long long now = runtime_.time().wallClock();
        for (const auto& [id, notification] : pending_) {
            if (notification.fireAt >= now) {
                out.push_back(notification);
            }
        }
        return out;
    }

  private:
    // The worker does not log; its failures are written here, on the thread that uses this object.
    void reportFailures() {
        if (commands_) {
            for (const std::string& failure : commands_->takeFailures()) {
                runtime_.log().info(failure);
            }
        }
    }

    void load() {
        std::error_code absent;
        // Looks at the path itself without following a link, so a link to nothing is not taken for
        // a missing file. A missing file is the usual first run and is passed over without a log
        // line.
        if (std::filesystem::symlink_status(path_, absent).type() ==
            std::filesystem::file_type::not_found) {
            return;
        }
        // A few reminders; anything but a small regular file of our own is refused.
        constexpr std::size_t kMaxScheduleBytes = 1 << 20;
        std::string why;
        auto text = Files::readOwnFile(path_, kMaxScheduleBytes, why);
        // Starting afresh leaves the map empty, and the next save() tries to replace the file.
        if (!text) {
            runtime_.log().info("Reminders: cannot read " + path_ + " (" + why +
                                "); starting afresh");
            return;
        }
        auto schedule = parseNotificationSchedule(*text);
        if (!schedule) {
            runtime_.log().info("Reminders: " + path_ + " is not a schedule; starting afresh");
            return;
        }
        // If an id appears twice in the file, the later entry wins.
        for (const PendingNotification& notification : *schedule) {
            pending_[notification.id] = notification;
        }
    }

    // Written whole to a neighbour and renamed over, so a crash leaves the old or the new file.
    void save() {
        json list = json::array();
        // "fireAt" is for people reading the file; parseNotificationSchedule takes the time from
        // "fireAtEpoch".
        for (const auto& [id, notification] : pending_) {
            list.push_back({{"id", id},
                            {"title", notification.title},
                            {"text", notification.text},
                            {"fireAt", formatLocalTime(notification.fireAt)},
                            {"fireAtEpoch", notification.fireAt}});
        }
        const json saved = {{"serviceManager", serviceManager_}, {"pending", list}};
        // Not looked at: if the folder could not be made, the write below fails and says why.
        std::error_code ignored;
        std::filesystem::create_directories(std::filesystem::path(path_).parent_path(), ignored);
        std::string error;
        // A title that is not valid UTF-8 gets replacement characters, where the default handler
        // would throw. After a failed write the map is still whole, and the next save() writes all
        // of it again.
        if (!Files::replaceOwnFile(
                path_, saved.dump(2, ' ', false, json::error_handler_t::replace) + "\n", error)) {
            runtime_.log().info("Reminders: cannot write " + path_ + ": " + error);
        }
    }

    Runtime& runtime_;
    std::string path_;
    bool serviceManager_;
    std::string whyNone_;
    bool saidNoManager_ = false;
    // By id, so the file and pending() list reminders in rising order of id.
    std::map<int, PendingNotification> pending_;
    std::unique_ptr<CommandQueue> commands_;  // last: its thread is joined first
};

bool onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) {
        return false;
    }
    std::string dirs = path;
    std::size_t start = 0;
    // "<=" lets the last part through. For "/usr/bin::/bin" the parts begin at 0, 9 and 10, and
    // the next start, 15, is past the length of 14.
    while (start <= dirs.size()) {
        // With no further colon find() gives npos, which min turns into the end of the string.
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::filesystem::path candidate =
            std::filesystem::path(dirs.substr(start, end - start)) / program;
        std::error_code error;
        // An empty part of PATH leaves the bare program name, which has no parent, so the current
        // folder is not searched.
        if (!candidate.parent_path().empty() && std::filesystem::exists(candidate, error)) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

}  // namespace

// True when the socket is there and both programs that armCommand names are found; with any of
// them missing, reminders are only written down.
bool userServiceManagerRunning() {
    // A user manager listens on its private socket under the session's runtime folder.
    const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR");
    if (runtimeDir == nullptr || *runtimeDir == '\0') {
        return false;
    }
    std::error_code error;
    // The error overload makes an unreadable or missing path count as no socket instead of
    // throwing.
    const bool socket = std::filesystem::is_socket(
        std::filesystem::path(runtimeDir) / "systemd" / "private", error);
    return socket && onPath("systemd-run") && onPath("notify-send");
}

// None when the text as a whole is no schedule. A single bad entry is left out and the others are
// kept, so one damaged reminder does not cost the rest.
std::optional<std::vector<PendingNotification>> parseNotificationSchedule(const std::string& text) {
    // With exceptions off, text that is not JSON gives a discarded value, which is no object and
    // fails the next test.
    const json saved = json::parse(text, nullptr, false);
    if (!saved.is_object() || !saved.contains("pending") || !saved["pending"].is_array()) {
        return std::nullopt;
    }
    // A title or text that is there must be text; value() would throw on anything else.
    const auto textOrAbsent = [](const json& entry, const char* key) {
        return !entry.contains(key) || entry[key].is_string();
    };
    // Whole numbers only. The parser stores those from 0 up as unsigned, and they are compared as
    // unsigned: 18446744073709551615 read as a long long would turn negative and seem to fit. An
    // id of 3000000000 is above INT_MAX and refused; -5 takes the signed path.
    const auto within = [](const json& value, long long low, long long high) {
        if (value.is_number_unsigned()) {
            return value.get<unsigned long long>() <= static_cast<unsigned long long>(high);
        }
        return value.is_number_integer() && value.get<long long>() >= low &&
               value.get<long long>() <= high;
    };
    std::vector<PendingNotification> schedule;
    for (const json& entry : saved["pending"]) {
        // is_object() has to come first, as value() throws on other types. A missing number
        // becomes null, which within() refuses.
        if (entry.is_object() && within(entry.value("id", json()), INT_MIN, INT_MAX) &&
            within(entry.value("fireAtEpoch", json()), LLONG_MIN, LLONG_MAX) &&
            textOrAbsent(entry, "title") && textOrAbsent(entry, "text")) {
            PendingNotification notification;
            notification.id = entry["id"].get<int>();
            notification.title = entry.value("title", "");
            notification.text = entry.value("text", "");
            notification.fireAt = entry["fireAtEpoch"].get<long long>();
            schedule.push_back(notification);
        }
    }
    return schedule;
}

// Builds the command without running it. The time counts from when the service manager starts the
// timer, not from when the reminder was queued.
std::vector<std::string> armCommand(int id, int delaySeconds, const std::string& title,
                                    const std::string& text) {
    // The timer's resolution is a second; a delay of 0 fires at once.
    const int delay = delaySeconds < 1 ? 1 : delaySeconds;
    // "--collect" unloads the unit even after a failure, so its name is free for the next reminder
    // with this id. The "--" ends notify-send's options, so a title that begins with a dash is
    // still a title.
    return {"systemd-run",
            "--user",
            "--quiet",
            "--collect",
            "--unit=" + unitName(id),
            "--on-active=" + std::to_string(delay) + "s",
            "--timer-property=AccuracySec=1s",
            "notify-send",
            "--app-name=Strokewise",
            "--",
            title,
            text};
}

// Goes through pending(), so reminders already due are left out, unlike in the saved file. The
// text is a single line, and with nothing pending it holds an empty list.
std::string pendingNotificationsJson(const LocalNotifications& notifications) {
    json pending = json::array();
    for (const PendingNotification& notification : notifications.pending()) {
        pending.push_back({{"id", notification.id},
                           {"title", notification.title},
                           {"text", notification.text},
                           {"fireAt", formatLocalTime(notification.fireAt)}});
    }
    return json{{"pending", pending}}.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Must name the unit as armCommand does, with the ".timer" ending added: for id 7 it stops
// "strokewise-reminder-7.timer".
std::vector<std::string> cancelCommand(int id) {
    return {"systemctl", "--user", "stop", unitName(id) + ".timer"};
}

// An explicit choice is taken as given, without looking for a service manager; with none given,
// the session is checked.
std::unique_ptr<LocalNotifications> createDesktopNotifications(
    Runtime& runtime, const std::string& dataDir, std::optional<bool> useServiceManager,
    CommandRunner runner) {
    const bool manager = useServiceManager ? *useServiceManager : userServiceManagerRunning();
    // Logged only when there is no manager, so a choice that is given can here be read as "off".
    const std::string whyNone =
        useServiceManager ? "user timers are off in this run" : "no user service manager runs here";
    return std::make_unique<DesktopNotifications>(runtime, dataDir, manager, whyNone,
                                                  std::move(runner));
}

}  // namespace sw::platform

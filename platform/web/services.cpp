// The phone services in a browser: addresses open in a new tab; reminders are kept in the
// browser's storage and shown while the page is open.

#include <emscripten.h>

#include <cctype>
#include <map>
#include <nlohmann/json.hpp>

#include "engine/runtime.h"
#include "platform/web/web.h"

namespace sw::platform::web {

namespace {

using json = nlohmann::json;

constexpr const char* kRemindersItem = "strokewise.reminders";

// clang-format off
// A new tab, which knows nothing of the game's page. (With noopener the browser answers null
// whether or not it opened one, so a blocked pop-up cannot be told apart.)
EM_JS(void, swOpenTab, (const char* url), {
    window.open(UTF8ToString(url), "_blank", "noopener,noreferrer");
});

// A reminder at its time: a browser notification when the player has allowed them, else a
// banner over the game for a few seconds.
EM_JS(void, swArmReminder, (int id, double delayMs, const char* title, const char* text), {
    const timers = Module.swReminders || (Module.swReminders = {});
    if (timers[id]) clearTimeout(timers[id]);
    // A browser fires a longer wait than about 24 days at once; no page stays open that long.
    if (delayMs > 2147483647) return;
    const heading = UTF8ToString(title);
    const body = UTF8ToString(text);
    timers[id] = setTimeout(() => {
        delete timers[id];
        if (window.Notification && Notification.permission === "granted") {
            new Notification(heading, { body: body });
            return;
        }
        let banner = document.getElementById("reminder");
        if (!banner) {
            banner = document.createElement("div");
            banner.id = "reminder";
            // Clear of a phone's notch and rounded corners.
            banner.style.cssText = "position:fixed;left:max(5%,env(safe-area-inset-left));" +
                "right:max(5%,env(safe-area-inset-right));" +
                "top:max(2%,calc(env(safe-area-inset-top) + 8px));padding:12px 16px;" +
                "border-radius:14px;background:rgba(30,36,66,0.95);color:#e9edfb;" +
                "font:15px system-ui,sans-serif;pointer-events:none;z-index:2";
            document.body.appendChild(banner);
        }
        banner.textContent = "";
        const strong = document.createElement("b");
        strong.textContent = heading;
        banner.appendChild(strong);
        banner.appendChild(document.createTextNode(" " + body));
        banner.style.display = "";
        setTimeout(() => { banner.style.display = "none"; }, 8000);
    }, Math.max(0, delayMs));
});

EM_JS(void, swDisarmReminder, (int id), {
    const timers = Module.swReminders || {};
    if (timers[id]) {
        clearTimeout(timers[id]);
        delete timers[id];
    }
});

EM_JS(void, swStore, (const char* key, const char* text), {
    try {
        window.localStorage.setItem(UTF8ToString(key), UTF8ToString(text));
    } catch (e) {
    }
});
// clang-format on

bool webAddress(const std::string& url) {
    std::string lower;
    for (char c : url.substr(0, 8)) {
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0;
}

class TabUrlOpener final : public UrlOpener {
  public:
    explicit TabUrlOpener(Log& log) : log_(log) {}

    void openUrl(const std::string& url) override {
        log_.info("Opening URL " + url);
        // A page may open web pages only: no script or data addresses.
        if (!webAddress(url)) {
            log_.info("Not opening \"" + url + "\": not a web address");
            return;
        }
        swOpenTab(url.c_str());
    }

  private:
    Log& log_;
};

class PageReminders final : public LocalNotifications {
  public:
    explicit PageReminders(Runtime& runtime) : runtime_(runtime) {}

    void initialize(bool, int, bool) override {
        if (!announced_) {
            announced_ = true;
            runtime_.log().info(
                "Reminders: shown while the page is open (a browser notification when allowed, "
                "else a banner); kept in the browser's storage");
        }
    }

    void cancelNotification(int id) override {
        if (pending_.erase(id) > 0) {
            swDisarmReminder(id);
            store();
        }
    }

    void scheduleNotification(int delaySeconds, const std::string& title, const std::string& text,
                              int id, const std::optional<std::string>&,
                              const std::optional<std::string>&, int,
                              const std::vector<std::string>&) override {
        const long long fireAt = runtime_.time().wallClock() + delaySeconds;
        pending_[id] = {id, title, text, fireAt};
        swArmReminder(id, static_cast<double>(delaySeconds) * 1000.0, title.c_str(), text.c_str());
        runtime_.log().info("Reminder " + std::to_string(id) + " at " + formatLocalTime(fireAt) +
                            ": " + title);
        store();
    }

    std::vector<PendingNotification> pending() const override {
        std::vector<PendingNotification> out;
        const long long now = runtime_.time().wallClock();
        for (const auto& [id, reminder] : pending_) {
            if (reminder.fireAt > now) {
                out.push_back(reminder);
            }
        }
        return out;
    }

  private:
    void store() const { swStore(kRemindersItem, pendingRemindersJson(*this).c_str()); }

    Runtime& runtime_;
    std::map<int, PendingNotification> pending_;
    bool announced_ = false;
};

}  // namespace

std::unique_ptr<UrlOpener> createUrlOpener(Log& log) {
    return std::make_unique<TabUrlOpener>(log);
}

std::unique_ptr<LocalNotifications> createNotifications(Runtime& runtime) {
    return std::make_unique<PageReminders>(runtime);
}

std::string pendingRemindersJson(const LocalNotifications& notifications) {
    json list = json::array();
    for (const PendingNotification& reminder : notifications.pending()) {
        list.push_back({{"id", reminder.id},
                        {"title", reminder.title},
                        {"text", reminder.text},
                        {"fireAt", formatLocalTime(reminder.fireAt)}});
    }
    return json{{"pending", list}}.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace sw::platform::web

#include "platform/desktop_url_opener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <string>
#include <thread>

extern char** environ;

namespace sw::platform {
namespace {

class LoggingUrlOpener final : public UrlOpener {
  public:
    explicit LoggingUrlOpener(Log& log) : log_(log) {}
    void openUrl(const std::string& url) override { log_.info("Opening URL " + url); }

  private:
    Log& log_;
};

class DesktopUrlOpener final : public UrlOpener {
  public:
    explicit DesktopUrlOpener(Log& log) : log_(log) {}

    void openUrl(const std::string& url) override {
        log_.info("Opening URL " + url);
        // An address that looks like an option would be read as one by the opener.
        if (url.empty() || url[0] == '-') {
            log_.info("Not opening \"" + url + "\": not a web address");
            return;
        }
        std::string program = "xdg-open";
        std::string argument = url;
        char* argv[] = {program.data(), argument.data(), nullptr};
        pid_t pid = 0;
        const int error = ::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
        if (error != 0) {
            log_.info("Cannot open " + url + ": " + std::strerror(error));
            return;
        }
        // The opener may run for a while (it can start the browser itself); reap it off the frame.
        std::thread([pid] {
            int status = 0;
            ::waitpid(pid, &status, 0);
        }).detach();
    }

  private:
    Log& log_;
};

}  // namespace

std::unique_ptr<UrlOpener> createDesktopUrlOpener(Log& log) {
    return std::make_unique<DesktopUrlOpener>(log);
}

std::unique_ptr<UrlOpener> createLoggingUrlOpener(Log& log) {
    return std::make_unique<LoggingUrlOpener>(log);
}

}  // namespace sw::platform

#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sw {

enum class LogLevel { Info, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

// Every line goes to standard error as "info: TEXT" or "error: TEXT", to an optional file, and to
// a capture buffer that tests read.
class Log {
  public:
    Log();
    ~Log();
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    void info(std::string_view text);
    void error(std::string_view text);
    void write(LogLevel level, std::string_view text);

    void setEchoToStderr(bool echo) { echoToStderr_ = echo; }
    bool openFile(const std::string& path);

    void setCapture(bool capture) { capture_ = capture; }
    const std::vector<LogLine>& captured() const { return captured_; }
    void clearCaptured() { captured_.clear(); }
    bool contains(std::string_view text) const;
    int count(std::string_view text) const;

  private:
    bool echoToStderr_ = true;
    bool capture_ = false;
    std::vector<LogLine> captured_;
    struct File;
    std::unique_ptr<File> file_;
};

// Outside text quoted in a log line or a message, cut to a readable length: at most `limit`
// bytes (never inside a UTF-8 character), then "..." and how long it was.
std::string clipForLog(std::string_view text, std::size_t limit = 120);

// The log of the current Runtime (standard error alone when none exists).
void logInfo(std::string_view text);
void logError(std::string_view text);

}  // namespace sw

/*
 * Sends each line to whichever outputs are on: standard error, an open file and a buffer in
 * memory. The free functions look up the current Runtime on each call and write straight to
 * standard error when there is none.
 */
#include "engine/log.h"

#include <cstdio>
#include <fstream>
#include <iostream>

#include "engine/runtime.h"

namespace sw {

struct Log::File {
    std::ofstream out;
};

// Defined here, after File is complete, because unique_ptr needs the whole type to delete it.
Log::Log() = default;
Log::~Log() = default;

void Log::info(std::string_view text) {
    write(LogLevel::Info, text);
}
void Log::error(std::string_view text) {
    write(LogLevel::Error, text);
}

void Log::write(LogLevel level, std::string_view text) {
    const char* prefix = level == LogLevel::Info ? "info: " : "error: ";
    if (echoToStderr_) {
        std::cerr << prefix << text << '\n';
    }
    if (file_) {
        file_->out << prefix << text << '\n';
        file_->out.flush();
    }
    if (capture_) {
        captured_.push_back({level, std::string(text)});
    }
}

bool Log::openFile(const std::string& path) {
    auto file = std::make_unique<File>();
    file->out.open(path, std::ios::app);
    if (!file->out) {
        return false;
    }
    // Replaced only once the new file has opened, so a failed open leaves the previous one in use.
    file_ = std::move(file);
    return true;
}

bool Log::contains(std::string_view text) const {
    return count(text) > 0;
}

// Compares whole lines without their prefix, at either level; part of a line does not match.
int Log::count(std::string_view text) const {
    int n = 0;
    for (const auto& line : captured_) {
        if (line.text == text) {
            ++n;
        }
    }
    return n;
}

std::string clipForLog(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) {
        return std::string(text);
    }
    // Steps back over UTF-8 continuation bytes: "aé" is 3 bytes, so with limit 2 the cut moves
    // from 2 to 1 and gives "a... (3 bytes)".
    std::size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
        --cut;  // not inside a character
    }
    return std::string(text.substr(0, cut)) + "... (" + std::to_string(text.size()) + " bytes)";
}

void logInfo(std::string_view text) {
    if (Runtime* runtime = Runtime::currentOrNull()) {
        runtime->log().info(text);
    } else {
        std::cerr << "info: " << text << '\n';
    }
}

void logError(std::string_view text) {
    if (Runtime* runtime = Runtime::currentOrNull()) {
        runtime->log().error(text);
    } else {
        std::cerr << "error: " << text << '\n';
    }
}

}  // namespace sw

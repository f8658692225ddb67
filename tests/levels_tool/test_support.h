#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <variant>

#include "levels/level_file.h"

namespace strokewise::levels::testing {

// Parses JSON text that the test knows to be well formed.
inline FlatFile parsed(std::string_view text) {
    ReadResult result = parseLevelText(text);
    if (auto* failure = std::get_if<ReadFailure>(&result)) {
        ADD_FAILURE() << "fixture does not parse: " << failure->message;
        return {};
    }
    return std::get<FlatFile>(result);
}

// A scratch folder of its own for each test, removed afterwards.
class ScratchDir {
  public:
    ScratchDir() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        path_ = std::filesystem::temp_directory_path() /
                ("strokewise_levels_" + std::string(info->test_suite_name()) + "_" + info->name());
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    std::string file(const std::string& name) const { return (path_ / name).string(); }

    std::string write(const std::string& name, std::string_view text) const {
        std::ofstream out(file(name), std::ios::binary);
        out << text;
        return file(name);
    }

  private:
    std::filesystem::path path_;
};

inline std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A test name from a case's description: letters and digits kept, the rest turned into '_'.
inline std::string caseName(std::string_view what) {
    std::string name;
    for (char c : what) {
        bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        name += keep ? c : '_';
    }
    return name;
}

// A triangle with its answer, in the house format.
inline constexpr std::string_view kTriangle =
    "[[[1,0,0],[2,2,0],[3,1,2]],[[1,2],[2,3],[3,1]],[1,2,3,1]]";

}  // namespace strokewise::levels::testing

// Reply header lines as both HTTP clients read them, and the look-up of a reply's header.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/http.h"

namespace {

using Header = std::optional<std::pair<std::string, std::string>>;

TEST(HttpHeaders, ALineIsANameInLowerCaseAndATrimmedValue) {
    struct Case {
        std::string line;
        Header header;
    };
    const std::vector<Case> cases = {
        {"X-Player-Token: abc\r\n", std::pair{"x-player-token", "abc"}},
        {"Retry-After:3", std::pair{"retry-after", "3"}},
        {"  Content-Type :  text/plain; a=b \r\n", std::pair{"content-type", "text/plain; a=b"}},
        {"Location: http://h:80/x", std::pair{"location", "http://h:80/x"}},
        {"Empty:", std::pair{"empty", ""}},
        {"HTTP/1.1 200 OK\r\n", std::nullopt},
        {"\r\n", std::nullopt},
        {": no name", std::nullopt},
        {"no colon at all", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sw::headerLine(c.line), c.header) << c.line;
    }
}

TEST(HttpHeaders, AReplysHeaderIsFoundInAnyCaseAndTheFirstOneCounts) {
    sw::HttpRequest request;
    // The names are stored in lower case, as headerLine gives them, so the look-up has to lower
    // the name it is asked for.
    request.replyHeaders = {{"x-player-token", "first"}, {"x-player-token", "second"}};
    EXPECT_EQ(request.replyHeader("X-Player-Token"), "first");
    EXPECT_EQ(request.replyHeader("x-player-token"), "first");
    // Only the whole name matches, not its beginning. A missing header reads as an empty string,
    // just like one with an empty value.
    EXPECT_EQ(request.replyHeader("X-Player"), "");
    EXPECT_EQ(request.replyHeader(""), "");
}

}  // namespace

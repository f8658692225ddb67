/*
 * Lets a test play the server: it picks a held request and fills in either a reply or a connection
 * failure, which the waiting code finds once done is set.
 */
#pragma once

#include <string>
#include <utility>

#include "engine/http.h"
#include "tests/support/held_http.h"

namespace online_test {

// A held HTTP client whose requests the test answers one by one.
class FakeHttpClient final : public testing_support::HeldHttpClient {
  public:
    // Needs at least one request sent, as back() on an empty list is undefined.
    sw::HttpRequest& last() { return *sent_.back(); }
    static void reply(sw::HttpRequest& request, const std::string& body, long status = 200,
                      sw::HttpHeaders headers = {}) {
        request.status = status;
        request.replyHeaders = std::move(headers);
        request.body = body;
        // 400 and above count as errors, so 500 gives "HTTP status 500".
        request.httpError = status >= 400;
        if (request.httpError) {
            request.error = "HTTP status " + std::to_string(status);
        }
        request.done = true;
    }
    static void refuse(sw::HttpRequest& request) {
        request.networkError = true;
        request.error = "Couldn't connect to server";
        request.done = true;
    }
};

}  // namespace online_test

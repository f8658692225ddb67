/*
 * Plays the network for tests: a request is noted in a list and handed back unfinished, and
 * answer() later completes that same shared object, so the code that sent it sees the reply. The
 * post calls build on get(), the one place that adds to the list.
 */
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/http.h"

namespace testing_support {

// An HTTP client whose replies arrive when the test says so.
class HeldHttpClient : public sw::HttpClient {
  public:
    std::shared_ptr<sw::HttpRequest> get(const std::string& url) override {
        auto request = std::make_shared<sw::HttpRequest>();
        request->method = "GET";
        request->url = url;
        sent_.push_back(request);
        return request;
    }
    std::shared_ptr<sw::HttpRequest> postForm(
        const std::string& url, std::vector<std::pair<std::string, std::string>> fields) override {
        // get() has already listed the request, so it is only altered here; listing it again would
        // answer it twice.
        auto request = get(url);
        request->method = "POST";
        request->form = std::move(fields);
        return request;
    }
    std::shared_ptr<sw::HttpRequest> postFormWithTimeout(
        const std::string& url, std::vector<std::pair<std::string, std::string>> fields,
        double timeoutSeconds) override {
        auto request = postForm(url, std::move(fields));
        request->timeoutSeconds = timeoutSeconds;
        return request;
    }
    void poll() override {}
    // Every request sent so far gets this reply.
    void answer(const std::string& body) {
        // Nothing leaves the list, so a second answer also overwrites replies given earlier.
        for (const auto& request : sent_) {
            request->body = body;
            request->status = 200;
            request->done = true;
        }
    }
};

}  // namespace testing_support

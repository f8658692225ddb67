#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/http.h"

namespace online_test {

// An HTTP client whose requests wait until the test answers each of them.
class FakeHttpClient final : public sw::HttpClient {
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

    sw::HttpRequest& last() { return *sent_.back(); }
    static void reply(sw::HttpRequest& request, const std::string& body, long status = 200) {
        request.status = status;
        request.body = body;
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

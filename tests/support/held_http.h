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
    // Kept as asked (method, address, form, headers, time-out), with no reply yet.
    std::shared_ptr<sw::HttpRequest> send(sw::HttpRequest description) override {
        auto request = std::make_shared<sw::HttpRequest>(std::move(description));
        sent_.push_back(request);
        return request;
    }
    void poll() override {}
    // Every request sent so far gets this reply.
    void answer(const std::string& body) {
        for (const auto& request : sent_) {
            request->body = body;
            request->status = 200;
            request->done = true;
        }
    }
};

}  // namespace testing_support

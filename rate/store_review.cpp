/*
 * Opens a review page through the runtime's URL opener, or logs it when there is none, and answers
 * the build number.
 */
#include "rate/store_review.h"

#include "engine/runtime.h"
#include "engine/url_opener.h"

#ifndef STROKEWISE_BUILD_NUMBER
// A build that defines no number answers 1.
#define STROKEWISE_BUILD_NUMBER 1
#endif

void StoreReview::AskForReview(const std::string& reviewURL) {
    sw::Runtime& rt = sw::Runtime::current();
    if (sw::UrlOpener* opener = rt.service<sw::UrlOpener>()) {
        opener->openUrl(reviewURL);
    } else {
        rt.log().info("StoreReview: no way to open " + reviewURL);
    }
}

std::int32_t StoreReview::GetBuildNumber() {
    return STROKEWISE_BUILD_NUMBER;
}

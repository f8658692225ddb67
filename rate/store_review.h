#pragma once

#include <cstdint>
#include <string>

// The platform's review request and the application's build number.
class StoreReview {
  public:
    // Opens the review page with the platform's URL opener.
    static void AskForReview(const std::string& reviewURL);
    // The build number of the running application (the desktop build has no package record and
    // answers the number compiled in).
    static std::int32_t GetBuildNumber();
};

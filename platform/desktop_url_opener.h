#pragma once

#include <memory>

#include "engine/log.h"
#include "engine/url_opener.h"

namespace sw::platform {

// Every address is logged as "Opening URL ADDRESS". The desktop opener then starts xdg-open with
// the address as its one argument, without a shell, and does not wait for it; the headless one
// (scripted runs, tests) only logs, so no browser opens behind a test.
std::unique_ptr<UrlOpener> createDesktopUrlOpener(Log& log);
std::unique_ptr<UrlOpener> createLoggingUrlOpener(Log& log);

}  // namespace sw::platform

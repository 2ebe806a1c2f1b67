#pragma once

#include <string>

#include "demo/demo_pages.h"

namespace lumaru::demo {

// The filter lists' homes in the demo world, where the demo's configuration page moves them
// (its keys "list-<key>"): under /filters/<key>.txt a newer copy of each list the program ships
// (the shipped text dated today, with a rule more), AdGuard Chinese's place with a small Chinese
// regional list of the demo's own, and the quick-fix list's place with a captive portal's login
// page instead of a list. Each list answers 304 to its own ETag, so that an update, a 304, a bad
// answer and an added list can all be seen without the outside world.
void AddFilterListPages(PageTable& pages, const std::string& base);

// The address of a list's home in the demo world, by its key in the lists' catalogue.
std::string DemoFilterListAddress(const std::string& base, const std::string& key);

}  // namespace lumaru::demo

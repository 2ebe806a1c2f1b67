#pragma once

#include <string>

#include "demo/demo_pages.h"

namespace lumaru::demo {

// Adds the live platform's category pages and its static-content host's room pages to the demo
// world, naming their addresses with `base`.
void AddLivePages(PageTable& pages, const std::string& base);

}  // namespace lumaru::demo

#pragma once

#include <string>

#include "demo/demo_pages.h"

namespace lumaru::demo {

// Adds the video search site and the five platforms' search pages to the demo world, naming their
// addresses with `base`.
void AddSearchPages(PageTable& pages, const std::string& base);

}  // namespace lumaru::demo

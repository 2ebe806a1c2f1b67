#pragma once

#include <string>

#include "demo/demo_pages.h"

namespace lumaru::demo {

// Adds the resource-listing site and the blog list of the film catalogue to the demo world, naming
// their addresses with `base`.
void AddCataloguePages(PageTable& pages, const std::string& base);

}  // namespace lumaru::demo

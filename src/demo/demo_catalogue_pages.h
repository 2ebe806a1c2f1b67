#pragma once

#include <chrono>
#include <string>

#include "demo/demo_pages.h"

namespace lumaru::demo {

// Adds the resource-listing site (under "/resource") and the blog list of the film catalogue
// ("/lumaru/films.html") to the demo world, naming their addresses with `base`. The site's list
// and detail pages each take `pageDelay` to answer.
void AddCataloguePages(PageTable& pages, const std::string& base,
                       std::chrono::milliseconds pageDelay);

}  // namespace lumaru::demo

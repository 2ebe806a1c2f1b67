#include "demo/demo_search_pages.h"

namespace lumaru::demo {

void AddSearchPages(PageTable& /*pages*/, const std::string& /*base*/) {}

}  // namespace lumaru::demo

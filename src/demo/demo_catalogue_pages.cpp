#include "demo/demo_catalogue_pages.h"

namespace lumaru::demo {

void AddCataloguePages(PageTable& /*pages*/, const std::string& /*base*/) {}

}  // namespace lumaru::demo

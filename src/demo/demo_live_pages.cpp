#include "demo/demo_live_pages.h"

namespace lumaru::demo {

void AddLivePages(PageTable& /*pages*/, const std::string& /*base*/) {}

}  // namespace lumaru::demo

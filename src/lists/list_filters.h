#pragma once

// The two filters built from the texts of the lists in use: the network filter that judges every
// request a page makes, and the host filter of the harmful lists that guards where a page may
// send a browser.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string_view>
#include <vector>

#include "filter/filter_list_stats.h"
#include "filter/host_filter.h"
#include "filter/network_filter.h"

namespace lumaru {

struct ListFilters {
    std::shared_ptr<const NetworkFilter> requests;
    std::shared_ptr<const HostFilter> harmfulHosts;
};

// Gives list number `index`'s text, as a view that stays valid until the next call, so that one
// list's text is held at a time.
using ListTextSource = std::function<std::string_view(std::size_t index)>;

// Builds both filters from `count` lists. `stats[index]` receives what each list held, and
// `harmful[index]` says whether its hosts go into the host filter too. The user's own hosts go
// into the network filter. Nothing when the stop is requested on the way.
std::optional<ListFilters> BuildListFilters(std::string_view publicSuffixList, std::size_t count,
                                            const ListTextSource& text,
                                            const std::vector<bool>& harmful,
                                            std::vector<FilterListStats>& stats,
                                            std::string_view ownHosts, std::stop_token stop = {});

}  // namespace lumaru

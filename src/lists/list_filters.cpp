#include "lists/list_filters.h"

#include "filter/host_filter_builder.h"
#include "filter/network_filter_builder.h"

namespace lumaru {

std::optional<ListFilters> BuildListFilters(std::string_view publicSuffixList, std::size_t count,
                                            const ListTextSource& text,
                                            const std::vector<bool>& harmful,
                                            std::vector<FilterListStats>& stats,
                                            std::string_view ownHosts, std::stop_token stop) {
    NetworkFilterBuilder requests;
    requests.SetPublicSuffixList(publicSuffixList);
    HostFilterBuilder harmfulHosts;
    stats.assign(count, FilterListStats{});
    for (std::size_t index = 0; index < count; ++index) {
        if (stop.stop_requested()) {
            return std::nullopt;
        }
        const std::string_view list = text(index);
        requests.AddFilterList(list, &stats[index]);
        if (index < harmful.size() && harmful[index]) {
            harmfulHosts.AddFilterList(list);
        }
    }
    requests.AddHostLines(ownHosts);
    if (stop.stop_requested()) {
        return std::nullopt;
    }
    ListFilters filters;
    filters.requests = std::make_shared<const NetworkFilter>(std::move(requests).Build());
    filters.harmfulHosts = std::make_shared<const HostFilter>(std::move(harmfulHosts).Build());
    return filters;
}

}  // namespace lumaru

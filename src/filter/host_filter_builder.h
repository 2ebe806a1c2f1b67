#pragma once

// Gathers the whole-host rules of ad-block filter lists and of the user's own host list into a
// HostFilter.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "filter/filter_list_stats.h"
#include "filter/host_filter.h"

namespace lumaru {

class HostFilterBuilder {
public:
    // Reads one list's text (Adblock Plus / uBlock Origin syntax, lines ending in "\n" or
    // "\r\n") and keeps its whole-host rules; counts every line by kind into *stats, adding to
    // the counts already there, so one record can cover several lists. "$badfilter" rules cancel
    // their rule in every list given to this builder.
    void AddFilterList(std::string_view text, FilterListStats* stats = nullptr);

    // The user's own list: one host a line (a trailing dot allowed), or "||host^" and
    // "@@||host^" rules; blank lines and lines starting with '#' or '!' are passed over, and so
    // is any line that is none of these.
    void AddHostLines(std::string_view text);

    HostFilter Build() &&;

private:
    // One rule waiting for Build; its host's lower-cased bytes are in hosts_.
    struct PendingRule {
        std::uint32_t offset;
        std::uint8_t length;
        std::uint8_t variant;  // FilterLine options, and kExceptionVariant for an exception
    };
    static constexpr std::uint8_t kExceptionVariant = 0x80;

    void Add(std::vector<PendingRule>& rules, std::string_view host, std::uint8_t variant);

    std::string hosts_;
    std::vector<PendingRule> rules_;
    std::vector<PendingRule> cancelled_;  // named by "$badfilter"
};

}  // namespace lumaru

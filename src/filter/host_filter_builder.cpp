#include "filter/host_filter_builder.h"

#include <algorithm>
#include <tuple>

#include "filter/filter_line.h"
#include "filter/host_name.h"
#include "filter/list_lines.h"

namespace lumaru {
namespace {

using Kind = FilterLine::Kind;

std::size_t& CountOf(FilterListStats& stats, Kind kind) {
    switch (kind) {
        case Kind::kBlank:
            return stats.blankLines;
        case Kind::kComment:
            return stats.comments;
        case Kind::kBlock:
            return stats.blockRules;
        case Kind::kException:
            return stats.exceptionRules;
        case Kind::kPlainHost:
            return stats.plainHosts;
        case Kind::kBadfilter:
            return stats.badfilters;
        case Kind::kWithOptions:
            return stats.skippedWithOptions;
        case Kind::kPathOrPattern:
            return stats.skippedPathOrPattern;
        case Kind::kCosmetic:
            return stats.skippedCosmetic;
        case Kind::kOther:
            break;
    }
    return stats.skippedOther;
}

}  // namespace

void HostFilterBuilder::Add(std::vector<PendingRule>& rules, std::string_view host,
                            std::uint8_t variant) {
    if (host.empty() || host.size() > kMaxHostLength || hosts_.size() + host.size() > UINT32_MAX) {
        return;
    }
    rules.push_back({static_cast<std::uint32_t>(hosts_.size()),
                     static_cast<std::uint8_t>(host.size()), variant});
    for (const char c : host) {
        hosts_ += AsciiLower(c);
    }
}

void HostFilterBuilder::AddFilterList(std::string_view text, FilterListStats* stats) {
    FilterListStats unused;
    FilterListStats& counts = stats ? *stats : unused;
    ForEachActiveLine(text, counts, [&](std::string_view line) {
        const FilterLine read = ReadFilterLine(line);
        ++CountOf(counts, read.kind);
        switch (read.kind) {
            case Kind::kBlock:
            case Kind::kPlainHost:
                Add(rules_, read.host, read.options);
                break;
            case Kind::kException:
                Add(rules_, read.host, read.options | kExceptionVariant);
                break;
            case Kind::kBadfilter:
                Add(cancelled_, read.host, read.options | (read.exception ? kExceptionVariant : 0));
                break;
            default:
                break;
        }
    });
}

void HostFilterBuilder::AddHostLines(std::string_view text) {
    ForEachLine(text, [&](std::string_view line) {
        const FilterLine read = ReadUserHostLine(line);
        if (read.kind == Kind::kBlock || read.kind == Kind::kException) {
            Add(rules_, read.host,
                read.options | (read.kind == Kind::kException ? kExceptionVariant : 0));
        }
    });
}

HostFilter HostFilterBuilder::Build() && {
    const auto hostOf = [this](const PendingRule& rule) {
        return std::string_view(hosts_).substr(rule.offset, rule.length);
    };
    const auto before = [&](const PendingRule& a, const PendingRule& b) {
        return std::tuple(hostOf(a), a.variant) < std::tuple(hostOf(b), b.variant);
    };
    std::sort(rules_.begin(), rules_.end(), before);
    std::sort(cancelled_.begin(), cancelled_.end(), before);

    // Both sorted alike: one walk drops the cancelled rules and ORs each host's others together.
    std::vector<HostFilter::Entry> entries;
    auto cancel = cancelled_.begin();
    for (const PendingRule& rule : rules_) {
        while (cancel != cancelled_.end() && before(*cancel, rule)) {
            ++cancel;
        }
        if (cancel != cancelled_.end() && !before(rule, *cancel)) {
            continue;
        }
        std::uint8_t rules = HostFilter::kBlock;
        if (rule.variant & kExceptionVariant) {
            rules = HostFilter::kAllow;
        } else if (rule.variant & FilterLine::kImportant) {
            rules = HostFilter::kImportantBlock;
        }
        if (!entries.empty() && entries.back().host == hostOf(rule)) {
            entries.back().flags |= rules;
        } else {
            entries.push_back({hostOf(rule), rules});
        }
    }
    return HostFilter(entries);
}

}  // namespace lumaru

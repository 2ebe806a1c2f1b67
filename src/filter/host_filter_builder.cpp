#include "filter/host_filter_builder.h"

#include <algorithm>
#include <tuple>

#include "filter/filter_line.h"
#include "filter/host_name.h"
#include "filter/list_conditions.h"

namespace lumaru {
namespace {

using Kind = FilterLine::Kind;

std::string_view Trimmed(std::string_view line) {
    constexpr std::string_view kBlanks = " \t\r";
    const std::size_t first = line.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) {
        return {};
    }
    return line.substr(first, line.find_last_not_of(kBlanks) - first + 1);
}

// Calls read(line) for every line of the text, trimmed; the text after its last line break is a
// line when it is not empty.
template <typename Read>
void ForEachLine(std::string_view text, Read read) {
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        read(Trimmed(text.substr(0, end)));
        text.remove_prefix(std::min(end + 1, text.size()));
    }
}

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
    ListConditions conditions;
    ForEachLine(text, [&](std::string_view line) {
        if (conditions.Read(line)) {
            ++counts.comments;
            return;
        }
        if (!conditions.Active()) {
            ++counts.skippedInactive;
            return;
        }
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
        if (line.empty() || line.starts_with('#') || line.starts_with('!')) {
            return;
        }
        if (line.starts_with("||") || line.starts_with("@@")) {
            const FilterLine read = ReadFilterLine(line);
            if (read.kind == Kind::kBlock || read.kind == Kind::kException) {
                Add(rules_, read.host,
                    read.options | (read.kind == Kind::kException ? kExceptionVariant : 0));
            }
            return;
        }
        if (line.ends_with('.')) {
            line.remove_suffix(1);
        }
        if (IsHostName(line)) {
            Add(rules_, line, 0);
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
            entries.back().rules |= rules;
        } else {
            entries.push_back({hostOf(rule), rules});
        }
    }
    return HostFilter(entries);
}

}  // namespace lumaru

#include "filter/public_suffix_list.h"

#include <string>
#include <unordered_map>
#include <vector>

#include "filter/host_hash.h"
#include "filter/host_name.h"
#include "filter/list_lines.h"

namespace lumaru {

PublicSuffixList PublicSuffixList::Read(std::string_view text) {
    std::unordered_map<std::string, std::uint8_t> flags;
    PublicSuffixList list;
    ForEachLine(text, [&](std::string_view line) {
        // A rule is the line's first word.
        line = line.substr(0, line.find_first_of(" \t"));
        if (line.empty() || line.starts_with("//")) {
            return;
        }
        std::uint8_t kind = kRule;
        if (line.starts_with('!')) {
            kind = kException;
            line.remove_prefix(1);
        } else if (line.starts_with("*.")) {
            kind = kWildcard;
            line.remove_prefix(2);
        }
        if (!IsHostName(line)) {
            return;  // Unicode rules, wildcards elsewhere, empty labels
        }
        std::string suffix(line);
        for (char& c : suffix) {
            c = AsciiLower(c);
        }
        flags[suffix] |= kind;
        ++list.rules_;
        // Every parent is marked, so that a lookup stops at the first suffix that is in no rule.
        for (std::size_t dot = suffix.find('.'); dot != std::string::npos;
             dot = suffix.find('.', dot + 1)) {
            flags[suffix.substr(dot + 1)] |= kInner;
        }
    });
    std::vector<PackedHostTable::Entry> entries;
    entries.reserve(flags.size());
    for (const auto& [suffix, kinds] : flags) {
        entries.push_back({suffix, kinds});
    }
    list.suffixes_ = PackedHostTable(entries);
    return list;
}

std::size_t PublicSuffixList::SuffixLength(std::string_view host) const noexcept {
    if (host.ends_with('.')) {
        host.remove_suffix(1);
    }
    if (host.empty() || host.size() > kMaxHostLength || host.back() == '.' ||
        IsAddressLiteral(host)) {
        return 0;
    }
    // Suffixes from the last label on: the longest that a rule makes public wins, an exception
    // at once hands it to its parent, and the last label is public when nothing else is ("*").
    std::size_t length = 0;
    std::size_t parentLength = 0;
    std::uint8_t parentFlags = 0;
    std::uint64_t hash = kHostHashSeed;
    for (std::size_t at = host.size(); at-- > 0;) {
        hash = HostHashStep(hash, host[at]);
        if (at != 0 && host[at - 1] != '.') {
            continue;
        }
        if (host[at] == '.') {
            return 0;  // an empty label ("a..b", ".a"): no host name
        }
        const std::size_t suffixLength = host.size() - at;
        const std::uint8_t flags = suffixes_.Find(host.substr(at), hash);
        if (flags & kException) {
            return parentLength;
        }
        if (parentLength == 0 || (flags & kRule) || (parentFlags & kWildcard)) {
            length = suffixLength;
        }
        if (flags == 0 && !(parentFlags & kWildcard)) {
            break;
        }
        parentLength = suffixLength;
        parentFlags = flags;
    }
    // The label before the suffix may not be empty either (".example").
    if (length < host.size() &&
        (length + 1 == host.size() || host[host.size() - length - 2] == '.')) {
        return 0;
    }
    return length;
}

std::string_view PublicSuffixList::RegistrableDomain(std::string_view host) const noexcept {
    return RegistrableDomain(host, SuffixLength(host));
}

std::string_view PublicSuffixList::RegistrableDomain(std::string_view host,
                                                     std::size_t suffix) noexcept {
    if (host.ends_with('.')) {
        host.remove_suffix(1);
    }
    if (suffix == 0 || suffix >= host.size()) {
        return host;
    }
    // host[size - suffix - 1] is the dot before the suffix.
    const std::size_t dot = host.rfind('.', host.size() - suffix - 2);
    return dot == std::string_view::npos ? host : host.substr(dot + 1);
}

}  // namespace lumaru

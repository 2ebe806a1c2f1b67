#pragma once

// The ad and malware host filter: whole-host block and exception rules, looked up for a host and
// each of its parent domains. Built once by HostFilterBuilder, then read-only: Match allocates
// nothing and takes no lock, so any number of threads may call it at once.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "filter/packed_host_table.h"

namespace lumaru {

class HostFilter {
public:
    enum class Verdict : std::uint8_t { kNone, kBlocked, kAllowed };

    // An empty filter: matches nothing.
    HostFilter() = default;

    // Looks up the host, letter case ignored and one trailing dot dropped, and each of its parent
    // domains; an address (IPv4 or a bracketed IPv6 literal) is looked up as a whole only. An
    // exception on the host or any parent wins over a block, and an "important" block over both.
    // An empty host or one longer than 253 bytes matches nothing.
    Verdict Match(std::string_view host) const noexcept;

    bool Blocks(std::string_view host) const noexcept { return Match(host) == Verdict::kBlocked; }

    // How many hosts carry a rule.
    std::size_t size() const noexcept { return hosts_.size(); }
    bool empty() const noexcept { return hosts_.size() == 0; }

private:
    friend class HostFilterBuilder;

    // What the rules on one host say, OR-ed together.
    static constexpr std::uint8_t kBlock = 1;
    static constexpr std::uint8_t kImportantBlock = 2;
    static constexpr std::uint8_t kAllow = 4;

    using Entry = PackedHostTable::Entry;

    // Entries with distinct hosts of 1 to 253 bytes, their flags the rules above.
    explicit HostFilter(std::span<const Entry> entries) : hosts_(entries) {}

    PackedHostTable hosts_;
};

}  // namespace lumaru

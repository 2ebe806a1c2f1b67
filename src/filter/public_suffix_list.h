#pragma once

// The public suffix list (publicsuffix.org, "effective_tld_names.dat"): the suffixes under which
// anyone may register a name ("com", "co.uk", "github.io"), so that a host's registrable domain
// can be told: its public suffix and the one label before it. The ad-block filter decides by it
// whether a request goes to the site of its page (first party) or elsewhere (third party).

#include <cstddef>
#include <string_view>

#include "filter/packed_host_table.h"

namespace lumaru {

class PublicSuffixList {
public:
    // An empty list: every host's last label is its public suffix, as the list's own default
    // rule "*" says.
    PublicSuffixList() = default;

    // Reads the list's text: one rule a line, "//" comment lines, normal rules ("co.uk"),
    // wildcard rules ("*.ck") and exception rules ("!www.ck"), from the ICANN and the private
    // sections alike. Rules in Unicode are passed over (hosts arrive in their "xn--" form and the
    // list's ASCII forms of them are not given), and so is any line that is no rule.
    static PublicSuffixList Read(std::string_view text);

    // The length of the host's public suffix, letter case ignored, one trailing dot allowed (not
    // counted); the whole host's length when it is itself a public suffix. 0 for an empty host,
    // an address (IPv4, bracketed IPv6), or an empty label within the suffix or next to it.
    std::size_t SuffixLength(std::string_view host) const noexcept;

    // The host's registrable domain, a view into it: its public suffix and the label before it.
    // The host itself (without a trailing dot) when it is an address or a public suffix, or when
    // it has no suffix at all.
    std::string_view RegistrableDomain(std::string_view host) const noexcept;

    // The same from the host and the SuffixLength already found for it.
    static std::string_view RegistrableDomain(std::string_view host,
                                              std::size_t suffixLength) noexcept;

    std::size_t size() const noexcept { return rules_; }
    std::size_t MemoryBytes() const noexcept { return suffixes_.MemoryBytes(); }

private:
    // Flags of a suffix in the table.
    static constexpr std::uint8_t kRule = 1;       // "co.uk"
    static constexpr std::uint8_t kWildcard = 2;   // "*.ck": every label under it
    static constexpr std::uint8_t kException = 4;  // "!www.ck": not a public suffix
    static constexpr std::uint8_t kInner = 8;      // a parent of a longer rule: look further

    PackedHostTable suffixes_;
    std::size_t rules_ = 0;
};

}  // namespace lumaru

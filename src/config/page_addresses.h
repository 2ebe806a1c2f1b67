#pragma once

#include <array>
#include <string>
#include <string_view>

#include "common/endpoints.h"

namespace lumaru {

// The outside addresses the maker may move from the configuration page, without a new release:
// one optional key each in the article, laid over the compiled defaults of the endpoints table.
struct PageAddressKey {
    std::string_view key;               // the article's key, "[key]=value[/key]"
    std::string& (*field)(Endpoints&);  // the endpoint it moves
    bool isBase;                        // a scheme and host that paths follow: no trailing "/"
    std::string_view placeholder = {};  // a place the address must keep, e.g. "{room}"
};

inline constexpr std::size_t kPageAddressCount = 15 + kMovableFilterLists.size();
extern const std::array<PageAddressKey, kPageAddressCount> kPageAddressKeys;

// The values of those keys as the page wrote them (GBK), in kPageAddressKeys' order; empty when
// a key is missing.
using PageAddresses = std::array<std::string, kPageAddressCount>;

// The address a page value stands for: the value without surrounding blanks, when that is an
// http or https address with a host and nothing but printable ASCII; a base loses its trailing
// "/". Empty for anything else, which leaves the compiled default.
std::string PageAddressValue(std::string_view value, bool isBase);

// The endpoints with every usable page address laid over its entry; the other entries as they
// were.
Endpoints WithPageAddresses(Endpoints endpoints, const PageAddresses& addresses);

}  // namespace lumaru

#include "search/search_address.h"

#include "text/text_encodings.h"

namespace lumaru {

std::string VideoSearchAddress(std::string_view base, std::string_view gbkTitle) {
    std::string address(base);
    address += "/index.php?kw=";
    address += UrlEncode(AnsiToUtf8(gbkTitle));
    address += "&from=";
    return address;
}

std::optional<std::string> SiteSearchAddress(const std::array<std::string, 5>& searchHosts,
                                             int route, std::string_view gbkTitle) {
    if (route < 0 || route >= static_cast<int>(SiteSearchTable.size())) {
        return std::nullopt;
    }
    const auto index = static_cast<std::size_t>(route);
    const SiteSearchEntry& entry = SiteSearchTable[index];
    std::string address = searchHosts[index];
    address += entry.pathAndKey;
    if (entry.escapeUtf8) {
        address += UrlEncode(gbkTitle, /*keepUnreserved=*/false, /*toUtf8=*/true);
    } else {
        address += gbkTitle;
    }
    return address;
}

}  // namespace lumaru

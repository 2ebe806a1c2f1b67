#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace lumaru {

// The video search site's result page for a title: `base` (the site's scheme and host), then
// "/index.php?kw=", the title's UTF-8 bytes each as %XX (letters and digits too), then "&from=".
// An empty title leaves nothing between "kw=" and "&from=".
std::string VideoSearchAddress(std::string_view base, std::string_view gbkTitle);

// One platform's search page: the path and query key that follow its host, and whether the query
// goes as typed or as escaped UTF-8.
struct SiteSearchEntry {
    std::string_view pathAndKey;
    bool escapeUtf8;
};

// The platforms' search pages by route, for the routes that have one (0 to 4): iQiyi, Tencent
// Video, Mango TV, LeTV, Soku.
inline constexpr std::array<SiteSearchEntry, 5> SiteSearchTable = {{
    {"/so/q_", false},
    {"/x/search/?q=", true},
    {"/so/k-", false},
    {"/s?wd=", true},
    {"/search_video/q_", false},
}};

// Where the main window's search bar sends the browser for `gbkTitle` with route `route`
// selected: the route's search host and path, then the title as typed or escaped. nullopt for a
// route without a search page (5 to 8, or none selected). The result is GBK text.
std::optional<std::string> SiteSearchAddress(const std::array<std::string, 5>& searchHosts,
                                             int route, std::string_view gbkTitle);

}  // namespace lumaru

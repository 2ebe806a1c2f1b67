#pragma once

// The catalogue's pages turned into rows: pure functions of the page text (GBK, as fetched).

#include <string>
#include <string_view>
#include <vector>

namespace lumaru {

// A film row of a list page: groups 1 detail link, 2 title, 3 alignment, 4 colour, 5 region.
inline constexpr std::string_view kListRowPattern =
    "<a href=\"(.*?)\" target=\"_blank\">(.*?)</a></td>\r\n"
    "<td align=\"(.*?)\"><font color=\"(.*?)\">(.*?)</font></td>";
// The play address in a detail page's copy box.
inline constexpr std::string_view kPlayAddressPattern = "id='copy_yah' value='(.*?)'";
// An entry of the blog list: groups 1 title, 2 play address without its leading C.
inline constexpr std::string_view kBlogEntryPattern = ".(.*?)C(.*?)<br />";

// A film row of a category's list page: the detail page link (relative to the site's base),
// the title and the region.
struct ListedFilm {
    std::string detailLink;
    std::string title;
    std::string region;
};

// An entry of the blog list: the title and the play address, which always starts with "C".
struct BlogFilm {
    std::string title;
    std::string playAddress;
};

// Every film row of a list page, in page order. The row pattern needs "\r\n" between the title
// cell and the region cell, so a page with bare line feeds gives no rows.
std::vector<ListedFilm> ParseCategoryList(std::string_view page);

// The play address of a detail page: the last one on the page wins; empty when there is none.
std::string ParsePlayAddress(std::string_view page);

// Every entry of the blog list. An entry's first character is not part of its title, and the
// title ends at the first letter c of either case.
std::vector<BlogFilm> ParseBlogList(std::string_view page);

}  // namespace lumaru

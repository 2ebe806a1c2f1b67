#pragma once

#include <stop_token>
#include <string_view>

#include "common/list_sink.h"

namespace lumaru {

// At most this many detail pages of one category are read from the site at once.
inline constexpr int kDetailPagesInFlight = 4;

// Fills the catalogue list with the films of one category: the list is emptied, the list page
// at `siteBase` + `path` read, and one row inserted per film, in page order, with its number,
// `label` (GBK), detail page address, title and region. The detail pages are then read, up to
// kDetailPagesInFlight at once, and each row's play address (column 4) is written as its page
// arrives; a detail page that fails leaves it empty. When the run is complete the list holds
// exactly what reading the pages one after another would have given. A stop request aborts every
// read in flight and ends the run; the list's status line tells how far the run has come.
void ScrapeCategory(std::string_view siteBase, std::string_view label, std::string_view path,
                    ListSink& list, std::stop_token stop);

// Fills the catalogue list from the blog post at `address`: read first, then the list emptied
// and one row per entry written, numbered from 1, with its title, play address and the label
// "少儿不宜".
void ScrapeBlogList(std::string_view address, ListSink& list, std::stop_token stop);

}  // namespace lumaru

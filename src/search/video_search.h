#pragma once

#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace lumaru {

class ListSink;

// The search window's list: "序号", "集数", "播放地址", "电影名称".
inline constexpr int kSearchColumnNumber = 0;
inline constexpr int kSearchColumnEpisode = 1;
inline constexpr int kSearchColumnPlayAddress = 2;
inline constexpr int kSearchColumnName = 3;

enum class SearchKind { Series, Movies };

// The result page's entries for each kind.
inline constexpr std::string_view kSeriesPattern =
    R"re(<a href="(\S{1,100})" data-logger="ctype=play&eppos=(.*?)")re";
inline constexpr std::string_view kMoviesPattern =
    R"re(</span><a href="(\S{1,100})" target="(.*?)&r=t&type=(.*?)">(.*?)</a>)re";

// One row of results, by column. Series rows read "第<episode>集" and carry the searched title as
// their name; film rows carry the searched title in the episode column and the name the page
// gives the film.
struct SearchRow {
    std::string episode;
    std::string playAddress;
    std::string name;

    bool operator==(const SearchRow&) const = default;
};

// The rows a result page (GBK) holds, in page order.
std::vector<SearchRow> ParseSearchPage(SearchKind kind, std::string_view gbkPage,
                                       std::string_view gbkTitle);

// Empties the list, asks the video search site at `base` for `gbkTitle` and appends one row per
// entry of the kind. Each row is written number, address, episode, name. The list's status line
// says that the search runs, and why the list stayed empty when the page could not be had or
// held nothing. A stop request ends the search between rows and aborts the fetch.
void SearchSeries(ListSink& list, std::string_view base, std::string_view gbkTitle,
                  std::stop_token stop);
void SearchMovies(ListSink& list, std::string_view base, std::string_view gbkTitle,
                  std::stop_token stop);

// The rows a top-down scan deletes as duplicates, as indexes of the list before any deletion,
// ascending. A row goes when its address occurs, starting at a character start, anywhere inside
// the addresses kept so far (each followed by "\r\n"); an empty address counts as found once
// anything was kept. So the first row always stays, and a later address contained in an earlier
// one goes while a longer one that contains an earlier one stays.
std::vector<int> DuplicateRows(const std::vector<std::string>& gbkAddresses);

// Reads the play addresses in one go and deletes the duplicate rows in one step.
void RemoveDuplicateRows(ListSink& list, std::stop_token stop);

}  // namespace lumaru

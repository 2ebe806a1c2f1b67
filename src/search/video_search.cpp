#include "search/video_search.h"

#include "common/list_sink.h"
#include "net/fetch_page.h"
#include "regex/regex_object.h"
#include "search/search_address.h"
#include "text/text_encodings.h"
#include "text/text_search.h"

namespace lumaru {
namespace {

// The list's status texts are written here in UTF-8; the list takes GBK.
std::string Gbk(const char* utf8) {
    return Utf8ToAnsi(utf8);
}

void RunSearch(SearchKind kind, ListSink& list, std::string_view base, std::string_view gbkTitle,
               std::stop_token stop) {
    list.DeleteAllRows();
    list.ShowStatus(Gbk("正在搜索…"));
    const std::string page = FetchPage(VideoSearchAddress(base, gbkTitle), {.stop = stop});
    if (stop.stop_requested()) {
        list.ShowStatus("");
        return;
    }
    if (page.empty()) {
        list.ShowStatus(Gbk("没能打开搜索结果页"));
        return;
    }
    const std::vector<SearchRow> rows = ParseSearchPage(kind, page, gbkTitle);
    if (rows.empty()) {
        list.ShowStatus(Gbk(kind == SearchKind::Series ? "搜索结果页上没有电视剧的播放地址"
                                                       : "搜索结果页上没有电影的播放地址"));
        return;
    }
    list.ShowStatus("");
    for (const SearchRow& row : rows) {
        const int index = stop.stop_requested() ? -1 : list.AppendRow(stop);
        if (index < 0) {
            // Stopped, or the list is gone.
            list.ShowStatus("");
            return;
        }
        // No other worker writes this list meanwhile, so the count just after the insertion is
        // the new row's index plus one.
        list.SetCell(index, kSearchColumnNumber, std::to_string(index + 1));
        list.SetCell(index, kSearchColumnPlayAddress, row.playAddress);
        list.SetCell(index, kSearchColumnEpisode, row.episode);
        list.SetCell(index, kSearchColumnName, row.name);
    }
}

}  // namespace

std::vector<SearchRow> ParseSearchPage(SearchKind kind, std::string_view gbkPage,
                                       std::string_view gbkTitle) {
    RegexObject matcher;
    matcher.Create(kind == SearchKind::Series ? kSeriesPattern : kMoviesPattern, gbkPage);
    const int count = matcher.MatchCount();
    std::vector<SearchRow> rows;
    rows.reserve(static_cast<std::size_t>(count));
    static const std::string episodeBefore = Utf8ToAnsi("第");
    static const std::string episodeAfter = Utf8ToAnsi("集");
    for (int match = 1; match <= count; ++match) {
        SearchRow row;
        row.playAddress = matcher.SubmatchText(match, 1);
        if (kind == SearchKind::Series) {
            row.episode = episodeBefore + matcher.SubmatchText(match, 2) + episodeAfter;
            row.name = gbkTitle;
        } else {
            row.episode = gbkTitle;
            row.name = matcher.SubmatchText(match, 2);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

void SearchSeries(ListSink& list, std::string_view base, std::string_view gbkTitle,
                  std::stop_token stop) {
    RunSearch(SearchKind::Series, list, base, gbkTitle, std::move(stop));
}

void SearchMovies(ListSink& list, std::string_view base, std::string_view gbkTitle,
                  std::stop_token stop) {
    RunSearch(SearchKind::Movies, list, base, gbkTitle, std::move(stop));
}

std::vector<int> DuplicateRows(const std::vector<std::string>& gbkAddresses) {
    std::string kept;
    std::vector<int> duplicates;
    for (std::size_t row = 0; row < gbkAddresses.size(); ++row) {
        const std::string& address = gbkAddresses[row];
        // FindText compares at character starts only, and finds an empty text in any non-empty
        // one.
        if (FindText(kept, address) != 0) {
            duplicates.push_back(static_cast<int>(row));
        } else {
            kept += address;
            kept += "\r\n";
        }
    }
    return duplicates;
}

void RemoveDuplicateRows(ListSink& list, std::stop_token stop) {
    const std::vector<std::string> addresses = list.ColumnTexts(kSearchColumnPlayAddress, stop);
    if (stop.stop_requested()) {
        return;
    }
    std::vector<int> duplicates = DuplicateRows(addresses);
    if (!duplicates.empty()) {
        list.DeleteRows(std::move(duplicates));
    }
}

}  // namespace lumaru

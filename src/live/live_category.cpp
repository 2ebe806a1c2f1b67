#include "live/live_category.h"

#include "net/fetch_page_http.h"
#include "regex/regex_object.h"
#include "text/text_encodings.h"
#include "text/text_search.h"

namespace lumaru {

std::vector<LiveRoomRow> ParseLiveRooms(std::string_view page) {
    RegexObject entries;
    entries.Create(kRoomEntryPattern, page);
    const int count = entries.MatchCount();
    std::vector<LiveRoomRow> rows;
    rows.reserve(static_cast<std::size_t>(count));
    for (int match = 1; match <= count; ++match) {
        rows.push_back({.number = std::to_string(match),
                        .title = entries.SubmatchText(match, 2),
                        .roomId = entries.SubmatchText(match, 1)});
    }
    return rows;
}

void ScrapeLiveCategory(std::string_view path, ListSink& list, std::stop_token stop) {
    const std::string address = CurrentEndpoints().liveSite + std::string(path);
    const std::vector<LiveRoomRow> rows = ParseLiveRooms(FetchPageHttp(address, {.stop = stop}));
    for (const LiveRoomRow& row : rows) {
        if (stop.stop_requested()) {
            return;
        }
        const int index = list.AppendRow(stop);
        if (index < 0) {
            return;  // stopped while waiting, or the list is gone
        }
        list.SetCell(index, kRoomNumberColumn, row.number);
        list.SetCell(index, kRoomIdColumn, row.roomId);
        list.SetCell(index, kRoomTitleColumn, row.title);
    }
    if (!stop.stop_requested()) {
        list.ShowStatus(rows.empty() ? Utf8ToAnsi("没有读到房间") : std::string());
    }
}

std::string RoomPlayerAddress(std::string_view room, const Endpoints& endpoints) {
    return ReplaceAll(endpoints.roomPlayer, "{room}", room);
}

}  // namespace lumaru

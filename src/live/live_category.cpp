#include "live/live_category.h"

#include "net/fetch_page_http.h"
#include "regex/regex_object.h"
#include "text/text_encodings.h"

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
    // One pass over the template, so that a room number typed as "{liveSite}" stays as typed.
    constexpr std::string_view kRoom = "{room}";
    constexpr std::string_view kLiveSite = "{liveSite}";
    const std::string_view player = endpoints.roomPlayer;
    std::string address;
    for (std::size_t at = 0; at < player.size();) {
        if (player.substr(at).starts_with(kRoom)) {
            address.append(room);
            at += kRoom.size();
        } else if (player.substr(at).starts_with(kLiveSite)) {
            address.append(endpoints.liveSite);
            at += kLiveSite.size();
        } else {
            address.push_back(player[at++]);
        }
    }
    return address;
}

}  // namespace lumaru

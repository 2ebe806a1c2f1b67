#pragma once

// The live platform's room directory, without windows: which page each category button reads,
// how a category page becomes rows of the room list, and the address a room plays at.

#include <array>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "common/endpoints.h"
#include "common/list_sink.h"

namespace lumaru {

// One category of the live site: the button of the live window that shows it, its caption
// (UTF-8, for the window) and the path of its page below the live site's host, used exactly
// as written (some end in "/", some do not).
struct LiveCategory {
    const char* button;
    const char* caption;
    const char* path;
};

inline constexpr std::array<LiveCategory, 16> LiveCategoryTable = {{
    {"按钮1", "YY首页", "/"},
    {"按钮5", "潮音乐", "/music/"},
    {"按钮2", "好声音", "/singing/"},
    {"按钮3", "脱口秀", "/show/"},
    {"按钮4", "热舞", "/dancing/"},
    {"按钮6", "潮人", "/ts/"},
    {"按钮7", "体育", "/sport/"},
    {"按钮8", "明星", "/star/"},
    {"按钮9", "酷玩", "/cool/"},
    {"按钮10", "LOL", "/game/lol"},
    {"按钮11", "DNF", "/game/dnf"},
    {"按钮12", "CF", "/game/cf"},
    {"按钮13", "DATA", "/game/dota"},
    {"按钮14", "炉石", "/game/hearthstone"},
    {"按钮15", "手游", "/mobilegames"},
    {"按钮16", "其他", "/others"},
}};

// One room entry of a category page: group 1 is the room number ("data-sid"), group 2 the title
// of the first `title="…" target="` that follows, however far on.
inline constexpr std::string_view kRoomEntryPattern =
    R"re(class="video-item" data-sid="(.*?)" data-ssid[\s\S]*?title="(.*?)" target=")re";

// Columns of the room list.
inline constexpr int kRoomNumberColumn = 0;  // "序号": 1, 2, … in page order
inline constexpr int kRoomTitleColumn = 1;   // "房间名"
inline constexpr int kRoomIdColumn = 2;      // "房间ID": what a room is played by

// One row of the room list; GBK texts as the page had them.
struct LiveRoomRow {
    std::string number;
    std::string title;
    std::string roomId;

    bool operator==(const LiveRoomRow&) const = default;
};

// The rows of a category page (GBK), one per room entry, in page order, numbered from "1".
std::vector<LiveRoomRow> ParseLiveRooms(std::string_view page);

// Fetches the category page at `path` below the live site and appends its rows to the list,
// each row's cells written number, room, title. Writes nothing after the stop is requested.
// Leaves the list's status line empty when rows came and says so when none did.
void ScrapeLiveCategory(std::string_view path, ListSink& list, std::stop_token stop);

// The room player's address for a room number as typed: every "{room}" of the endpoints'
// player template becomes the number, unchanged (GBK), and "{liveSite}" the live site.
std::string RoomPlayerAddress(std::string_view room,
                              const Endpoints& endpoints = CurrentEndpoints());

}  // namespace lumaru

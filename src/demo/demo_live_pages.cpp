#include "demo/demo_live_pages.h"

#include <array>
#include <memory>
#include <optional>

#include "demo/html_text.h"
#include "live/live_category.h"

namespace lumaru::demo {
namespace {

constexpr std::string_view kLivePrefix = "/live";

// What the demo's anchors are streaming; each category's rooms take four of these in turn.
constexpr std::array<const char*, 8> kShows = {
    "午夜点歌台", "新人报到", "连麦PK",     "周末狂欢夜",
    "老歌回忆杀", "冲榜之夜", "今晚不下播", "听众点播",
};

constexpr int kRoomsPerCategory = 4;

std::string RoomNumber(std::size_t category, int room) {
    return std::to_string(52000000 + static_cast<int>(category) * 1000 + room * 37 + 11);
}

// One room as the live site lists it: the room number on the list item, a cover, then the
// linked title. `title` empty leaves the title link without its attribute.
std::string RoomEntry(const std::string& base, const std::string& number, const std::string& title,
                      const std::string& anchor) {
    const std::string room = base + std::string(kLivePrefix) + "/" + number + "/" + number;
    std::string entry = "<li class=\"video-item\" data-sid=\"" + number + "\" data-ssid=\"" +
                        number + "\" data-type=\"live\">\n";
    entry += "  <a class=\"video-cover\" href=\"" + room + "\">&#9654;</a>\n";
    entry += "  <a class=\"video-title\" href=\"" + room + "\"";
    if (!title.empty()) {
        entry += " title=\"" + HtmlEscape(title) + "\" target=\"_blank\"";
    }
    entry += ">" + HtmlEscape(title.empty() ? "（标题未填写）" : title) + "</a>\n";
    entry += "  <span class=\"video-owner\">主播：" + HtmlEscape(anchor) + "</span>\n</li>\n";
    return entry;
}

std::string CategoryPage(const std::string& base, std::size_t index) {
    const LiveCategory& category = LiveCategoryTable[index];
    std::string list = "<ul class=\"video-list\">\n";
    for (int room = 0; room < kRoomsPerCategory; ++room) {
        const std::string show = kShows[(index + static_cast<std::size_t>(room)) % kShows.size()];
        std::string title = std::string(category.caption) + " · " + show;
        // The home page's second room has no title of its own, as happens on the real site.
        if (index == 0 && room == 1) {
            title.clear();
        }
        list += RoomEntry(base, RoomNumber(index, room), title,
                          "演示主播" + std::to_string(index * kRoomsPerCategory + room + 1));
    }
    list += "</ul>\n";
    const std::string heading = std::string("YY直播 · ") + category.caption;
    return StyledPage(heading, "<h1>" + HtmlEscape(heading) + "</h1>\n" + list);
}

HttpReply Html(std::string body, int status = 200) {
    HttpReply reply;
    reply.status = status;
    reply.body = std::move(body);
    return reply;
}

// "/live/<room>/<room>": the live site's own page of a room, naming the room it was asked for;
// nothing when the path is not a room page (the two numbers differ, or there are more parts).
std::optional<HttpReply> RoomPage(std::string_view path) {
    path.remove_prefix(kLivePrefix.size() + 1);
    const std::size_t slash = path.find('/');
    if (slash == std::string_view::npos || path.substr(0, slash) != path.substr(slash + 1)) {
        return std::nullopt;
    }
    const std::string room = PercentDecode(path.substr(0, slash));
    const std::string title = "YY直播间 " + room;
    return Html(StyledPage(
        title, "<h1>YY直播间</h1><div class=\"label\">房间号：</div><div class=\"big\">" +
                   (room.empty() ? std::string("（空）") : HtmlEscape(room)) +
                   "</div><div class=\"player\">&#9654;</div><div class=\"note\">演示版的直播间"
                   "页面：真实版本在这里打开直播平台的房间页面。</div>"));
}

}  // namespace

void AddLivePages(PageTable& pages, const std::string& base) {
    auto categories = std::make_shared<std::vector<std::pair<std::string, std::string>>>();
    for (std::size_t index = 0; index < LiveCategoryTable.size(); ++index) {
        categories->emplace_back(std::string(kLivePrefix) + LiveCategoryTable[index].path,
                                 CategoryPage(base, index));
    }
    pages.Add(std::string(kLivePrefix) + "/", [categories](const HttpRequest& request) {
        for (const auto& [path, page] : *categories) {
            if (request.path == path) {
                return Html(page);
            }
        }
        if (std::optional<HttpReply> room = RoomPage(request.path)) {
            return *room;
        }
        return Html(StyledPage("没有这个分类", "<h1>直播站没有这个分类</h1>"), 404);
    });
}

}  // namespace lumaru::demo

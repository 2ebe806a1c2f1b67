#include "demo/demo_live_pages.h"

#include <array>
#include <memory>

#include "demo/html_text.h"
#include "live/live_category.h"

namespace lumaru::demo {
namespace {

constexpr std::string_view kLivePrefix = "/live";
constexpr std::string_view kPlayerPrefix = "/livestatic/s/";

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
    const std::string room =
        base + std::string(kPlayerPrefix) + number + "/" + number + "/yycomscene.swf";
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

// "/livestatic/s/<room>/<room>/yycomscene.swf": a page naming the room it was asked for, where
// the real host serves its Flash room player.
HttpReply PlayerPage(const HttpRequest& request) {
    std::string_view rest = request.path;
    rest.remove_prefix(kPlayerPrefix.size());
    const std::string room = PercentDecode(rest.substr(0, rest.find('/')));
    const std::string title = "YY直播间 " + room;
    return Html(StyledPage(
        title, "<h1>YY直播间</h1><div class=\"label\">房间号：</div><div class=\"big\">" +
                   (room.empty() ? std::string("（空）") : HtmlEscape(room)) +
                   "</div><div class=\"player\">&#9654;</div><div class=\"note\">演示版的直播间"
                   "页面：真实版本在这里打开直播平台的房间播放器。</div>"));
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
        return Html(StyledPage("没有这个分类", "<h1>直播站没有这个分类</h1>"), 404);
    });
    pages.Add(std::string(kPlayerPrefix), PlayerPage);
}

}  // namespace lumaru::demo

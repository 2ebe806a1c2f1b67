#include "demo/demo_catalogue_pages.h"

#include <array>
#include <memory>
#include <thread>

#include "demo/html_text.h"
#include "text/text_encodings.h"

namespace lumaru::demo {
namespace {

// A category of the demo site: the list page's query and the words its film titles are made of.
struct DemoCategory {
    std::string_view query;  // "" for the newest films at "/"
    std::string_view name;
    std::array<std::string_view, 6> firsts;
    std::array<std::string_view, 6> seconds;
};

constexpr std::string_view kRegions[] = {"大陆", "香港", "台湾", "美国", "日本", "韩国", "法国"};

constexpr DemoCategory kCategories[] = {
    {"",
     "最新",
     {"春天", "远方", "星河", "海边", "山城", "夜航"},
     {"的约定", "来信", "之歌", "往事", "少年", "故事"}},
    {"7.html",
     "动作",
     {"雷霆", "烈火", "孤胆", "极速", "暗影", "铁血"},
     {"追击", "营救", "风暴", "行动", "猎手", "突围"}},
    {"8.html",
     "喜剧",
     {"开心", "疯狂", "好运", "糊涂", "欢乐", "奇妙"},
     {"一家人", "假期", "邻居", "大作战", "婚礼", "旅程"}},
    {"9.html",
     "爱情",
     {"初恋", "月光", "微风", "午后", "雨季", "晚安"},
     {"恋人", "情书", "之约", "时光", "心事", "重逢"}},
    {"10.html",
     "科幻",
     {"星际", "未来", "量子", "银河", "机械", "深空"},
     {"边境", "纪元", "迷城", "信号", "觉醒", "方舟"}},
    {"11.html",
     "恐怖",
     {"午夜", "迷雾", "古宅", "夜半", "荒村", "镜中"},
     {"回声", "怪谈", "低语", "来客", "秘密", "惊魂"}},
    {"12.html",
     "剧情",
     {"父亲", "小镇", "归途", "岁月", "长河", "老街"},
     {"的日子", "人家", "往事", "故乡", "回忆", "长歌"}},
    {"13.html",
     "战争",
     {"烽火", "钢铁", "黎明", "长城", "雪原", "孤岛"},
     {"阵地", "防线", "前哨", "突击", "战歌", "远征"}},
    {"14.html",
     "伦理",
     {"围城", "花样", "浮生", "错位", "暗涌", "迷途"},
     {"人生", "年华", "之间", "抉择", "心结", "秘密"}},
    {"5.html",
     "微电影",
     {"一分钟", "地铁", "路口", "咖啡", "窗外", "天台"},
     {"的光", "上的人", "相遇", "时间", "风景", "约定"}},
};

// Films of one category page; number 7 of the newest films has no play address on its page.
constexpr int kFilmsPerCategory = 30;
constexpr int kFilmWithoutPlayAddress = 7;

int FilmId(int category, int film) {
    return 1000 + category * 100 + film;
}

std::string FilmTitle(const DemoCategory& category, int film) {
    return std::string(category.firsts[static_cast<std::size_t>(film % 6)]) +
           std::string(category.seconds[static_cast<std::size_t>((film / 6 + film) % 6)]) +
           (film >= 6 ? std::to_string(film / 6 + 1) : std::string());
}

HttpReply Gbk(std::string utf8Body) {
    HttpReply reply;
    reply.contentType = "text/html; charset=gbk";
    reply.body = Utf8ToAnsi(utf8Body);
    return reply;
}

// A list page as the site writes it: one table row per film, its lines ending in CRLF.
std::string ListPage(int index) {
    const DemoCategory& category = kCategories[index];
    std::string rows;
    for (int film = 0; film < kFilmsPerCategory; ++film) {
        rows += "<tr><td><a href=\"/resource/detail/" + std::to_string(FilmId(index, film)) +
                ".html\" target=\"_blank\">" + FilmTitle(category, film) +
                "</a></td>\r\n<td align=\"center\"><font color=\"#666666\">" +
                std::string(kRegions[film % std::size(kRegions)]) + "</font></td></tr>\r\n";
    }
    return "<html><head><meta charset=\"gbk\"><title>" + std::string(category.name) +
           " - 演示资源站</title></head><body>\r\n<h1>" + std::string(category.name) +
           "</h1>\r\n<table>\r\n" + rows + "</table>\r\n</body></html>\r\n";
}

// A detail page: the play address in a copy box, as the site shows it, or none at all.
std::string DetailPage(const std::string& base, int id) {
    const int category = (id - 1000) / 100;
    const int film = (id - 1000) % 100;
    std::string body = "<html><head><meta charset=\"gbk\"></head><body>\r\n<h1>" +
                       FilmTitle(kCategories[category], film) + "</h1>\r\n";
    if (!(category == 0 && film == kFilmWithoutPlayAddress)) {
        body += "<input type='text' id='copy_yah' value='" + base + "/v_demo" + std::to_string(id) +
                ".html' />\r\n";
    }
    return body + "</body></html>\r\n";
}

std::optional<int> CategoryOfQuery(std::string_view query) {
    for (std::size_t index = 1; index < std::size(kCategories); ++index) {
        if (kCategories[index].query == query) {
            return static_cast<int>(index);
        }
    }
    return std::nullopt;
}

std::optional<int> DetailId(std::string_view path) {
    constexpr std::string_view kPrefix = "/resource/detail/";
    constexpr std::string_view kSuffix = ".html";
    if (!path.starts_with(kPrefix) || !path.ends_with(kSuffix)) {
        return std::nullopt;
    }
    const std::string digits(
        path.substr(kPrefix.size(), path.size() - kPrefix.size() - kSuffix.size()));
    if (digits.empty() || digits.size() > 4 ||
        digits.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    const int id = std::stoi(digits);
    const int category = (id - 1000) / 100;
    const int film = (id - 1000) % 100;
    if (id < 1000 || category >= static_cast<int>(std::size(kCategories)) ||
        film >= kFilmsPerCategory) {
        return std::nullopt;
    }
    return id;
}

// The blog post of "少儿不宜2": one entry a line, a mark, the title, then the C value.
std::string BlogPage() {
    constexpr std::string_view kTitles[] = {"夜色温柔", "花样年华", "情迷午夜",
                                            "月下独白", "雨夜惊梦", "长夜漫漫"};
    std::string entries;
    int number = 0;
    for (std::string_view title : kTitles) {
        entries +=
            "★" + std::string(title) + "C值" + std::to_string(880000 + ++number) + "<br />\n";
    }
    // Each entry starts its own line: the entry pattern reads from a line's first character.
    return StyledPage("少儿不宜", "<h1>少儿不宜</h1><div class=\"label\">\n" + entries + "</div>");
}

}  // namespace

void AddCataloguePages(PageTable& pages, const std::string& base,
                       std::chrono::milliseconds pageDelay) {
    pages.Add("/resource/", [pageDelay](const HttpRequest& request) {
        std::this_thread::sleep_for(pageDelay);
        if (request.path == "/resource/" && request.query.empty()) {
            return Gbk(ListPage(0));
        }
        if (request.path == "/resource/list/") {
            if (const auto category = CategoryOfQuery(request.query)) {
                return Gbk(ListPage(*category));
            }
        }
        HttpReply missing = Gbk("<html><body>没有这个页面</body></html>");
        missing.status = 404;
        return missing;
    });
    pages.Add("/resource/detail/", [base, pageDelay](const HttpRequest& request) {
        std::this_thread::sleep_for(pageDelay);
        if (const auto id = DetailId(request.path)) {
            return Gbk(DetailPage(base, *id));
        }
        HttpReply missing = Gbk("<html><body>没有这部影片</body></html>");
        missing.status = 404;
        return missing;
    });
    auto blog = std::make_shared<const std::string>(BlogPage());
    pages.Add("/lumaru/films.html", [blog](const HttpRequest&) {
        HttpReply reply;
        reply.body = *blog;
        return reply;
    });
}

}  // namespace lumaru::demo

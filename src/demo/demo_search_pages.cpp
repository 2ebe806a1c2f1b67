#include "demo/demo_search_pages.h"

#include <array>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "demo/html_text.h"
#include "text/text_encodings.h"

namespace lumaru::demo {
namespace {

// One episode or film the demo search site knows, with the address of its play page in the demo
// world (the platforms' video page paths: "/v_" iQiyi, "/x/cover/" Tencent, "/v/" Mango,
// "/ptv/vplay/" LeTV, "/v_show/" Youku).
struct Episode {
    std::string site;
    std::string address;
    int number;
};

struct Film {
    std::string site;
    std::string address;
    std::string name;
};

struct Results {
    std::vector<Episode> episodes;
    std::vector<Film> films;
};

// The search site's result page in the markup its two kinds of entries have: episodes as links
// with a play logger, films as a link after the site's label whose target names the film. The
// page goes out in GBK, as the real site's does.
HttpReply ResultPage(const std::string& title, const Results& results) {
    std::string body = "<h1>视频搜索</h1><div class=\"label\">搜索：</div><div class=\"big\">" +
                       (title.empty() ? std::string("（空）") : HtmlEscape(title)) + "</div>";
    body += "<h2>剧集</h2><div class=\"episodes\">";
    for (const Episode& episode : results.episodes) {
        const std::string number = std::to_string(episode.number);
        body += "<div class=\"ep\"><a href=\"" + episode.address +
                "\" data-logger=\"ctype=play&eppos=" + number + "\" title=\"" + HtmlEscape(title) +
                "\">" + HtmlEscape(episode.site) + " 第" + number + "集</a></div>\n";
    }
    body += "</div><h2>电影</h2><ul class=\"films\">";
    for (const Film& film : results.films) {
        body += "<li><span class=\"site\">" + HtmlEscape(film.site) + "</span><a href=\"" +
                film.address + "\" target=\"" + HtmlEscape(film.name) + "&r=t&type=1\">" +
                HtmlEscape(film.name) + "</a></li>\n";
    }
    body += "</ul>";
    std::string page = StyledPage(title + " - 视频搜索", body);
    const std::string_view utf8Meta = "<meta charset=\"utf-8\">";
    if (const std::size_t at = page.find(utf8Meta); at != std::string::npos) {
        page.replace(at, utf8Meta.size(), "<meta charset=\"gbk\">");
    }
    HttpReply reply;
    reply.contentType = "text/html; charset=gbk";
    reply.body = Utf8ToAnsi(page);
    return reply;
}

// A few titles with their own entries; the rest get entries made from the title. Every list
// carries duplicates: the same address again, and an address that lies inside an earlier one.
Results KnownOrMadeUp(const std::string& base, const std::string& title) {
    Results results;
    if (title == "westworld") {
        for (int episode = 1; episode <= 10; ++episode) {
            results.episodes.push_back(
                {"腾讯视频", base + "/x/cover/westworld/e" + std::to_string(episode) + ".html",
                 episode});
        }
        results.episodes.push_back({"腾讯视频", base + "/x/cover/westworld/e3.html", 3});
        results.episodes.push_back({"优酷", base + "/v_show/id_XMwestworld.html?ep=1", 1});
        results.episodes.push_back({"优酷", base + "/v_show/id_XMwestworld.html?ep=12", 12});
        results.episodes.push_back({"优酷", base + "/v_show/id_XMwestworld.html?ep=1", 1});
        results.films.push_back({"爱奇艺", base + "/v_19rrwestworld1973.html", "westworld (1973)"});
        results.films.push_back({"芒果TV", base + "/v/westworld-1976.html", "futureworld"});
        results.films.push_back({"爱奇艺", base + "/v_19rrwestworld1973.html", "westworld"});
        return results;
    }
    if (title == "琅琊榜") {
        for (int episode = 1; episode <= 6; ++episode) {
            const std::string number = std::to_string(episode);
            results.episodes.push_back(
                {"爱奇艺", base + "/v_19rrlangya" + number + ".html?src=search", episode});
            // The same episode without the tracking suffix lies inside the address above.
            results.episodes.push_back(
                {"爱奇艺", base + "/v_19rrlangya" + number + ".html", episode});
        }
        results.episodes.push_back({"乐视视频", base + "/ptv/vplay/2015001.html", 1});
        results.films.push_back({"爱奇艺", base + "/v_19rrlangyafilm.html", "琅琊榜 电视剧版"});
        return results;
    }
    if (title == "绝地逃亡") {
        results.episodes.push_back({"芒果TV", base + "/v/juedi-making.html", 1});
        results.films.push_back({"爱奇艺", base + "/v_19rrjuedi2016.html", "绝地逃亡"});
        results.films.push_back({"腾讯视频", base + "/x/cover/juedi2016.html", "绝地逃亡（国语）"});
        results.films.push_back({"乐视视频", base + "/ptv/vplay/25901.html", "绝地逃亡（粤语）"});
        results.films.push_back({"爱奇艺", base + "/v_19rrjuedi2016.html", "绝地逃亡"});
        results.films.push_back({"优酷", base + "/v_show/id_XMjuedi.html", "绝地逃亡 花絮"});
        return results;
    }

    // Any other title, the empty one and a single letter included: entries named after it, at
    // addresses that differ from title to title.
    const std::string name = title.empty() ? std::string("热门推荐") : title;
    const std::string id = std::to_string(std::hash<std::string>{}(title) % 100000);
    const std::array<std::pair<const char*, std::string>, 3> sites = {{
        {"爱奇艺", base + "/v_19rr" + id + "e"},
        {"腾讯视频", base + "/x/cover/" + id + "/e"},
        {"优酷", base + "/v_show/id_XM" + id + "e"},
    }};
    for (const auto& [site, stem] : sites) {
        for (int episode = 1; episode <= 3; ++episode) {
            results.episodes.push_back({site, stem + std::to_string(episode) + ".html", episode});
        }
    }
    results.episodes.push_back({"爱奇艺", sites[0].second + "1.html", 1});
    results.episodes.push_back({"优酷", sites[2].second + "1", 1});
    results.films.push_back({"爱奇艺", base + "/v_19rrfilm" + id + ".html", name});
    results.films.push_back({"腾讯视频", base + "/x/cover/film" + id + ".html", name + "（国语）"});
    results.films.push_back({"乐视视频", base + "/ptv/vplay/" + id + ".html", name + " 预告"});
    results.films.push_back({"爱奇艺", base + "/v_19rrfilm" + id + ".html", name});
    return results;
}

// "/videosearch/index.php?kw=<escaped UTF-8>&from=": a result page for every title.
Page VideoSearchSite(const std::string& base) {
    return [base](const HttpRequest& request) {
        const std::string title = PercentDecode(QueryValue(request.query, "kw"));
        return ResultPage(title, KnownOrMadeUp(base, title));
    };
}

struct SearchSite {
    std::string_view folder;  // after "/sitesearch/"
    const char* name;
    std::string_view pathAndKey;
};

constexpr std::array<SearchSite, 5> kSearchSites = {{
    {"iqiyi", "爱奇艺搜索", "/so/q_"},
    {"qq", "腾讯视频搜索", "/x/search/?q="},
    {"mgtv", "芒果TV搜索", "/so/k-"},
    {"le", "乐视搜索", "/s?wd="},
    {"soku", "搜库（优酷）", "/search_video/q_"},
}};

// "/sitesearch/<platform><path and key><query>": the platform's search page, showing the query
// as it arrived and as text.
HttpReply PlatformSearchPage(const HttpRequest& request) {
    constexpr std::string_view kPrefix = "/sitesearch/";
    const std::string_view target = std::string_view(request.target).substr(kPrefix.size());
    for (const SearchSite& site : kSearchSites) {
        const std::string lead = std::string(site.folder) + std::string(site.pathAndKey);
        if (!target.starts_with(lead)) {
            continue;
        }
        const std::string_view received = target.substr(lead.size());
        const std::string query = PercentDecode(received);
        std::string body = "<h1>" + HtmlEscape(site.name) +
                           "（演示）</h1><div class=\"label\">搜索页收到的查询：</div><div "
                           "class=\"big\">" +
                           (query.empty() ? std::string("（空）") : HtmlEscape(query)) +
                           "</div><div class=\"note\">地址中的原样：" + HtmlEscape(received) +
                           "</div>";
        HttpReply reply;
        reply.body = StyledPage(std::string(site.name) + " · " + query, body);
        return reply;
    }
    HttpReply reply;
    reply.status = 404;
    reply.body = StyledPage("没有这个搜索页", "<h1>演示世界没有这个搜索页</h1><div class=\"big\">" +
                                                  HtmlEscape(request.target) + "</div>");
    return reply;
}

}  // namespace

void AddSearchPages(PageTable& pages, const std::string& base) {
    pages.Add("/videosearch/", VideoSearchSite(base));
    pages.Add("/sitesearch/", PlatformSearchPage);
}

}  // namespace lumaru::demo

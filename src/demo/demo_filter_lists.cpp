#include "demo/demo_filter_lists.h"

#include <unistd.h>

#include <array>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>

#include "demo/html_text.h"

namespace lumaru::demo {
namespace {

constexpr std::string_view kPrefix = "/filters/";

struct DemoList {
    std::string_view key;
    std::string_view shippedFile;  // the newer copy is made from it; empty for the demo's own
};

constexpr std::array<DemoList, 9> kLists = {{
    {"easylist", "easylist.txt"},
    {"easyprivacy", "easyprivacy.txt"},
    {"ublock-filters", "ublock-filters.txt"},
    {"ublock-badware", "ublock-badware.txt"},
    {"ublock-privacy", "ublock-privacy.txt"},
    {"ublock-unbreak", "ublock-unbreak.txt"},
    {"ublock-quick-fixes", ""},
    {"urlhaus-1", "urlhaus-filter-online.txt"},
    {"CHN-0", ""},
}};

// A stand-in for AdGuard Chinese, whose copy this machine has none of: written for the demo, on
// the demo's own hosts.
constexpr std::string_view kChineseList =
    "[Adblock Plus 2.0]\n"
    "! Title: AdGuard Chinese (中文)\n"
    "! Description: 演示世界的中文地区列表（演示用，规则只针对演示主机）\n"
    "! Expires: 4 days\n"
    "! Homepage: http://127.0.0.1:17878/filters/\n"
    "||guanggao.lumaru-demo.cn^\n"
    "||tongji.lumaru-demo.cn^$third-party\n"
    "||tanchuang.lumaru-demo.cn^$script\n"
    "/lumaru-demo-cn-ad/*\n"
    "@@||guanggao.lumaru-demo.cn/player/*$media\n"
    "##.guanggao-wrap\n"
    "lumaru-demo.cn##.tanchuang\n";

// The folder of the lists the program ships: share/lumaru/filters beside the installed server,
// else the build tree's copy.
std::filesystem::path ShippedFolder() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        const std::filesystem::path installed = self.parent_path() / "../share/lumaru/filters";
        if (std::filesystem::is_directory(installed, error)) {
            return installed;
        }
    }
    return LUMARU_DEMO_FILTERS_DIR;
}

std::string ReadShipped(std::string_view file) {
    std::ifstream in(ShippedFolder() / file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Today(const char* format) {
    const std::time_t now = std::time(nullptr);
    std::tm day{};
    gmtime_r(&now, &day);
    char text[64];
    return std::string(text, std::strftime(text, sizeof text, format, &day));
}

// The shipped text as the list's home has it today: dated, and a rule more than the copy the
// program carries, so that the update shows in the counts.
std::string NewerCopy(const DemoList& list) {
    std::string text = ReadShipped(list.shippedFile);
    if (text.empty()) {
        return text;
    }
    const std::string marker = "%timestamp%";
    if (const std::size_t at = text.find(marker); at != std::string::npos) {
        text.replace(at, marker.size(), Today("%d %b %Y 00:00 UTC"));
    }
    if (!text.ends_with('\n')) {
        text += '\n';
    }
    text += "! Lumaru 演示：比随软件安装的副本多一条规则\n";
    text += list.key == "urlhaus-1" ? "lumaru-demo-malware.example\n"
                                    : "||lumaru-demo-new-ads.example^\n";
    return text;
}

HttpReply PortalPage() {
    HttpReply reply;
    reply.body = StyledPage("无线网络登录",
                            "<h1>请先登录无线网络</h1><div class=\"label\">"
                            "演示：列表的地址被网络的登录页挡住了。</div>");
    return reply;
}

Page ListPage(const DemoList& list) {
    return [list](const HttpRequest& request) {
        if (list.key == "ublock-quick-fixes") {
            return PortalPage();
        }
        HttpReply reply;
        reply.etag = "\"lumaru-demo-" + std::string(list.key) + "-" + Today("%Y%m%d") + "\"";
        reply.lastModified = Today("%a, %d %b %Y 00:00:00 GMT");
        if (request.ifNoneMatch == reply.etag) {
            reply.status = 304;
            return reply;
        }
        reply.contentType = "text/plain; charset=utf-8";
        reply.body = list.shippedFile.empty() ? std::string(kChineseList) : NewerCopy(list);
        if (reply.body.empty()) {
            reply.status = 404;
            reply.etag.clear();
            reply.lastModified.clear();
        }
        return reply;
    };
}

}  // namespace

std::string DemoFilterListAddress(const std::string& base, const std::string& key) {
    return base + std::string(kPrefix) + key + ".txt";
}

void AddFilterListPages(PageTable& pages, const std::string& base) {
    for (const DemoList& list : kLists) {
        const std::string address = DemoFilterListAddress(base, std::string(list.key));
        pages.Add(address.substr(base.size()), ListPage(list));
    }
}

}  // namespace lumaru::demo

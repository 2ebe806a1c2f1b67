#include "demo/demo_world.h"

#include "demo/demo_filter_lists.h"

namespace lumaru::demo {

std::string DemoBase(std::uint16_t port) {
    return "http://127.0.0.1:" + std::to_string(port);
}

Endpoints DemoEndpoints(std::uint16_t port) {
    const std::string base = DemoBase(port);
    const std::string host = "127.0.0.1:" + std::to_string(port);
    Endpoints endpoints{
        .remoteConfig = base + "/lumaru/notice.html",
        .radio = base + "/fm/",
        .feedback = base + "/feedback.html",
        .contact = base + "/contact.html",
        .chatGroup = base + "/group.html",
        .chatGroupNumber = "10001",
        .internetProbe = base + "/probe",
        .defaultVideo = base + "/v_19rrm66em8.html",
        .platformHosts = {host, host, host, host, host},
        .resourceSiteBase = base + "/resource",
        .blogListAddress = base + "/lumaru/films.html",
        .videoSearchBase = base + "/videosearch",
        .siteSearchHosts = {base + "/sitesearch/iqiyi", base + "/sitesearch/qq",
                            base + "/sitesearch/mgtv", base + "/sitesearch/le",
                            base + "/sitesearch/soku"},
        .liveSite = base + "/live",
        .roomPlayer = "{liveSite}/{room}/{room}",
        .filterListHomes = {},
    };
    // The configuration page's keys name the same addresses; with them here too, a demo that
    // starts without its page still never asks the outside world for a list.
    for (std::size_t index = 0; index < kMovableFilterLists.size(); ++index) {
        endpoints.filterListHomes[index] =
            DemoFilterListAddress(base, std::string(kMovableFilterLists[index]));
    }
    return endpoints;
}

}  // namespace lumaru::demo

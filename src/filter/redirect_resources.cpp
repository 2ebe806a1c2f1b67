#include "filter/redirect_resources.h"

#include <array>
#include <iterator>

namespace lumaru {
namespace {

struct Resource {
    std::string_view file;
    std::array<std::string_view, 2> aliases = {};
};

// The folder's files that stand in for a request (not its pages of uBlock's own), each with the
// names the lists call it by: the old short names, and for the stand-ins of well-known scripts
// the script's own host and path.
constexpr Resource kResources[] = {
    {"1x1.gif", {"1x1-transparent.gif"}},
    {"2x2.png", {"2x2-transparent.png"}},
    {"3x2.png", {"3x2-transparent.png"}},
    {"32x32.png", {"32x32-transparent.png"}},
    {"amazon_ads.js", {"amazon-adsystem.com/aax2/amzn_ads.js"}},
    {"amazon_apstag.js", {"amazon-adsystem.com/aax2/apstag.js"}},
    {"ampproject_v0.js", {"ampproject.org/v0.js"}},
    {"chartbeat.js", {"static.chartbeat.com/chartbeat.js"}},
    {"doubleclick_instream_ad_status.js", {"doubleclick.net/instream/ad_status.js"}},
    {"empty"},
    {"fingerprint2.js"},
    {"fingerprint3.js"},
    {"google-analytics_analytics.js", {"google-analytics.com/analytics.js"}},
    {"google-analytics_cx_api.js", {"google-analytics.com/cx/api.js"}},
    {"google-analytics_ga.js", {"google-analytics.com/ga.js"}},
    {"google-analytics_inpage_linkid.js", {"google-analytics.com/inpage_linkid.js"}},
    {"google-ima.js", {"google-ima3"}},
    {"googlesyndication_adsbygoogle.js", {"googlesyndication.com/adsbygoogle.js"}},
    {"googletagmanager_gtm.js", {"googletagmanager.com/gtm.js"}},
    {"googletagservices_gpt.js", {"googletagservices.com/gpt.js"}},
    {"hd-main.js"},
    {"nobab.js"},
    {"nobab2.js"},
    {"noeval-silent.js"},
    {"noeval.js"},
    {"nofab.js", {"fuckadblock.js-3.2.0"}},
    {"noop-0.1s.mp3", {"noopmp3-0.1s"}},
    {"noop-0.5s.mp3"},
    {"noop-1s.mp4", {"noopmp4-1s"}},
    {"noop-vast2.xml", {"noopvast-2.0"}},
    {"noop-vast3.xml", {"noopvast-3.0"}},
    {"noop-vast4.xml", {"noopvast-4.0"}},
    {"noop-vmap1.xml", {"noopvmap-1.0", "noop-vmap1.0.xml"}},
    {"noop.css", {"noopcss"}},
    {"noop.html", {"noopframe"}},
    {"noop.js", {"noopjs"}},
    {"noop.json", {"noopjson"}},
    {"noop.txt", {"nooptext"}},
    {"outbrain-widget.js", {"widgets.outbrain.com/outbrain.js"}},
    {"popads-dummy.js"},
    {"popads.js", {"popads.net.js"}},
    {"prebid-ads.js"},
    {"scorecardresearch_beacon.js", {"scorecardresearch.com/beacon.js"}},
};

}  // namespace

std::uint8_t RedirectResourceOf(std::string_view name) noexcept {
    if (name.empty()) {
        return 0;
    }
    for (std::size_t i = 0; i < std::size(kResources); ++i) {
        const Resource& resource = kResources[i];
        if (name == resource.file || name == resource.aliases[0] || name == resource.aliases[1]) {
            return static_cast<std::uint8_t>(i + 1);
        }
    }
    return 0;
}

std::string_view RedirectResourceFile(std::uint8_t resource) noexcept {
    return resource >= 1 && resource <= std::size(kResources) ? kResources[resource - 1].file
                                                              : std::string_view();
}

std::uint8_t RedirectResourceCount() noexcept {
    return static_cast<std::uint8_t>(std::size(kResources));
}

}  // namespace lumaru

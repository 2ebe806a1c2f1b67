#include "demo/demo_players.h"

#include <algorithm>

#include "demo/demo_ad_clip.h"
#include "demo/demo_clip.h"
#include "demo/demo_long_ad_clip.h"
#include "demo/html_text.h"

namespace lumaru::demo {
namespace {

// The film behind a round play button; `ownButtonOnly` pauses any start the button did not make.
std::string ButtonPlayer(bool ownButtonOnly) {
    return "<div class=\"play-box\"><video class=\"player\" id=\"film\" src=\"" +
           std::string(kDemoClipPath) +
           "\" preload=\"metadata\" playsinline></video>"
           "<button class=\"play-button\" id=\"play-button\" title=\"播放\">&#9654;</button></div>"
           "<script>(function () {"
           "  var film = document.getElementById('film');"
           "  var button = document.getElementById('play-button');"
           "  var asked = false;"
           "  button.addEventListener('click', function () { asked = true; film.play(); });"
           "  film.addEventListener('play', function () {" +
           (ownButtonOnly ? std::string("    if (!asked) { film.pause(); return; }") : "") +
           "    button.style.display = 'none'; film.controls = true; });"
           "})();</script>";
}

}  // namespace

std::string ClickToPlayPlayer() {
    return ButtonPlayer(false);
}

std::string OwnButtonOnlyPlayer() {
    return ButtonPlayer(true);
}

std::string LongAdsPlayer(int adSeconds, double adSpeed, const std::string& filmPath) {
    const int ads = std::max(1, adSeconds / 30);
    return "<div class=\"note\" id=\"ad-note\">广告 · 共" + std::to_string(ads) +
           "条，播放完后开始正片</div><video class=\"player\" id=\"player\" src=\"" +
           std::string(kDemoLongAdClipPath) +
           "\" playsinline></video>"
           "<script>(function () {"
           "  var player = document.getElementById('player');"
           "  var left = " +
           std::to_string(ads) + ", speed = " + std::to_string(adSpeed) +
           ";"
           "  function start() { player.playbackRate = left > 0 ? speed : 1;"
           "    player.play().catch(function () {}); }"
           "  player.addEventListener('canplay', start, {once: true});"
           "  player.addEventListener('ended', function () {"
           "    if (--left > 0) { player.src = '" +
           std::string(kDemoLongAdClipPath) +
           "'; }"
           "    else { document.getElementById('ad-note').textContent = '正片';"
           "      player.src = '" +
           HtmlEscape(filmPath) +
           "'; player.controls = true; }"
           "    player.addEventListener('canplay', start, {once: true});"
           "  });"
           "})();</script>";
}

std::string EpisodeList(const std::string& routePath, const std::string& video) {
    const std::size_t html = video.rfind(".html");
    if (html == std::string::npos) {
        return {};
    }
    // The first episode's address, whichever episode this is.
    std::string first = video.substr(0, html);
    const std::size_t dash = first.rfind('-');
    if (dash != std::string::npos && dash + 1 < first.size() && dash > first.rfind('/') &&
        first.find_first_not_of("0123456789", dash + 1) == std::string::npos) {
        first.resize(dash);
    }
    std::string list = "<div class=\"label\">选集：</div><div class=\"episodes\">";
    for (int episode = 1; episode <= 3; ++episode) {
        const std::string address =
            first + (episode == 1 ? "" : "-" + std::to_string(episode)) + video.substr(html);
        list += "<a class=\"episode\" id=\"episode-" + std::to_string(episode) + "\" href=\"" +
                HtmlEscape(routePath + "?url=" + PercentEncode(address)) + "\">第" +
                std::to_string(episode) + "集</a> ";
    }
    return list + "</div>";
}

}  // namespace lumaru::demo

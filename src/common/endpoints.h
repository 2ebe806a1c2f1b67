#pragma once

#include <array>
#include <string>

namespace lumaru {

// Every outside address the program talks to, in one place. The product uses the compiled
// defaults; tests and the demo build hand in a table pointing at loopback servers.
struct Endpoints {
    std::string remoteConfig;  // the maker's blog post with routes, captions and the notice
    std::string radio;         // the online radio's home page
    std::string feedback;      // the maker's feedback page
    std::string contact;       // the maker's chat contact page
    std::string chatGroup;     // the chat group's join page
    std::string chatGroupNumber;
    std::string internetProbe;  // a public page the internet check asks for
    std::string defaultVideo;   // the video page address the address box starts with

    // Hosts of the five platforms' video pages, as host or host:port, in route order:
    // iQiyi, Tencent Video, Mango TV, LeTV, Youku. The route samples and the Tencent cover
    // prefix are made from them.
    std::array<std::string, 5> platformHosts;

    // The film catalogue: the resource-listing site's scheme and host (no trailing slash; list
    // and detail paths follow it), and the blog post that lists the films of "少儿不宜2".
    std::string resourceSiteBase;
    std::string blogListAddress;

    // The video search site's scheme and host, no trailing slash.
    std::string videoSearchBase;
    // The five platforms' search sites, scheme and host without a trailing slash, in route
    // order: iQiyi, Tencent Video, Mango TV, LeTV, Soku. Each search path follows its host.
    std::array<std::string, 5> siteSearchHosts;

    // The live platform's web site, scheme and host without a trailing slash; category paths
    // follow it.
    std::string liveSite;
    // The room player: every "{room}" in it stands for the room number, as typed.
    std::string roomPlayer;
};

const Endpoints& DefaultEndpoints();

// The table in use. Set once before the first window opens; read-only afterwards.
const Endpoints& CurrentEndpoints();
void SetEndpoints(const Endpoints& endpoints);

}  // namespace lumaru

// lumaru-demo-server: serves the demo world on 127.0.0.1:17878 until it is interrupted or
// terminated.
//   lumaru-demo-server [--page-delay-ms N] [--connection-delay-ms N] [--no-config | --empty-config]
//                      [--log-requests] [--route N=KIND]...
//     --page-delay-ms N   the resource-listing site's time per page (default 150)
//     --no-config         no configuration page (404), as when the maker's page is down
//     --empty-config      a configuration page whose article is empty
//     --log-requests      prints each request's method and target on a line as it arrives
//     --connection-delay-ms N  answers each new connection N ms late, as a network's round trip
//                         would (default 0)
//     --route N=KIND      how route N (1 to 9, as the program numbers them) answers: plays,
//                         framed, ad-first, slow, click-to-play, own-button, long-ads-then-fail,
//                         says-failed, http-error, media-error, no-video or silent
#include <array>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>

#include "demo/demo_server.h"
#include "demo/demo_world.h"

namespace {

using lumaru::demo::DemoRoute;

constexpr std::array<std::pair<std::string_view, DemoRoute>, 12> kRouteKinds = {{
    {"plays", DemoRoute::kPlays},
    {"framed", DemoRoute::kFramed},
    {"ad-first", DemoRoute::kAdFirst},
    {"slow", DemoRoute::kSlow},
    {"click-to-play", DemoRoute::kClickToPlay},
    {"own-button", DemoRoute::kOwnButtonOnly},
    {"long-ads-then-fail", DemoRoute::kLongAdsThenFail},
    {"says-failed", DemoRoute::kSaysFailed},
    {"http-error", DemoRoute::kHttpError},
    {"media-error", DemoRoute::kMediaError},
    {"no-video", DemoRoute::kNoVideo},
    {"silent", DemoRoute::kSilent},
}};

// "N=KIND" into the routes; false when it is not one.
bool SetRoute(std::string_view setting, std::array<DemoRoute, 9>& routes) {
    if (setting.size() < 3 || setting[0] < '1' || setting[0] > '9' || setting[1] != '=') {
        return false;
    }
    for (const auto& [name, kind] : kRouteKinds) {
        if (setting.substr(2) == name) {
            routes[static_cast<std::size_t>(setting[0] - '1')] = kind;
            return true;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    lumaru::demo::DemoOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--route" && i + 1 < argc && SetRoute(argv[i + 1], options.routes)) {
            ++i;
            continue;
        }
        if (argument == "--no-config") {
            options.configPage = lumaru::demo::DemoConfigPage::kMissing;
            continue;
        }
        if (argument == "--empty-config") {
            options.configPage = lumaru::demo::DemoConfigPage::kEmptyArticle;
            continue;
        }
        if (argument == "--log-requests") {
            options.onRequest = [](const lumaru::demo::HttpRequest& request) {
                // One write a line, so that lines of concurrent requests never interleave.
                const std::string line = request.method + ' ' + request.target + '\n';
                std::fwrite(line.data(), 1, line.size(), stdout);
                std::fflush(stdout);
            };
            continue;
        }
        int milliseconds = -1;
        const bool pageDelay = argument == "--page-delay-ms";
        if ((pageDelay || argument == "--connection-delay-ms") && i + 1 < argc) {
            const std::string_view value = argv[++i];
            std::from_chars(value.data(), value.data() + value.size(), milliseconds);
        }
        if (milliseconds < 0 || milliseconds > 60000) {
            std::fprintf(stderr,
                         "usage: lumaru-demo-server [--page-delay-ms 0..60000] "
                         "[--connection-delay-ms 0..60000] [--no-config | --empty-config] "
                         "[--log-requests] [--route 1..9=KIND]...\n");
            return 2;
        }
        (pageDelay ? options.cataloguePageDelay : options.connectionDelay) =
            std::chrono::milliseconds(milliseconds);
    }

    // Block the stop signals in every thread, then wait for one of them here.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    std::string error;
    auto server = lumaru::demo::StartDemoServer(lumaru::demo::kDemoPort, &error, options);
    if (!server) {
        std::fprintf(stderr, "lumaru-demo-server: %s (port %u)\n", error.c_str(),
                     static_cast<unsigned>(lumaru::demo::kDemoPort));
        return 1;
    }
    std::printf("lumaru-demo-server: serving %s/\n",
                lumaru::demo::DemoBase(server->Port()).c_str());
    std::fflush(stdout);
    int received = 0;
    sigwait(&stopSignals, &received);
    server->Stop();
    return 0;
}

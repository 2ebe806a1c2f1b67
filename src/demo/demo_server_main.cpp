// lumaru-demo-server: serves the demo world on 127.0.0.1:17878 until it is interrupted or
// terminated.
//   lumaru-demo-server [--page-delay-ms N] [--connection-delay-ms N] [--no-config | --empty-config]
//                      [--log-requests]
//     --page-delay-ms N   the resource-listing site's time per page (default 150)
//     --no-config         no configuration page (404), as when the maker's page is down
//     --empty-config      a configuration page whose article is empty
//     --log-requests      prints each request's method and target on a line as it arrives
//     --connection-delay-ms N  answers each new connection N ms late, as a network's round trip
//                         would (default 0)
#include <charconv>
#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>

#include "demo/demo_server.h"
#include "demo/demo_world.h"

int main(int argc, char** argv) {
    lumaru::demo::DemoOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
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
                         "[--log-requests]\n");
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

// A route page that makes 50 ad requests (frames, images and scripts on hosts the shipped lists
// name, answered by an ad server 100 ms after each request), loaded in the program's browser with
// blocking on against blocking off, side by side in one run. Prints the time from setting the
// address to the page's load finishing, median and spread of each, and their ratio.
//   ad_page_bench [--runs N]
#include <unistd.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench_runs.h"
#include "blocking/filter_lists.h"
#include "blocking/request_blocker.h"
#include "loopback_http_server.h"
#include "toolkit/browser.h"
#include "toolkit/browser_profile.h"
#include "toolkit/user_folders.h"

namespace {

using namespace std::chrono_literals;
using lumaru::test::LoopbackHttpServer;
using lumaru::test::Reply;
using lumaru::test::Request;

constexpr int kAdRequests = 50;
constexpr auto kAdServerDelay = 100ms;

// Hosts the lists block whole, each used for several requests.
constexpr const char* kAdHosts[] = {"ib.adnxs.com", "pagead2.googlesyndication.com",
                                    "syndication.exoclick.com", "g.doubleclick.net",
                                    "c.popads.net"};

std::string AdPage(int run) {
    std::string page = "<html><head><title>route</title></head><body><h1>route page</h1>";
    for (int i = 0; i < kAdRequests; ++i) {
        const std::string host = kAdHosts[i % std::size(kAdHosts)];
        // A fresh address per run, so that nothing comes from the cache.
        const std::string path = "/r" + std::to_string(run) + "/ad" + std::to_string(i);
        switch (i % 3) {
            case 0:
                page += "<img src=\"http://" + host + path + ".gif\">";
                break;
            case 1:
                page +=
                    "<iframe width=10 height=10 src=\"http://" + host + path + ".html\"></iframe>";
                break;
            default:
                page += "<script async src=\"http://" + host + path + ".js\"></script>";
        }
    }
    return page + "</body></html>";
}

double LoadSeconds(lumaru::Browser& browser, const QString& address) {
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    const auto connection =
        QObject::connect(&browser, &QWebEngineView::loadFinished, &loop, &QEventLoop::quit);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    browser.SetAddress(address);
    loop.exec();
    QObject::disconnect(connection);
    return clock.nsecsElapsed() / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (geteuid() == 0) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
    const int runs = lumaru::bench::RunsFromArguments(argc, argv, 10);
    // The ad server: every host arrives at it as the engine's proxy.
    LoopbackHttpServer adServer([](const Request&) {
        return Reply::Ok("<html><body>ad</body></html>").Delay(kAdServerDelay);
    });
    LoopbackHttpServer site([](const Request& request) {
        const int run = std::atoi(request.target.c_str() + request.target.find('=') + 1);
        return Reply::Ok(AdPage(run));
    });
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
            "--disable-gpu --no-first-run --proxy-server=http://127.0.0.1:" +
                QByteArray::number(adServer.Port()));
    QApplication app(argc, argv);
    const QTemporaryDir storage;
    lumaru::SetBrowserStorageRoot(storage.filePath(QStringLiteral("browser")));
    lumaru::SetUserFoldersRoot(storage.filePath(QStringLiteral("user")));
    lumaru::RequestBlocker& blocker = lumaru::RequestBlocker::Instance();
    const lumaru::LoadedFilters loaded =
        lumaru::LoadFilters(QStringLiteral(LUMARU_BUILD_FILTERS_DIR), QString());
    blocker.SetFilters(loaded.requests, loaded.harmfulHosts);
    lumaru::BrowserProfile()->setUrlRequestInterceptor(&blocker);

    auto* browser = new lumaru::Browser;
    browser->resize(960, 480);
    browser->show();
    std::vector<double> on, off;
    LoadSeconds(*browser, QString::fromStdString(site.Url("/route?run=0")));  // warm-up
    for (int run = 1; run <= runs; ++run) {
        for (const bool blocking : {true, false}) {
            blocker.SetEnabled(blocking);
            const QString address = QString::fromStdString(
                site.Url("/route?run=" + std::to_string(run * 2 + (blocking ? 0 : 1))));
            (blocking ? on : off).push_back(LoadSeconds(*browser, address));
        }
    }
    std::printf("A route page with %d ad requests (ad server answers after %lld ms), %d runs\n",
                kAdRequests, static_cast<long long>(kAdServerDelay.count()), runs);
    std::printf("  blocking off: %.3f s median [%.3f .. %.3f]\n", lumaru::bench::Median(off),
                *std::min_element(off.begin(), off.end()),
                *std::max_element(off.begin(), off.end()));
    std::printf("  blocking on:  %.3f s median [%.3f .. %.3f]\n", lumaru::bench::Median(on),
                *std::min_element(on.begin(), on.end()), *std::max_element(on.begin(), on.end()));
    std::printf("  on / off: %.2fx; ad requests the server received: %zu\n",
                lumaru::bench::Median(on) / lumaru::bench::Median(off), adServer.RequestCount());
    delete browser;
    lumaru::ReleaseBrowserProfile();
    return 0;
}

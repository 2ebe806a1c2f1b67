#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "common/worker.h"

namespace lumaru {

class MemoryModule;

// The nine route prefixes, indexed by the route selector's item.
using RouteTable = std::array<std::string, 9>;

// The skin applied last and the three integers it was applied with.
struct CurrentSkin {
    std::string bytes;
    std::int32_t a = 0;
    std::int32_t b = 0;
    std::int32_t c = 0;
};

// The process-wide values. Texts are written on the GUI thread during start-up and only read
// afterwards; each field has a single writer.
struct SharedState {
    RouteTable routeTable;
    CurrentSkin currentSkin;
    std::shared_ptr<MemoryModule> skinEngineLoader;
    std::string edition10;  // address of the "电视直播" link
    std::unique_ptr<Worker> catalogueWorker;
    std::string edition11;  // address of the "Lumaru影院" link
    std::unique_ptr<Worker> searchWorker;
    std::string edition13;  // address of the main window's small browser
    std::string edition12;  // main window caption
    std::string edition3;   // latest version
    std::string editionn3;  // version this build was announced as
    // What a route page shows when it cannot play a video, '|' between the texts; empty for the
    // program's own.
    std::string routeFailureTexts;

    // The user's own route prefixes, empty where the page's prefix plays: loaded from the user's
    // settings before the main window shows, changed by the route settings dialog.
    RouteTable routeOverrides;
    // The route check running now, if any; stopped at exit.
    std::unique_ptr<Worker> routeProbeWorker;
    // The reading of the ad and malware filter lists, once per run; stopped at exit.
    std::unique_ptr<Worker> filterLoadWorker;
};

SharedState& State();

}  // namespace lumaru

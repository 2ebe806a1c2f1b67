#pragma once

#include <QObject>
#include <array>

#include "playback/route_probe.h"
#include "playback/route_table.h"

class QComboBox;

namespace lumaru {

// Item data role of a route selector's item that holds its route's RouteHealth (as an int).
inline constexpr int kRouteHealthRole = Qt::UserRole + 1;

// The health of every route, as the last route check found it. The check runs on a worker (the
// shared state's routeProbeWorker, which the program's exit stops) and hands each route's result
// to the GUI thread as it comes; the board lives on the GUI thread and tells the selectors.
class RouteHealthBoard final : public QObject {
    Q_OBJECT

public:
    static RouteHealthBoard& Instance();

    const RouteProbeResult& Result(int route) const;
    const std::array<RouteProbeResult, kRouteCount>& Results() const { return results_; }
    bool Checking() const { return pending_ > 0; }

    // Checks every route as it plays now (the user's own prefix where there is one), in place of
    // a check still running. Nothing happens while checks are switched off.
    void Recheck();
    // Forgets every result and stops a check still running, as a fresh program has it.
    void Reset();

    // Whether routes are checked at all: on, unless a benchmark measures the start without it.
    static void SetChecksEnabled(bool enabled);
    static bool ChecksEnabled();

signals:
    void Changed(int route);

private:
    RouteHealthBoard() = default;
    // Every route back to unchecked, results of the checks so far dropped from now on.
    void Forget(int pending);
    void Take(unsigned check, const RouteProbeResult& result);

    std::array<RouteProbeResult, kRouteCount> results_{};
    unsigned check_ = 0;  // results of an older check are dropped
    int pending_ = 0;
};

// The words of a route's health for its tooltip, with the time to the response where there is
// one ("0.21 秒").
QString RouteHealthText(const RouteProbeResult& result, bool checking);

// Marks every item of a route selector with its route's health: a small coloured dot as the
// item's icon and the time as its tooltip, kept up to date as checks come in. The items' indexes,
// names and the selection stay as they are. The selector's own tooltip tells the selected route's.
void ShowRouteHealth(QComboBox* selector);

}  // namespace lumaru

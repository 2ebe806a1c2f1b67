#include "playback/route_health.h"

#include <QApplication>
#include <QComboBox>
#include <QIcon>
#include <QPainter>
#include <QPixmap>

#include "common/endpoints.h"
#include "common/freed_memory.h"
#include "common/shared_state.h"

namespace lumaru {
namespace {

bool& ChecksEnabledFlag() {
    static bool enabled = true;
    return enabled;
}

// A dot of the health's colour; a ring while the route is not checked yet.
QIcon HealthIcon(RouteHealth health) {
    static const auto make = [](const QColor& color, bool filled) {
        QPixmap dot(12, 12);
        dot.fill(Qt::transparent);
        QPainter painter(&dot);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(color.darker(130), 1));
        painter.setBrush(filled ? QBrush(color) : QBrush(Qt::NoBrush));
        painter.drawEllipse(QRectF(1.5, 1.5, 9, 9));
        return QIcon(dot);
    };
    static const QIcon unchecked = make(QColor(0x9a, 0x9a, 0x9a), false);
    static const QIcon answering = make(QColor(0x2e, 0xcc, 0x71), true);
    static const QIcon slow = make(QColor(0xf5, 0xa6, 0x23), true);
    static const QIcon notAnswering = make(QColor(0xe7, 0x4c, 0x3c), true);
    static const QIcon notConfigured = make(QColor(0x7f, 0x7f, 0x7f), true);
    switch (health) {
        case RouteHealth::kAnswering:
            return answering;
        case RouteHealth::kSlow:
            return slow;
        case RouteHealth::kNotAnswering:
            return notAnswering;
        case RouteHealth::kNotConfigured:
            return notConfigured;
        case RouteHealth::kUnchecked:
            break;
    }
    return unchecked;
}

QString Seconds(std::chrono::milliseconds time) {
    return QStringLiteral("%1 秒").arg(static_cast<double>(time.count()) / 1000.0, 0, 'f', 2);
}

void MarkItem(QComboBox* selector, int route) {
    const RouteHealthBoard& board = RouteHealthBoard::Instance();
    const RouteProbeResult& result = board.Result(route);
    selector->setItemIcon(route, HealthIcon(result.health));
    selector->setItemData(route, RouteHealthText(result, board.Checking()), Qt::ToolTipRole);
    selector->setItemData(route, static_cast<int>(result.health), kRouteHealthRole);
}

void ShowSelectedTip(QComboBox* selector) {
    const int route = selector->currentIndex();
    selector->setToolTip(route >= 0 && route < kRouteCount
                             ? selector->itemData(route, Qt::ToolTipRole).toString()
                             : QString());
}

}  // namespace

RouteHealthBoard& RouteHealthBoard::Instance() {
    // A child of the application object: it outlives every window and every queued result.
    static RouteHealthBoard* board = [] {
        auto* made = new RouteHealthBoard;
        made->setParent(QCoreApplication::instance());
        return made;
    }();
    return *board;
}

const RouteProbeResult& RouteHealthBoard::Result(int route) const {
    return results_[static_cast<std::size_t>(route)];
}

void RouteHealthBoard::Forget(int pending) {
    ++check_;
    pending_ = pending;
    for (int route = 0; route < kRouteCount; ++route) {
        results_[static_cast<std::size_t>(route)] = RouteProbeResult{route};
        emit Changed(route);
    }
}

void RouteHealthBoard::Recheck() {
    if (!ChecksEnabled()) {
        return;
    }
    Forget(kRouteCount);
    const unsigned check = check_;
    // The worker takes its inputs by value; each result crosses to this thread on its own. The
    // board outlives the worker: the worker is stopped and awaited at exit, before the
    // application object, the board's parent, goes.
    RestartWorker(State().routeProbeWorker,
                  [this, check, routes = PlayingRoutes(),
                   samples = RouteSampleTable(CurrentEndpoints())](std::stop_token stop) {
                      ProbeRoutes(routes, samples, stop, [this, check](const RouteProbeResult& r) {
                          QMetaObject::invokeMethod(
                              this, [this, check, r] { Take(check, r); }, Qt::QueuedConnection);
                      });
                      // The probes' transfers are over, with their buffers and threads.
                      ReturnFreedMemory();
                  });
}

void RouteHealthBoard::Reset() {
    State().routeProbeWorker.reset();
    Forget(0);
}

void RouteHealthBoard::Take(unsigned check, const RouteProbeResult& result) {
    if (check != check_ || result.route < 0 || result.route >= kRouteCount) {
        return;
    }
    results_[static_cast<std::size_t>(result.route)] = result;
    --pending_;
    emit Changed(result.route);
}

void RouteHealthBoard::SetChecksEnabled(bool enabled) {
    ChecksEnabledFlag() = enabled;
}

bool RouteHealthBoard::ChecksEnabled() {
    return ChecksEnabledFlag();
}

QString RouteHealthText(const RouteProbeResult& result, bool checking) {
    switch (result.health) {
        case RouteHealth::kAnswering:
            return QStringLiteral("可用：%1响应").arg(Seconds(result.headTime));
        case RouteHealth::kSlow:
            return QStringLiteral("较慢：%1响应").arg(Seconds(result.headTime));
        case RouteHealth::kNotAnswering:
            return result.status != 0 ? QStringLiteral("不可用：%1后回答 HTTP %2")
                                            .arg(Seconds(result.headTime))
                                            .arg(result.status)
                                      : QStringLiteral("不可用：连接被拒绝或超时");
        case RouteHealth::kNotConfigured:
            return QStringLiteral("未设置：配置页没有这条线路");
        case RouteHealth::kUnchecked:
            break;
    }
    return checking ? QStringLiteral("检测中…") : QStringLiteral("尚未检测");
}

void ShowRouteHealth(QComboBox* selector) {
    RouteHealthBoard& board = RouteHealthBoard::Instance();
    selector->setIconSize(QSize(10, 10));
    for (int route = 0; route < kRouteCount && route < selector->count(); ++route) {
        MarkItem(selector, route);
    }
    ShowSelectedTip(selector);
    QObject::connect(&board, &RouteHealthBoard::Changed, selector, [selector](int route) {
        if (route < selector->count()) {
            MarkItem(selector, route);
            ShowSelectedTip(selector);
        }
    });
    QObject::connect(selector, &QComboBox::currentIndexChanged, selector,
                     [selector] { ShowSelectedTip(selector); });
}

}  // namespace lumaru

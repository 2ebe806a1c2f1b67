#pragma once

#include <QString>
#include <QUrl>
#include <QVariant>
#include <chrono>
#include <optional>
#include <string>

#include "common/endpoints.h"

class QWebEnginePage;

namespace lumaru::test {

class LoopbackHttpServer;

// Endpoints that all point at the server; nothing leaves the machine.
Endpoints LoopbackEndpoints(const LoopbackHttpServer& server);

// Waits, handling events, until the condition holds or the time runs out.
template <typename Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds timeout = std::chrono::seconds(20));

// Runs a script in the page and waits for its result; nothing when no answer came in time. The
// engine may answer after the wait has given up (on a loaded machine, or from a page navigating
// away): the late answer lands in memory its callback owns, never in a caller's finished frame.
std::optional<QVariant> EvaluateScript(
    QWebEnginePage* page, const QString& script,
    std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Destroys every window still open and puts the program, its shared state and its endpoints back
// as a fresh process has them; the program's kept files (last good configuration, settings,
// recent addresses) go too, unless a test starts the program again on them.
void CloseAllWindowsAndReset(bool keepUserFiles = false);

// A remote configuration page body with the article markers around the given entries.
std::string ConfigPage(const std::string& entries);

}  // namespace lumaru::test

#include <QTest>

template <typename Condition>
bool lumaru::test::WaitUntil(Condition condition, std::chrono::milliseconds timeout) {
    return QTest::qWaitFor(condition, static_cast<int>(timeout.count()));
}

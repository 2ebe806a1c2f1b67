#include "toolkit/main_window_seam.h"

#include <QPointer>

#include "toolkit/browser.h"
#include "toolkit/window.h"

namespace lumaru {
namespace {

struct Registered {
    QPointer<ToolkitWindow> window;
    QPointer<Browser> browser;
};

Registered& Main() {
    static Registered main;
    return main;
}

std::function<void()>& RouteSettingsOpener() {
    static std::function<void()> open;
    return open;
}

}  // namespace

void RegisterMainWindow(ToolkitWindow* window, Browser* browser) {
    Main() = Registered{window, browser};
}

ToolkitWindow* MainWindowFrame() {
    // A destroyed window lingers until the event loop deletes it; it no longer counts.
    ToolkitWindow* window = Main().window;
    return window && !window->IsDestroyed() ? window : nullptr;
}

Browser* MainWindowBrowser() {
    return MainWindowFrame() ? Main().browser.data() : nullptr;
}

void SendMainBrowserTo(const QString& address) {
    if (Browser* browser = MainWindowBrowser()) {
        browser->SetAddress(address);
    }
}

void SetMainWindowVisible(bool visible) {
    if (ToolkitWindow* main = MainWindowFrame()) {
        main->setVisible(visible);
    }
}

void SetRouteSettingsOpener(std::function<void()> open) {
    RouteSettingsOpener() = std::move(open);
}

void OpenRouteSettings() {
    if (RouteSettingsOpener() && MainWindowFrame()) {
        RouteSettingsOpener()();
    }
}

void DockBesideMain(ToolkitWindow* window) {
    const ToolkitWindow* main = MainWindowFrame();
    if (!window || !main) {
        return;
    }
    window->MoveTo(main->Left() + main->OuterWidth(), main->Top());
}

}  // namespace lumaru

#include <QDesktopServices>
#include <QMessageBox>
#include <QSystemTrayIcon>
#include <QUrl>
#include <chrono>

#include "common/endpoints.h"
#include "net/default_route.h"
#include "net/whole_page_fetch.h"
#include "toolkit/desktop.h"

namespace lumaru {
namespace {

QMessageBox::StandardButtons ButtonsFor(int style) {
    switch (style & 0x0F) {
        case kButtonsOkCancel:
            return QMessageBox::Ok | QMessageBox::Cancel;
        case kButtonsAbortRetryIgnore:
            return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
        case kButtonsYesNoCancel:
            return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        case kButtonsYesNo:
            return QMessageBox::Yes | QMessageBox::No;
        case kButtonsRetryCancel:
            return QMessageBox::Retry | QMessageBox::Cancel;
        default:
            return QMessageBox::Ok;
    }
}

QMessageBox::Icon IconFor(int style) {
    switch (style & 0xF0) {
        case kIconError:
            return QMessageBox::Critical;
        case kIconQuestion:
            return QMessageBox::Question;
        case kIconWarning:
            return QMessageBox::Warning;
        case kIconInformation:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

int AnswerFor(int button) {
    switch (button) {
        case QMessageBox::Cancel:
            return kAnswerCancel;
        case QMessageBox::Abort:
            return kAnswerAbort;
        case QMessageBox::Retry:
            return kAnswerRetry;
        case QMessageBox::Ignore:
            return kAnswerIgnore;
        case QMessageBox::Yes:
            return kAnswerYes;
        case QMessageBox::No:
            return kAnswerNo;
        default:
            return kAnswerOk;
    }
}

class SystemDesktop final : public Desktop {
public:
    int MessageBox(const QString& text, int style, const QString& title) override {
        // No owner and application-modal: the nearest Qt has to a task-modal box.
        QMessageBox box(IconFor(style), title, text, ButtonsFor(style));
        box.setWindowModality(Qt::ApplicationModal);
        return AnswerFor(box.exec());
    }

    void OpenAddress(const QString& address) override { QDesktopServices::openUrl(QUrl(address)); }

    bool InternetConnected() override {
        // A machine whose routing tables lead nowhere needs no probe.
        if (SystemRouteOut() == RouteOut::kNone) {
            return false;
        }
        using namespace std::chrono_literals;
        return ProbeAddress(CurrentEndpoints().internetProbe, 5s);
    }

    bool SystemTrayAvailable() override { return QSystemTrayIcon::isSystemTrayAvailable(); }
};

std::unique_ptr<Desktop>& Installed() {
    static std::unique_ptr<Desktop> desktop;
    return desktop;
}

}  // namespace

std::unique_ptr<Desktop> MakeSystemDesktop() {
    return std::make_unique<SystemDesktop>();
}

Desktop& CurrentDesktop() {
    if (!Installed()) {
        Installed() = MakeSystemDesktop();
    }
    return *Installed();
}

void SetDesktop(std::unique_ptr<Desktop> desktop) {
    Installed() = std::move(desktop);
}

}  // namespace lumaru

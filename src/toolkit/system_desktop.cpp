#include <QDesktopServices>
#include <QLabel>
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

// What a screen reader calls the box's picture.
QString IconName(QMessageBox::Icon icon) {
    switch (icon) {
        case QMessageBox::Critical:
            return QStringLiteral("错误");
        case QMessageBox::Question:
            return QStringLiteral("提问");
        case QMessageBox::Warning:
            return QStringLiteral("警告");
        default:
            return QStringLiteral("信息");
    }
}

}  // namespace

std::unique_ptr<QMessageBox> MakeMessageBox(const QString& text, int style, const QString& title) {
    const QMessageBox::Icon icon = IconFor(style);
    auto box = std::make_unique<QMessageBox>(icon, title, text, ButtonsFor(style));
    if (auto* picture = box->findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label"))) {
        picture->setAccessibleName(IconName(icon));
    }
    return box;
}

int MessageBoxAnswer(int button) {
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

namespace {

class SystemDesktop final : public Desktop {
public:
    int MessageBox(const QString& text, int style, const QString& title) override {
        // No owner and application-modal: the nearest Qt has to a task-modal box.
        const std::unique_ptr<QMessageBox> box = MakeMessageBox(text, style, title);
        box->setWindowModality(Qt::ApplicationModal);
        return MessageBoxAnswer(box->exec());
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

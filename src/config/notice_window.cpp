#include "config/notice_window.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include "common/endpoints.h"
#include "config/start_config.h"
#include "net/url_parts.h"
#include "toolkit/announcement.h"
#include "toolkit/desktop.h"
#include "toolkit/gbk_text.h"
#include "toolkit/layout.h"
#include "toolkit/main_window_seam.h"
#include "toolkit/window_registry.h"

namespace lumaru {
namespace {

constexpr ControlSpec kNoticeLayout[] = {
    {"标签1", ControlKind::Label, nullptr, 8, 8, 72, 24, "", Says("当前版本")},
    {"标签2", ControlKind::Label, nullptr, 112, 8, 72, 24, "3.00"},
    {"编辑框1", ControlKind::MultiLineEdit, nullptr, 16, 72, 240, 40, "", Says("公告")},
};

// Hands an address from outside to the system's handler, but only a web address: the download
// address comes from a page on the network and must not open a local file or another program.
void OpenWebAddress(const std::string& gbkAddress) {
    if (IsWebAddress(gbkAddress)) {
        CurrentDesktop().OpenAddress(FromGbk(gbkAddress));
    }
}

}  // namespace

NoticeWindow::NoticeWindow() {
    setWindowTitle(QString());
    setAccessibleName(QStringLiteral("公告"));  // no caption, but a screen reader needs a name
    BuildLayout(this, kNoticeLayout);
    SetOuterGeometry(50, 50, 267, 144);
}

void NoticeWindow::Created() {
    SetMainWindowVisible(false);
    const RemoteConfig config = ReadStartConfiguration();
    const QString notice = FromGbk(config.explain);
    Control<QPlainTextEdit>(this, "编辑框1")->setPlainText(notice);
    // Told to screen readers once the window shows, if it stays.
    QTimer::singleShot(0, this, [this, notice] {
        if (isVisible()) {
            Announce(this, notice);
        }
    });
    if (!CurrentDesktop().InternetConnected()) {
        return;  // stays open with the notice until the user closes it
    }
    // No page was read (no route, no version) and nothing is kept: the empty version fields would
    // compare equal, but nothing is up to date. The notice stays, says why there are no routes,
    // and leads to where they are set.
    if (!HasRoute(config) && config.editionn3.empty()) {
        auto* settings = new QPushButton(QStringLiteral("线路设置…"), this);
        settings->setObjectName(QStringLiteral("线路设置"));
        settings->setGeometry(16, 38, 96, 28);
        settings->show();
        QWidget::setTabOrder(settings, Control<QPlainTextEdit>(this, "编辑框1"));
        connect(settings, &QPushButton::clicked, this, [this] {
            DestroyWindow(this);
            OpenRouteSettings();
        });
        return;
    }
    if (State().editionn3 == State().edition3) {
        ShowMessage(QStringLiteral("已经是最新版本"));
        DestroyWindow(this);
        return;
    }
    OfferUpdate(config.downloadUrl, config.explain);
}

void NoticeWindow::OfferUpdate(const std::string& downloadUrl, const std::string& explain) {
    if (ToolkitWindow* main = MainWindowFrame()) {
        Control<QLineEdit>(main, "版本控制")->setText(QStringLiteral("1"));
    }
    const QString question = QStringLiteral("发现新版本：\r\n") + FromGbk(explain) +
                             QStringLiteral("\r\n是否下载更新？");
    const QString title = QStringLiteral("当前版本：") + Control<QLabel>(this, "标签2")->text();
    if (ShowMessage(question, kButtonsYesNo | kIconQuestion, title) == kAnswerYes) {
        DestroyWindow(this);
        OpenWebAddress(downloadUrl);
        return;
    }
    const QString groupQuestion =
        QStringLiteral("最新版本QQ群") +
        QString::fromStdString(CurrentEndpoints().chatGroupNumber) +
        QStringLiteral("中也有\r\n你可以快速加群，和手动加群\r\n是否快速加群？");
    if (ShowMessage(groupQuestion, kButtonsYesNo | kIconQuestion, QStringLiteral("温馨提示")) ==
        kAnswerYes) {
        OpenWebAddress(CurrentEndpoints().chatGroup);
    }
    DestroyWindow(this);
}

void NoticeWindow::AboutToBeDestroyed() {
    SetMainWindowVisible(true);
}

}  // namespace lumaru

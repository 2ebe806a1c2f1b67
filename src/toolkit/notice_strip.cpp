#include "toolkit/notice_strip.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "toolkit/announcement.h"

namespace lumaru {
namespace {

constexpr int kMargin = 8;

}  // namespace

NoticeStrip::NoticeStrip(QWidget* browser)
    : QFrame(browser),
      text_(new QLabel(this)),
      button_(new QPushButton(this)),
      hide_(new QTimer(this)) {
    setObjectName(QStringLiteral("播放提示"));
    setStyleSheet(QStringLiteral(
        "lumaru--NoticeStrip { background: rgba(24, 24, 28, 220); border-radius: 4px; }"
        "QLabel { color: #F2F2F2; }"
        "QPushButton { color: #F2F2F2; background: #4A4A52; border: 1px solid #6A6A72;"
        " border-radius: 3px; padding: 2px 10px; }"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 5, 6, 5);
    layout->setSpacing(10);
    layout->addWidget(text_);
    layout->addWidget(button_);
    button_->setObjectName(QStringLiteral("播放提示按钮"));
    button_->setCursor(Qt::PointingHandCursor);
    button_->hide();
    connect(button_, &QPushButton::clicked, this, &NoticeStrip::ButtonClicked);
    hide_->setSingleShot(true);
    connect(hide_, &QTimer::timeout, this, &QWidget::hide);
    browser->installEventFilter(this);
    hide();
}

void NoticeStrip::Show(const QString& text, int hideAfterMs, const QString& button) {
    text_->setText(text);
    button_->setText(button);
    button_->setVisible(!button.isEmpty());
    adjustSize();
    Place();
    show();
    raise();
    Announce(this, text);
    if (hideAfterMs > 0) {
        hide_->start(hideAfterMs);
    } else {
        hide_->stop();
    }
}

QString NoticeStrip::Text() const {
    return isVisible() ? text_->text() : QString();
}

bool NoticeStrip::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        Place();
    }
    return false;
}

void NoticeStrip::Place() {
    const QWidget* browser = parentWidget();
    move(kMargin, browser->height() - height() - kMargin);
}

}  // namespace lumaru

#include "playback/clipboard_offer.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QToolTip>

#include "playback/platform_address.h"

namespace lumaru {

bool OfferClipboardAddress(QLineEdit* box, const std::array<std::string, 5>& platformHosts) {
    static constexpr const char* kOffered = "lumaruOfferedAddress";
    const QString text = QGuiApplication::clipboard()->text().trimmed();
    if (text.isEmpty() || text == box->text() || text == box->property(kOffered).toString() ||
        !IsPlatformVideoAddress(text.toStdString(), platformHosts)) {
        return false;
    }
    box->setProperty(kOffered, text);
    box->setText(text);
    box->selectAll();
    box->setFocus(Qt::OtherFocusReason);
    // The hint shows at once and stays the box's tooltip until the user changes the text or plays.
    const QString hint = QStringLiteral("按 Enter 播放");
    box->setToolTip(hint);
    QToolTip::showText(box->mapToGlobal(QPoint(0, box->height())), hint, box);
    const auto forget = [box] { box->setToolTip(QString()); };
    QObject::connect(box, &QLineEdit::textEdited, box, forget, Qt::SingleShotConnection);
    QObject::connect(box, &QLineEdit::returnPressed, box, forget, Qt::SingleShotConnection);
    return true;
}

}  // namespace lumaru

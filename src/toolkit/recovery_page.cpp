#include "toolkit/recovery_page.h"

namespace lumaru {

QString RecoveryPageHtml(const QUrl& lost) {
    const QString address = lost.toString(QUrl::FullyEncoded).toHtmlEscaped();
    QString html =
        QStringLiteral(
            "<!DOCTYPE html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
            "<title>%1</title><style>"
            "body { margin: 0; height: 100vh; display: flex; align-items: center;"
            " justify-content: center; background: #23202b; color: #d8d4e4;"
            " font: 15px 'Noto Sans CJK SC', sans-serif; }"
            ".box { text-align: center; max-width: 32em; padding: 0 1em; }"
            "h1 { font-size: 20px; font-weight: 600; margin: 0 0 10px; }"
            "p { color: #a9a4ba; margin: 0 0 18px; word-break: break-all; }"
            "button { font: inherit; padding: 6px 22px; border-radius: 6px;"
            " border: 1px solid #8e3a3a; background: #a33; color: #fff; cursor: pointer; }"
            "</style></head><body><div class=\"box\"><h1>%1</h1>"
            "<p>这个页面的进程意外结束了（崩溃、被结束或内存不足）。</p>")
            .arg(kRecoveryPageTitle);
    if (!address.isEmpty()) {
        html += QStringLiteral(
                    "<p>%1</p><button id=\"reload\" data-address=\"%1\" "
                    "onclick=\"location.href = this.dataset.address\">重新加载</button>")
                    .arg(address);
    }
    return html + QStringLiteral("</div></body></html>");
}

}  // namespace lumaru

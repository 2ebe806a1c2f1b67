#include "toolkit/program_pages.h"

namespace lumaru {
namespace {

// A page of the program's own: a title, its paragraphs (HTML) and buttons, centred on the
// program's dark background.
QString ProgramPage(const QString& title, const QString& body) {
    return QStringLiteral(
               "<!DOCTYPE html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
               "<title>%1</title><style>"
               "body { margin: 0; height: 100vh; display: flex; align-items: center;"
               " justify-content: center; background: #23202b; color: #d8d4e4;"
               " font: 15px 'Noto Sans CJK SC', sans-serif; }"
               ".box { text-align: center; max-width: 32em; padding: 0 1em; }"
               "h1 { font-size: 20px; font-weight: 600; margin: 0 0 10px; }"
               "p { color: #a9a4ba; margin: 0 0 18px; word-break: break-all; }"
               "p.host { color: #f0c674; font-size: 17px; }"
               "button { font: inherit; padding: 6px 22px; margin: 0 6px; border-radius: 6px;"
               " border: 1px solid #8e3a3a; background: #a33; color: #fff; cursor: pointer; }"
               "button.quiet { border-color: #55506a; background: #3a3646; }"
               "</style></head><body><div class=\"box\"><h1>%1</h1>%2</div></body></html>")
        .arg(title, body);
}

}  // namespace

QString RecoveryPageHtml(const QUrl& lost) {
    const QString address = lost.toString(QUrl::FullyEncoded).toHtmlEscaped();
    QString body = QStringLiteral("<p>这个页面的进程意外结束了（崩溃、被结束或内存不足）。</p>");
    if (!address.isEmpty()) {
        body += QStringLiteral(
                    "<p>%1</p><button id=\"reload\" data-address=\"%1\" "
                    "onclick=\"location.href = this.dataset.address\">重新加载</button>")
                    .arg(address);
    }
    return ProgramPage(kRecoveryPageTitle, body);
}

QString HarmfulPageHtml(const QUrl& stopped) {
    const QString host = stopped.host(QUrl::FullyEncoded).toHtmlEscaped();
    const QString address = stopped.toString(QUrl::FullyEncoded).toHtmlEscaped();
    return ProgramPage(
        kHarmfulPageTitle,
        QStringLiteral("<p class=\"host\">%1</p>"
                       "<p>一个网页想把浏览框带到这个网站。它在恶意网站名单上，被列为有害网站"
                       "（恶意软件、诈骗），所以没有打开。</p>"
                       "<button id=\"back\" onclick=\"history.back()\">返回</button>"
                       "<button id=\"proceed\" class=\"quiet\" data-address=\"%2\" "
                       "onclick=\"location.href = this.dataset.address\">仍然打开</button>")
            .arg(host, address));
}

}  // namespace lumaru

#pragma once

#include <QString>
#include <QUrl>

namespace lumaru {

// Pages of the program's own that a browser shows in place of another, quiet and in the
// program's words.

// In place of a page whose renderer ended (a crash, a kill, no memory): a "重新加载" button (id
// "reload") goes back to the lost address; without one there is no button.
inline const QString kRecoveryPageTitle = QStringLiteral("页面已停止");
QString RecoveryPageHtml(const QUrl& lost);

// In place of a page that another page sent the browser to, on a host the filter lists name as
// harmful (malware, scams): it names the host, and offers "返回" (id "back": back to where the
// browser was) and "仍然打开" (id "proceed": on to the address after all).
inline const QString kHarmfulPageTitle = QStringLiteral("有害网站");
QString HarmfulPageHtml(const QUrl& stopped);

}  // namespace lumaru

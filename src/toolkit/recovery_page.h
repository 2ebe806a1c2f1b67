#pragma once

#include <QString>
#include <QUrl>

namespace lumaru {

// The page a browser shows in place of one whose renderer ended (a crash, a kill, no memory): a
// quiet note in the program's own words and a "重新加载" button (id "reload") that goes back to
// the lost address; without one there is no button.
inline const QString kRecoveryPageTitle = QStringLiteral("页面已停止");
QString RecoveryPageHtml(const QUrl& lost);

}  // namespace lumaru

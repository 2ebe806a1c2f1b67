#include "blocking/shipped_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace lumaru {

QString ShippedFolder(const QString& handedIn, const QString& name, const QString& buildTreeCopy) {
    if (!handedIn.isEmpty()) {
        return handedIn;
    }
    const QString installed =
        QCoreApplication::applicationDirPath() + QStringLiteral("/../share/lumaru/") + name;
    if (QFileInfo(installed).isDir()) {
        return QDir::cleanPath(installed);
    }
    return buildTreeCopy;
}

}  // namespace lumaru

#include "toolkit/user_folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace lumaru {
namespace {

QString& Root() {
    static QString root;
    return root;
}

QString Folder(QStandardPaths::StandardLocation location, const char* underRoot) {
    if (const QString& root = Root(); !root.isEmpty()) {
        return root + QLatin1Char('/') + QLatin1String(underRoot) + QLatin1Char('/') +
               QCoreApplication::applicationName();
    }
    return QStandardPaths::writableLocation(location);
}

}  // namespace

void SetUserFoldersRoot(const QString& root) {
    Root() = root;
}

QString UserDataFolder() {
    return Folder(QStandardPaths::AppDataLocation, "data");
}

QString UserConfigFolder() {
    return Folder(QStandardPaths::AppConfigLocation, "config");
}

QByteArray ReadWholeFile(const QString& path, qint64 maxBytes) {
    if (!QFileInfo(path).isFile()) {
        return {};
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    // Room for the size the open file has and one byte more, which tells a file that grew since:
    // a read of maxBytes would set aside that much for every file, and keep it with the bytes.
    const qint64 size = file.size();
    if (size > maxBytes) {
        return {};
    }
    QByteArray bytes = file.read(size + 1);
    if (bytes.size() > size) {
        bytes += file.read(maxBytes + 1 - bytes.size());
    }
    return bytes.size() > maxBytes ? QByteArray() : bytes;
}

bool WriteFileAtomically(const QString& path, const QByteArray& bytes) {
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        return false;
    }
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

}  // namespace lumaru

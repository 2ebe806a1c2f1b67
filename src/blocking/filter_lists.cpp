#include "blocking/filter_lists.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "filter/host_filter_builder.h"
#include "toolkit/user_folders.h"

namespace lumaru {
namespace {

// No list comes near this; a larger file is not one of them.
constexpr qint64 kMaxListBytes = qint64{64} << 20;

QString& HandedInFolder() {
    static QString folder;
    return folder;
}

std::string_view View(const QByteArray& bytes) {
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

}  // namespace

QString FilterListsFolder() {
    if (!HandedInFolder().isEmpty()) {
        return HandedInFolder();
    }
    const QString installed =
        QCoreApplication::applicationDirPath() + QStringLiteral("/../share/lumaru/filters");
    if (QFileInfo(installed).isDir()) {
        return QDir::cleanPath(installed);
    }
    return QStringLiteral(LUMARU_BUILD_FILTERS_DIR);
}

void SetFilterListsFolder(const QString& folder) {
    HandedInFolder() = folder;
}

QString OwnBlockedHostsPath() {
    return UserConfigFolder() + QStringLiteral("/blocked-hosts.txt");
}

LoadedFilter LoadHostFilter(const QString& listsFolder, const QString& ownHostsPath,
                            std::stop_token stop) {
    LoadedFilter loaded;
    HostFilterBuilder builder;
    const QFileInfoList lists =
        QDir(listsFolder).entryInfoList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
    for (const QFileInfo& list : lists) {
        if (stop.stop_requested()) {
            return {};
        }
        const QByteArray text = ReadWholeFile(list.filePath(), kMaxListBytes);
        if (!text.isEmpty()) {
            builder.AddFilterList(View(text), &loaded.stats);
            loaded.lists << list.fileName();
        }
    }
    builder.AddHostLines(View(ReadWholeFile(ownHostsPath, kMaxListBytes)));
    loaded.filter = std::make_shared<const HostFilter>(std::move(builder).Build());
    return loaded;
}

}  // namespace lumaru

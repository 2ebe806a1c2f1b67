#include "blocking/filter_lists.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

#include "blocking/shipped_folder.h"
#include "common/freed_memory.h"
#include "filter/host_filter_builder.h"
#include "filter/network_filter_builder.h"
#include "toolkit/user_folders.h"

namespace lumaru {
namespace {

// No list comes near this; a larger file is not one of them.
constexpr qint64 kMaxListBytes = qint64{64} << 20;

// The public suffix list beside the lists, named so that it is not read as one.
constexpr char kPublicSuffixList[] = "public_suffix_list.dat";

// The lists of harmful sites, whose hosts a page may not send a browser to unasked.
const QString kHarmfulHostLists[] = {QStringLiteral("ublock-badware.txt"),
                                     QStringLiteral("urlhaus-filter-online.txt")};

QString& HandedInFolder() {
    static QString folder;
    return folder;
}

std::string_view View(const QByteArray& bytes) {
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

}  // namespace

QString FilterListsFolder() {
    return ShippedFolder(HandedInFolder(), QStringLiteral("filters"),
                         QStringLiteral(LUMARU_BUILD_FILTERS_DIR));
}

void SetFilterListsFolder(const QString& folder) {
    HandedInFolder() = folder;
}

QString OwnBlockedHostsPath() {
    return UserConfigFolder() + QStringLiteral("/blocked-hosts.txt");
}

namespace {

LoadedFilters BuildFilters(const QString& listsFolder, const QString& ownHostsPath,
                           std::stop_token stop) {
    LoadedFilters loaded;
    NetworkFilterBuilder requests;
    requests.SetPublicSuffixList(View(ReadWholeFile(
        listsFolder + QLatin1Char('/') + QLatin1String(kPublicSuffixList), kMaxListBytes)));
    HostFilterBuilder harmful;
    // Every file, the lists picked by name here: a name filter would bring in Qt's regular
    // expression engine (half a megabyte of code made resident) for one suffix.
    const QFileInfoList files = QDir(listsFolder).entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo& list : files) {
        if (stop.stop_requested()) {
            return {};
        }
        if (!list.fileName().endsWith(QLatin1String(".txt"), Qt::CaseInsensitive)) {
            continue;
        }
        const QByteArray text = ReadWholeFile(list.filePath(), kMaxListBytes);
        if (text.isEmpty()) {
            continue;
        }
        requests.AddFilterList(View(text), &loaded.stats);
        if (std::find(std::begin(kHarmfulHostLists), std::end(kHarmfulHostLists),
                      list.fileName()) != std::end(kHarmfulHostLists)) {
            harmful.AddFilterList(View(text));
        }
        loaded.lists << list.fileName();
    }
    requests.AddHostLines(View(ReadWholeFile(ownHostsPath, kMaxListBytes)));
    loaded.requests = std::make_shared<const NetworkFilter>(std::move(requests).Build());
    loaded.harmfulHosts = std::make_shared<const HostFilter>(std::move(harmful).Build());
    return loaded;
}

}  // namespace

LoadedFilters LoadFilters(const QString& listsFolder, const QString& ownHostsPath,
                          std::stop_token stop) {
    LoadedFilters loaded = BuildFilters(listsFolder, ownHostsPath, stop);
    // The list texts and the builders' working tables went with BuildFilters's frame.
    ReturnFreedMemory();
    return loaded;
}

}  // namespace lumaru

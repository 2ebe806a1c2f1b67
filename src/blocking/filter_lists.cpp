#include "blocking/filter_lists.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include "blocking/byte_view.h"
#include "blocking/shipped_folder.h"
#include "common/freed_memory.h"
#include "lists/kept_list.h"
#include "lists/list_text.h"
#include "toolkit/user_folders.h"

namespace lumaru {
namespace {

// No shipped list comes near this; a larger file is not one of them.
constexpr qint64 kMaxShippedBytes = qint64{64} << 20;
// A kept copy is a list within the limits, and a header of a few lines.
constexpr qint64 kMaxKeptBytes = static_cast<qint64>(ListLimits{}.maxBytes) + (qint64{64} << 10);
constexpr qint64 kMaxCatalogueBytes = qint64{4} << 20;
// A check's file is a few short lines.
constexpr qint64 kMaxCheckBytes = qint64{16} << 10;

// The public suffix list beside the lists, named so that it is not read as one.
constexpr char kPublicSuffixList[] = "public_suffix_list.dat";
constexpr char kCatalogue[] = "assets.json";

QString& HandedInFolder() {
    static QString folder;
    return folder;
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

QString KeptListsFolder() {
    return UserDataFolder() + QStringLiteral("/filter-lists");
}

QString KeptListPath(const QString& keptFolder, const std::string& id) {
    return keptFolder + QLatin1Char('/') + QString::fromStdString(id) + QStringLiteral(".txt");
}

QString KeptCheckPath(const QString& keptFolder, const std::string& id) {
    return keptFolder + QLatin1Char('/') + QString::fromStdString(id) + QStringLiteral(".check");
}

std::optional<KeptListFile> ReadKeptCopy(const QString& keptFolder, const std::string& id,
                                         QByteArray& bytes) {
    bytes = ReadWholeFile(KeptListPath(keptFolder, id), kMaxKeptBytes);
    std::optional<KeptListFile> kept = ParseKeptList(View(bytes));
    if (kept) {
        const QByteArray check = ReadWholeFile(KeptCheckPath(keptFolder, id), kMaxCheckBytes);
        ApplyKeptCheck(*kept, ParseKeptCheck(View(check)));
    }
    return kept;
}

std::vector<CatalogueList> ReadCatalogue(const QString& listsFolder) {
    return ParseCatalogue(View(ReadWholeFile(
        listsFolder + QLatin1Char('/') + QLatin1String(kCatalogue), kMaxCatalogueBytes)));
}

std::vector<std::string> ShippedFiles(const QString& listsFolder) {
    std::vector<std::string> files;
    // Every file, the lists picked by name later: a name filter would bring in Qt's regular
    // expression engine (half a megabyte of code made resident) for one suffix.
    for (const QFileInfo& file : QDir(listsFolder).entryInfoList(QDir::Files, QDir::Name)) {
        files.push_back(file.fileName().toStdString());
    }
    return files;
}

LoadedList LoadListInUse(const PlannedList& list, const ListFolders& folders) {
    LoadedList read;
    const QString shippedPath =
        list.shippedFile.empty()
            ? QString()
            : folders.shipped + QLatin1Char('/') + QString::fromStdString(list.shippedFile);
    if (!folders.kept.isEmpty()) {
        QByteArray bytes = ReadWholeFile(KeptListPath(folders.kept, list.id), kMaxKeptBytes);
        if (!bytes.isEmpty()) {
            const std::optional<KeptListFile> kept = ParseKeptList(View(bytes));
            if (!kept) {
                read.inUse.keptDamaged = true;
            } else {
                // A shipped copy installed after the fetch (a newer package) is the fresher one.
                const QFileInfo shipped(shippedPath);
                const bool shippedNewer =
                    !shippedPath.isEmpty() && shipped.isFile() &&
                    shipped.lastModified().toSecsSinceEpoch() > kept->info.fetched;
                if (!shippedNewer) {
                    read.inUse.source = ListInUse::Source::kKept;
                    read.inUse.fetched = kept->info.fetched;
                    read.text = kept->text;
                    read.bytes = std::move(bytes);
                }
            }
        }
    }
    if (read.inUse.source == ListInUse::Source::kNone && !shippedPath.isEmpty()) {
        read.bytes = ReadWholeFile(shippedPath, kMaxShippedBytes);
        if (!read.bytes.isEmpty()) {
            read.inUse.source = ListInUse::Source::kShipped;
            read.text = View(read.bytes);
        }
    }
    read.inUse.title = ReadListHeader(read.text).title;
    return read;
}

namespace {

std::optional<BuiltLists> Build(const std::vector<PlannedList>& plan, const ListFolders& folders,
                                std::stop_token stop) {
    std::vector<std::size_t> used;
    std::vector<bool> harmful;
    for (std::size_t index = 0; index < plan.size(); ++index) {
        if (plan[index].enabled) {
            used.push_back(index);
            harmful.push_back(plan[index].harmful);
        }
    }
    BuiltLists built;
    built.inUse.resize(plan.size());
    LoadedList current;  // the one list text held at a time
    const ListTextSource next = [&](std::size_t at) {
        current = LoadListInUse(plan[used[at]], folders);
        built.inUse[used[at]] = current.inUse;
        return current.text;
    };
    const QByteArray suffixes = ReadWholeFile(
        folders.shipped + QLatin1Char('/') + QLatin1String(kPublicSuffixList), kMaxShippedBytes);
    const QByteArray ownHosts = ReadWholeFile(folders.ownHosts, kMaxShippedBytes);
    std::vector<FilterListStats> stats;
    std::optional<ListFilters> filters =
        BuildListFilters(View(suffixes), used.size(), next, harmful, stats, View(ownHosts), stop);
    if (!filters) {
        return std::nullopt;
    }
    for (std::size_t at = 0; at < used.size(); ++at) {
        built.inUse[used[at]].stats = stats[at];
    }
    built.filters = std::move(*filters);
    return built;
}

}  // namespace

std::optional<BuiltLists> BuildFromCopies(const std::vector<PlannedList>& plan,
                                          const ListFolders& folders, std::stop_token stop) {
    std::optional<BuiltLists> built = Build(plan, folders, std::move(stop));
    // The list texts and the builders' working tables went with Build's frame.
    ReturnFreedMemory();
    return built;
}

LoadedFilters LoadFilters(const QString& listsFolder, const QString& ownHostsPath,
                          std::stop_token stop) {
    const std::vector<PlannedList> plan =
        PlanLists(ReadCatalogue(listsFolder), ShippedFiles(listsFolder), {}, {});
    const std::optional<BuiltLists> built =
        BuildFromCopies(plan, {listsFolder, QString(), ownHostsPath}, std::move(stop));
    LoadedFilters loaded;
    if (built) {
        loaded.requests = built->filters.requests;
        loaded.harmfulHosts = built->filters.harmfulHosts;
    }
    return loaded;
}

}  // namespace lumaru

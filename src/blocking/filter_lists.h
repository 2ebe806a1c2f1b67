#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "filter/filter_list_stats.h"
#include "filter/host_filter.h"
#include "filter/network_filter.h"
#include "lists/kept_list.h"
#include "lists/list_catalogue.h"
#include "lists/list_filters.h"
#include "lists/list_plan.h"

namespace lumaru {

// The folder of the ad and malware filter lists the program ships (EasyList, EasyPrivacy,
// uBlock's filters, badware, privacy, unbreak and quick-fix lists, the URLhaus malware list, the
// public suffix list they are read with and the catalogue of lists, assets.json, copied unchanged
// from Debian's webext-ublock-origin-chromium package at build time): share/lumaru/filters beside
// the installed program, else the build tree's copy. Tests hand in a folder of their own.
QString FilterListsFolder();
void SetFilterListsFolder(const QString& folder);

// The user's own blocked hosts, one a line, in the user's configuration folder
// (~/.config/lumaru/blocked-hosts.txt).
QString OwnBlockedHostsPath();

// The newer copies of the lists that the program fetched, one file each, in the user's data
// folder (~/.local/share/lumaru/filter-lists/<id>.txt).
QString KeptListsFolder();
QString KeptListPath(const QString& keptFolder, const std::string& id);
// The file of a kept copy's last check, beside the copy (kept_list.h's KeptListCheck).
QString KeptCheckPath(const QString& keptFolder, const std::string& id);

// A list's kept copy, as its last check left it; nothing when there is none or it is damaged.
// `bytes` receives the copy's file, which its text is a view into.
std::optional<KeptListFile> ReadKeptCopy(const QString& keptFolder, const std::string& id,
                                         QByteArray& bytes);

// The catalogue of lists in the shipped folder (assets.json); none when it is missing or
// unreadable.
std::vector<CatalogueList> ReadCatalogue(const QString& listsFolder);
// The file names in the shipped folder.
std::vector<std::string> ShippedFiles(const QString& listsFolder);

// Where the lists are read from, taken on the GUI thread and handed to a worker.
struct ListFolders {
    QString shipped;   // the shipped lists and the public suffix list
    QString kept;      // the fetched copies; empty: none are read
    QString ownHosts;  // the user's own hosts file
};

// Which copy of a list is in use, where it came from, and what it held.
struct ListInUse {
    enum class Source { kNone, kShipped, kKept };
    Source source = Source::kNone;
    std::int64_t fetched = 0;  // for kKept: when it arrived, seconds since 1970
    // The kept file was there but damaged (cut short, say): the shipped copy, if any, is in use.
    bool keptDamaged = false;
    std::string title;  // the copy's "! Title:", UTF-8, empty when it names none
    FilterListStats stats;
};

struct BuiltLists {
    ListFilters filters;
    std::vector<ListInUse> inUse;  // in the plan's order; kNone for a list that is off
};

// The copy of a list in use, read from disk: the freshest good one, the kept copy when it is whole
// and newer than the shipped file, else the shipped one. Reads the files; meant for a worker.
struct LoadedList {
    ListInUse inUse;
    QByteArray bytes;       // the whole file
    std::string_view text;  // the list's text within bytes
};
LoadedList LoadListInUse(const PlannedList& list, const ListFolders& folders);

// Builds the filters from the freshest good copy of every list of the plan that is on, with the
// public suffix list and the user's own hosts. One list's text is held at a time. Meant for a
// worker: nothing in it touches a window; nothing when the stop is requested on the way.
std::optional<BuiltLists> BuildFromCopies(const std::vector<PlannedList>& plan,
                                          const ListFolders& folders, std::stop_token stop = {});

// What a load of every list of a folder found.
struct LoadedFilters {
    // Every list's network rules and the user's own hosts, for the requests pages make.
    std::shared_ptr<const NetworkFilter> requests;
    // The hosts of the badware and URLhaus lists, for the pages a page sends a browser to.
    std::shared_ptr<const HostFilter> harmfulHosts;
};

// Reads every shipped list of the folder (*.txt), with its public suffix list, and the user's own
// hosts, as the program ships them: no fetched copy, every list on. Each file is read whole, up to
// a cap; an unreadable one is passed over. Meant for a worker thread; it gives up between files
// once the stop is requested (then the filters are null).
LoadedFilters LoadFilters(const QString& listsFolder, const QString& ownHostsPath,
                          std::stop_token stop = {});

}  // namespace lumaru

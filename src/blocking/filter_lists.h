#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <stop_token>

#include "filter/filter_list_stats.h"
#include "filter/host_filter.h"
#include "filter/network_filter.h"

namespace lumaru {

// The folder of the ad and malware filter lists the program ships (EasyList, EasyPrivacy,
// uBlock's filters, badware, privacy, unbreak and quick-fix lists, the URLhaus malware list, and
// the public suffix list they are read with, copied unchanged from Debian's
// webext-ublock-origin-chromium package at build time): share/lumaru/filters beside the installed
// program, else the build tree's copy. Tests hand in a folder of their own.
QString FilterListsFolder();
void SetFilterListsFolder(const QString& folder);

// The user's own blocked hosts, one a line, in the user's configuration folder
// (~/.config/lumaru/blocked-hosts.txt).
QString OwnBlockedHostsPath();

// What a load of the lists found.
struct LoadedFilters {
    // Every list's network rules and the user's own hosts, for the requests pages make.
    std::shared_ptr<const NetworkFilter> requests;
    // The hosts of the badware and URLhaus lists, for the pages a page sends a browser to.
    std::shared_ptr<const HostFilter> harmfulHosts;
    FilterListStats stats;
    QStringList lists;  // the list files read
};

// Reads every list of the folder (*.txt), with its public suffix list, and the user's own hosts.
// Each file is read whole, up to a cap; an unreadable one is passed over. Meant for a worker
// thread: nothing in it touches a window, and it gives up between files once the stop is
// requested (then the filters are null).
LoadedFilters LoadFilters(const QString& listsFolder, const QString& ownHostsPath,
                          std::stop_token stop = {});

}  // namespace lumaru

#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <stop_token>

#include "filter/filter_list_stats.h"
#include "filter/host_filter.h"

namespace lumaru {

// The folder of the ad and malware filter lists the program ships (EasyList, EasyPrivacy,
// uBlock's filters, badware and privacy lists, the URLhaus malware list, copied unchanged from
// Debian's webext-ublock-origin-chromium package at build time): share/lumaru/filters beside the
// installed program, else the build tree's copy. Tests hand in a folder of their own.
QString FilterListsFolder();
void SetFilterListsFolder(const QString& folder);

// The user's own blocked hosts, one a line, in the user's configuration folder
// (~/.config/lumaru/blocked-hosts.txt).
QString OwnBlockedHostsPath();

// What a load of the lists found.
struct LoadedFilter {
    std::shared_ptr<const HostFilter> filter;
    FilterListStats stats;
    QStringList lists;  // the list files read
};

// Reads every list of the folder (*.txt) and the user's own hosts into one filter. Each file is
// read whole, up to a cap; an unreadable one is passed over. Meant for a worker thread: nothing in
// it touches a window, and it gives up between files once the stop is requested.
LoadedFilter LoadHostFilter(const QString& listsFolder, const QString& ownHostsPath,
                            std::stop_token stop = {});

}  // namespace lumaru

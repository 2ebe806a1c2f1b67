#pragma once

// Which filter lists the program reads and keeps current: the lists it ships, the catalogue's
// lists the user added, and lists at addresses of the user's own, each with where it is fetched
// from and whether it is on.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "lists/list_catalogue.h"

namespace lumaru {

enum class ListOrigin {
    kShipped,    // a copy came with the program
    kCatalogue,  // one of the catalogue's lists, added by the user
    kOwn,        // at an address or in a file the user named
};

struct PlannedList {
    // Stable and safe as a file name: the catalogue's key ("easylist", "CHN-0"), a shipped
    // file's name without ".txt" when the catalogue has no entry for it, or "own-" and a hash of
    // the user's address.
    std::string id;
    std::string title;  // UTF-8; empty for the user's own lists until their text names one
    ListOrigin origin = ListOrigin::kShipped;
    std::string shippedFile;  // the file in the shipped folder, empty when none
    // Where a newer copy comes from, tried in order: the home, then the copies on content
    // delivery networks; or one "file://" address. Empty for a list with no known home.
    std::vector<std::string> addresses;
    // Its hosts also decide where a page may send a browser (uBlock's badware list, URLhaus).
    bool harmful = false;
    bool enabled = true;
};

// What the user chose, as kept in the settings.
struct ListChoices {
    std::vector<std::string> off;    // ids of lists switched off
    std::vector<std::string> added;  // keys of catalogue lists the user added
    std::vector<std::string> own;    // the user's own list addresses (http(s) or file://)
};

// The lists in the order they are shown: the shipped ones by file name, the catalogue's lists
// the user added, then the user's own. A catalogue list's address is its home and CDN addresses,
// unless `movedHomes` names one for its key (the configuration page's address keys): then that
// alone, when it is https, or http on this machine (loopback): a plain http home elsewhere would
// let anyone on the way rewrite the list, and is passed over. Added keys the catalogue lacks, and
// own addresses that are not list addresses, are passed over; so is anything named twice.
std::vector<PlannedList> PlanLists(
    const std::vector<CatalogueList>& catalogue, const std::vector<std::string>& shippedFiles,
    const ListChoices& choices, const std::map<std::string, std::string, std::less<>>& movedHomes);

// The start of a list's address in a local file: "file://" and an absolute path.
inline constexpr std::string_view kFileScheme = "file://";

// An address a list may be fetched from: http or https with a host, or "file://" and an
// absolute path, printable text without blanks at either end.
bool IsListAddress(std::string_view address);

// The id of a list at the user's own address.
std::string OwnListId(std::string_view address);

}  // namespace lumaru

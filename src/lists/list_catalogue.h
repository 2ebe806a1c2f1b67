#pragma once

// The catalogue of filter lists that Debian's ad-blocker package ships as assets.json: for every
// list it knows, its key, title, group and the addresses it is published at. The program takes
// each list's home addresses from it, and offers its regional lists to be added.

#include <string>
#include <string_view>
#include <vector>

namespace lumaru {

struct CatalogueList {
    std::string key;  // "easylist", "CHN-0"
    std::string title;  // UTF-8, as the catalogue writes it: "🇨🇳cn 🇹🇼tw: AdGuard Chinese (中文)"
    std::string group;  // "ads", "privacy", "malware", "regions", "default"...
    // The list's web addresses, its home first ("contentURL"), then the copies on content
    // delivery networks ("cdnURLs"), each at most once; only http and https addresses.
    std::vector<std::string> homes;
    std::vector<std::string> cdns;
    // The file names of the copies the package ships ("assets/ublock/filters.min.txt" gives
    // "filters.min.txt").
    std::vector<std::string> packageFiles;
    std::vector<std::string> languages;  // "lang", split at blanks: "ug", "zh"
    bool offByDefault = false;
};

// The filter lists of the catalogue's text (entries whose "content" is "filters"), in its
// order. Entries without a key or address are left out; text that is no JSON object gives none.
std::vector<CatalogueList> ParseCatalogue(std::string_view json);

// The title a list is shown with: without the flags and country codes a regional list's title
// starts with ("🇨🇳cn 🇹🇼tw: AdGuard Chinese (中文)" gives "AdGuard Chinese (中文)").
std::string DisplayTitle(std::string_view title);

// The catalogue's entry of a list the program ships under `fileName` ("easylist.txt",
// "ublock-filters.txt", "urlhaus-filter-online.txt"): the entry whose key the file is named
// after, else the one whose package copy has that name. Null when none fits.
const CatalogueList* ShippedListEntry(const std::vector<CatalogueList>& catalogue,
                                      std::string_view fileName);

const CatalogueList* FindCatalogueList(const std::vector<CatalogueList>& catalogue,
                                       std::string_view key);

// Whether a list is for pages in Chinese (its languages name "zh"): offered first.
bool IsForChinesePages(const CatalogueList& list);

}  // namespace lumaru

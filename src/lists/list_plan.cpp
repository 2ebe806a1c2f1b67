#include "lists/list_plan.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "filter/host_name.h"
#include "net/url_parts.h"

namespace lumaru {
namespace {

// The shipped lists whose hosts guard navigation, by file name, for a folder without catalogue.
constexpr std::string_view kHarmfulFiles[] = {"ublock-badware.txt", "urlhaus-filter-online.txt"};

bool Contains(const std::vector<std::string>& values, std::string_view value) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

bool IsHarmfulEntry(const CatalogueList& entry) {
    return entry.group == "malware" || entry.key == "ublock-badware";
}

// A home the configuration page moves a list to: https, or plain http only on this machine, where
// nobody on the way can rewrite the list.
bool IsTrustedHome(std::string_view address) {
    if (!IsPlainWebAddress(address)) {
        return false;
    }
    if (address.size() >= 8 && EqualsIgnoringCase(address.substr(0, 8), "https://")) {
        return true;
    }
    const std::string host = UrlHost(address);
    return host == "localhost" || host.ends_with(".localhost") || host == "[::1]" ||
           (IsIpv4Address(host) && host.starts_with("127."));
}

std::vector<std::string> AddressesOf(const CatalogueList& entry,
                                     const std::map<std::string, std::string, std::less<>>& moved) {
    if (const auto found = moved.find(entry.key);
        found != moved.end() && IsTrustedHome(found->second)) {
        return {found->second};
    }
    std::vector<std::string> addresses = entry.homes;
    addresses.insert(addresses.end(), entry.cdns.begin(), entry.cdns.end());
    return addresses;
}

bool HasList(const std::vector<PlannedList>& lists, std::string_view id) {
    return std::any_of(lists.begin(), lists.end(),
                       [&](const PlannedList& list) { return list.id == id; });
}

}  // namespace

bool IsListAddress(std::string_view address) {
    if (address.starts_with(kFileScheme)) {
        const std::string_view path = address.substr(kFileScheme.size());
        return path.size() > 1 && path.front() == '/' &&
               path.find('\0') == std::string_view::npos &&
               std::none_of(
                   path.begin(), path.end(),
                   [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }) &&
               path.back() != ' ';
    }
    return IsPlainWebAddress(address);
}

std::string OwnListId(std::string_view address) {
    // FNV-1a: a short stable name for the kept copy's file, whatever the address holds.
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char c : address) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL;
    }
    char id[24];
    std::snprintf(id, sizeof id, "own-%016llx", static_cast<unsigned long long>(hash));
    return id;
}

std::vector<PlannedList> PlanLists(
    const std::vector<CatalogueList>& catalogue, const std::vector<std::string>& shippedFiles,
    const ListChoices& choices, const std::map<std::string, std::string, std::less<>>& movedHomes) {
    std::vector<PlannedList> lists;
    std::vector<std::string> files = shippedFiles;
    std::sort(files.begin(), files.end());
    for (const std::string& file : files) {
        if (!file.ends_with(".txt")) {
            continue;
        }
        PlannedList list;
        list.shippedFile = file;
        list.harmful = std::find(std::begin(kHarmfulFiles), std::end(kHarmfulFiles), file) !=
                       std::end(kHarmfulFiles);
        if (const CatalogueList* entry = ShippedListEntry(catalogue, file)) {
            list.id = entry->key;
            list.title = DisplayTitle(entry->title);
            list.addresses = AddressesOf(*entry, movedHomes);
            list.harmful = list.harmful || IsHarmfulEntry(*entry);
        } else {
            list.id = file.substr(0, file.size() - 4);
        }
        if (!HasList(lists, list.id)) {
            lists.push_back(std::move(list));
        }
    }
    for (const std::string& key : choices.added) {
        const CatalogueList* entry = FindCatalogueList(catalogue, key);
        if (!entry || HasList(lists, key)) {
            continue;
        }
        PlannedList list;
        list.id = entry->key;
        list.title = DisplayTitle(entry->title);
        list.origin = ListOrigin::kCatalogue;
        list.addresses = AddressesOf(*entry, movedHomes);
        list.harmful = IsHarmfulEntry(*entry);
        if (!list.addresses.empty()) {
            lists.push_back(std::move(list));
        }
    }
    for (const std::string& address : choices.own) {
        const std::string id = OwnListId(address);
        if (!IsListAddress(address) || HasList(lists, id)) {
            continue;
        }
        PlannedList list;
        list.id = id;
        list.origin = ListOrigin::kOwn;
        list.addresses = {address};
        lists.push_back(std::move(list));
    }
    for (PlannedList& list : lists) {
        list.enabled = !Contains(choices.off, list.id);
    }
    return lists;
}

}  // namespace lumaru

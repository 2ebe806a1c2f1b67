#include "lists/list_catalogue.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "net/url_parts.h"

namespace lumaru {
namespace {

void AddOnce(std::vector<std::string>& addresses, const std::string& address) {
    if (std::find(addresses.begin(), addresses.end(), address) == addresses.end()) {
        addresses.push_back(address);
    }
}

std::vector<std::string> SplitAtBlanks(std::string_view text) {
    std::vector<std::string> words;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t start = text.find_first_not_of(" \t", at);
        if (start == std::string_view::npos) {
            break;
        }
        const std::size_t end = std::min(text.find_first_of(" \t", start), text.size());
        words.emplace_back(text.substr(start, end - start));
        at = end;
    }
    return words;
}

std::string_view FileNameOf(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

using Json = nlohmann::ordered_json;

// Deeper than this, the text is no catalogue of lists.
constexpr int kMaxDepth = 64;

std::string StringOf(const Json& entry, const char* name) {
    const auto member = entry.find(name);
    return member != entry.end() && member->is_string() ? member->get<std::string>()
                                                        : std::string();
}

// A member that is a string, or each string of a member that is an array; none otherwise.
std::vector<std::string> StringsOf(const Json& entry, const char* name) {
    std::vector<std::string> strings;
    const auto member = entry.find(name);
    if (member != entry.end() && member->is_string()) {
        strings.push_back(member->get<std::string>());
    } else if (member != entry.end() && member->is_array()) {
        for (const Json& item : *member) {
            if (item.is_string()) {
                strings.push_back(item.get<std::string>());
            }
        }
    }
    return strings;
}

CatalogueList ReadEntry(const std::string& key, const Json& entry) {
    CatalogueList list;
    list.key = key;
    list.title = StringOf(entry, "title");
    list.group = StringOf(entry, "group");
    for (const std::string& address : StringsOf(entry, "contentURL")) {
        if (IsPlainWebAddress(address)) {
            AddOnce(list.homes, address);
        } else if (address.starts_with("assets/")) {
            list.packageFiles.emplace_back(FileNameOf(address));
        }
    }
    for (const std::string& address : StringsOf(entry, "cdnURLs")) {
        if (IsPlainWebAddress(address) &&
            std::find(list.homes.begin(), list.homes.end(), address) == list.homes.end()) {
            AddOnce(list.cdns, address);
        }
    }
    list.languages = SplitAtBlanks(StringOf(entry, "lang"));
    if (const auto off = entry.find("off"); off != entry.end() && off->is_boolean()) {
        list.offByDefault = off->get<bool>();
    }
    return list;
}

}  // namespace

std::vector<CatalogueList> ParseCatalogue(std::string_view json) {
    // The library's reader, without exceptions, giving up on nesting no catalogue has.
    bool tooDeep = false;
    const Json root = Json::parse(
        json.begin(), json.end(),
        [&](int depth, Json::parse_event_t, Json&) {
            tooDeep = tooDeep || depth > kMaxDepth;
            return !tooDeep;
        },
        false);
    std::vector<CatalogueList> catalogue;
    if (tooDeep || !root.is_object()) {
        return catalogue;
    }
    for (const auto& [key, entry] : root.items()) {
        if (key.empty() || !entry.is_object() || StringOf(entry, "content") != "filters" ||
            FindCatalogueList(catalogue, key)) {
            continue;
        }
        CatalogueList list = ReadEntry(key, entry);
        if (!list.homes.empty() || !list.cdns.empty() || !list.packageFiles.empty()) {
            catalogue.push_back(std::move(list));
        }
    }
    return catalogue;
}

std::string DisplayTitle(std::string_view title) {
    // A regional title is "<flag><code> <flag><code>...: <name>"; a plain title has no ": " or
    // words before it that are not such codes.
    const std::size_t colon = title.find(": ");
    if (colon == std::string_view::npos) {
        return std::string(title);
    }
    for (const std::string& word : SplitAtBlanks(title.substr(0, colon))) {
        // A flag is two regional indicator symbols (4 bytes each in UTF-8) before a short code.
        const bool flagged = word.size() > 8 && static_cast<unsigned char>(word[0]) == 0xF0;
        if (!flagged) {
            return std::string(title);
        }
    }
    return std::string(title.substr(colon + 2));
}

const CatalogueList* FindCatalogueList(const std::vector<CatalogueList>& catalogue,
                                       std::string_view key) {
    const auto found = std::find_if(catalogue.begin(), catalogue.end(),
                                    [&](const CatalogueList& list) { return list.key == key; });
    return found == catalogue.end() ? nullptr : &*found;
}

bool IsForChinesePages(const CatalogueList& list) {
    return std::find(list.languages.begin(), list.languages.end(), "zh") != list.languages.end();
}

const CatalogueList* ShippedListEntry(const std::vector<CatalogueList>& catalogue,
                                      std::string_view fileName) {
    constexpr std::string_view kTxt = ".txt";
    if (fileName.ends_with(kTxt)) {
        if (const CatalogueList* named =
                FindCatalogueList(catalogue, fileName.substr(0, fileName.size() - kTxt.size()))) {
            return named;
        }
    }
    for (const CatalogueList& list : catalogue) {
        if (std::find(list.packageFiles.begin(), list.packageFiles.end(), fileName) !=
            list.packageFiles.end()) {
            return &list;
        }
    }
    return nullptr;
}

}  // namespace lumaru

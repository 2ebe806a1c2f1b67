#include "lists/list_catalogue.h"

#include <algorithm>

#include "lists/json_reader.h"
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

CatalogueList ReadEntry(const std::string& key, const JsonValue& entry) {
    CatalogueList list;
    list.key = key;
    if (const JsonValue* title = entry.Member("title");
        title && title->kind == JsonValue::Kind::kString) {
        list.title = title->text;
    }
    if (const JsonValue* group = entry.Member("group");
        group && group->kind == JsonValue::Kind::kString) {
        list.group = group->text;
    }
    if (const JsonValue* content = entry.Member("contentURL")) {
        for (const std::string& address : content->Strings()) {
            if (IsPlainWebAddress(address)) {
                AddOnce(list.homes, address);
            } else if (address.starts_with("assets/")) {
                list.packageFiles.emplace_back(FileNameOf(address));
            }
        }
    }
    if (const JsonValue* cdns = entry.Member("cdnURLs")) {
        for (const std::string& address : cdns->Strings()) {
            if (IsPlainWebAddress(address) &&
                std::find(list.homes.begin(), list.homes.end(), address) == list.homes.end()) {
                AddOnce(list.cdns, address);
            }
        }
    }
    if (const JsonValue* lang = entry.Member("lang");
        lang && lang->kind == JsonValue::Kind::kString) {
        list.languages = SplitAtBlanks(lang->text);
    }
    if (const JsonValue* off = entry.Member("off"); off && off->kind == JsonValue::Kind::kBool) {
        list.offByDefault = off->boolean;
    }
    return list;
}

}  // namespace

std::vector<CatalogueList> ParseCatalogue(std::string_view json) {
    const std::optional<JsonValue> root = ParseJson(json);
    std::vector<CatalogueList> catalogue;
    if (!root || root->kind != JsonValue::Kind::kObject) {
        return catalogue;
    }
    for (std::size_t index = 0; index < root->names.size(); ++index) {
        const std::string& key = root->names[index];
        const JsonValue& entry = root->items[index];
        const JsonValue* content = entry.Member("content");
        if (key.empty() || !content || content->kind != JsonValue::Kind::kString ||
            content->text != "filters" || FindCatalogueList(catalogue, key)) {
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

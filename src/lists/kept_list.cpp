#include "lists/kept_list.h"

#include <algorithm>
#include <charconv>

namespace lumaru {
namespace {

constexpr std::string_view kHeader = "lumaru-filter-list 1\n";
constexpr std::string_view kCheckHeader = "lumaru-filter-check 1\n";
constexpr std::string_view kEnd = "\nend\n";
// No field line of a kept copy comes near this.
constexpr std::size_t kMaxFieldBytes = 4096;

std::string Clean(std::string_view value) {
    const bool plain =
        value.size() <= kMaxFieldBytes && std::none_of(value.begin(), value.end(), [](char c) {
            return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
        });
    return plain ? std::string(value) : std::string();
}

// "<name> <value>\n", the line of a field.
void AppendField(std::string& bytes, std::string_view name, std::string_view value) {
    bytes.append(name).append(" ").append(value).append("\n");
}

std::string TimeText(std::int64_t seconds) {
    return std::to_string(std::max<std::int64_t>(seconds, 0));
}

// Takes "<name> <value>\n" off the front of bytes.
bool TakeField(std::string_view& bytes, std::string_view name, std::string_view& value) {
    if (!bytes.starts_with(name) || bytes.size() <= name.size() || bytes[name.size()] != ' ') {
        return false;
    }
    const std::size_t end = bytes.find('\n');
    if (end == std::string_view::npos || end > name.size() + 1 + kMaxFieldBytes) {
        return false;
    }
    value = bytes.substr(name.size() + 1, end - name.size() - 1);
    bytes.remove_prefix(end + 1);
    return true;
}

bool ReadNumber(std::string_view text, std::int64_t& number) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    return error == std::errc() && end == text.data() + text.size() && number >= 0;
}

}  // namespace

std::string KeptListBytes(const KeptListInfo& info, std::string_view text) {
    std::string bytes(kHeader);
    AppendField(bytes, "address", Clean(info.address));
    AppendField(bytes, "fetched", TimeText(info.fetched));
    AppendField(bytes, "checked", TimeText(info.checked));
    AppendField(bytes, "etag", Clean(info.etag));
    AppendField(bytes, "modified", Clean(info.lastModified));
    AppendField(bytes, "text", std::to_string(text.size()));
    bytes.append(text).append(kEnd);
    return bytes;
}

std::optional<KeptListFile> ParseKeptList(std::string_view bytes) {
    if (!bytes.starts_with(kHeader)) {
        return std::nullopt;
    }
    bytes.remove_prefix(kHeader.size());
    KeptListFile kept;
    std::string_view address, fetched, checked, etag, modified, length;
    if (!TakeField(bytes, "address", address) || !TakeField(bytes, "fetched", fetched) ||
        !TakeField(bytes, "checked", checked) || !TakeField(bytes, "etag", etag) ||
        !TakeField(bytes, "modified", modified) || !TakeField(bytes, "text", length)) {
        return std::nullopt;
    }
    std::int64_t size = 0;
    if (!ReadNumber(fetched, kept.info.fetched) || !ReadNumber(checked, kept.info.checked) ||
        !ReadNumber(length, size)) {
        return std::nullopt;
    }
    // Exactly the text and the end line: a cut file is shorter, a damaged length misses the end.
    const auto textSize = static_cast<std::uint64_t>(size);
    if (textSize > bytes.size() || bytes.size() - textSize != kEnd.size() ||
        bytes.substr(textSize) != kEnd) {
        return std::nullopt;
    }
    kept.info.address = Clean(address);
    kept.info.etag = Clean(etag);
    kept.info.lastModified = Clean(modified);
    kept.text = bytes.substr(0, textSize);
    return kept;
}

std::string KeptCheckBytes(const KeptListCheck& check) {
    std::string bytes(kCheckHeader);
    AppendField(bytes, "fetched", TimeText(check.fetched));
    AppendField(bytes, "checked", TimeText(check.checked));
    AppendField(bytes, "address", Clean(check.address));
    AppendField(bytes, "etag", Clean(check.etag));
    AppendField(bytes, "modified", Clean(check.lastModified));
    bytes.append(kEnd.substr(1));
    return bytes;
}

std::optional<KeptListCheck> ParseKeptCheck(std::string_view bytes) {
    if (!bytes.starts_with(kCheckHeader)) {
        return std::nullopt;
    }
    bytes.remove_prefix(kCheckHeader.size());
    KeptListCheck check;
    std::string_view fetched, checked, address, etag, modified;
    if (!TakeField(bytes, "fetched", fetched) || !TakeField(bytes, "checked", checked) ||
        !TakeField(bytes, "address", address) || !TakeField(bytes, "etag", etag) ||
        !bytes.starts_with("modified ") || !bytes.ends_with(kEnd) ||
        !ReadNumber(fetched, check.fetched) || !ReadNumber(checked, check.checked)) {
        return std::nullopt;
    }
    modified = bytes.substr(9, bytes.size() - 9 - kEnd.size());
    check.address = Clean(address);
    check.etag = Clean(etag);
    check.lastModified = Clean(modified);
    return check;
}

void ApplyKeptCheck(KeptListFile& kept, const std::optional<KeptListCheck>& check) {
    if (check && check->fetched == kept.info.fetched) {
        kept.info.checked = std::max(kept.info.checked, check->checked);
        kept.info.address = check->address;
        kept.info.etag = check->etag;
        kept.info.lastModified = check->lastModified;
    }
}

}  // namespace lumaru

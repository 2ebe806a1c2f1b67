#pragma once

// The copy of a filter list the program keeps in the user's data folder once it has fetched one,
// with what the next conditional request needs.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumaru {

struct KeptListInfo {
    std::string address;       // where the copy came from
    std::int64_t fetched = 0;  // when its text arrived, seconds since 1970 (UTC)
    std::int64_t checked = 0;  // when the source last said it is current (a 304, say)
    std::string etag;          // the answer's ETag and Last-Modified, for If-None-Match and
    std::string lastModified;  // If-Modified-Since; empty when the source gave none
};

// A kept copy as read from its file: the text is a view into the file's bytes.
struct KeptListFile {
    KeptListInfo info;
    std::string_view text;
};

// The kept file's bytes: a header line, one line per field, the text's length, the text and an
// end line, so that a file cut anywhere (or grown) is told apart from a whole one. A field value
// with a line break or another control byte is left empty.
std::string KeptListBytes(const KeptListInfo& info, std::string_view text);

// The kept copy in a file's bytes; nothing when the bytes are not one whole kept copy (cut,
// foreign, damaged).
std::optional<KeptListFile> ParseKeptList(std::string_view bytes);

// What the last check of a kept copy found: its source said the copy is current, with the
// validators and from the address it gave then. Kept beside the copy in a small file of its own,
// so that a check never writes the copy (up to the lists' size limit) again.
struct KeptListCheck {
    std::int64_t fetched = 0;  // the copy it is about: when that copy's text arrived
    std::int64_t checked = 0;
    std::string address;
    std::string etag;
    std::string lastModified;
};
std::string KeptCheckBytes(const KeptListCheck& check);
std::optional<KeptListCheck> ParseKeptCheck(std::string_view bytes);

// The kept copy as its last check left it, when the check is about this very copy.
void ApplyKeptCheck(KeptListFile& kept, const std::optional<KeptListCheck>& check);

}  // namespace lumaru

#pragma once

// What a filter list's text says about itself, and whether a text is a filter list at all.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumaru {

// The bounds every list is held to, however it arrives (fetched, a local file, a kept copy).
struct ListLimits {
    std::size_t maxBytes = std::size_t{16} << 20;
    std::size_t maxRules = 300000;
};

// The header comments of a list ("! Title: EasyList", "! Expires: 6 days (update frequency)"),
// read from its first lines.
struct ListHeader {
    std::string title;  // UTF-8, empty when there is none
    // How long a copy stays current; nothing when the list does not say, or says it unreadably.
    std::optional<std::chrono::seconds> expires;
    // Which version of the list the text is, as far as it says: "! Version: 202512311200" (its
    // digits), "! Last modified: 31 Dec 2025 12:00 UTC" (seconds since 1970), "! Diff-Path:
    // ../patches/2025.12.31.720.patch#easylist" (the numbers of the patch's name). Empty or 0
    // when the list does not say, or says it unreadably (a shipped copy's "%timestamp%").
    std::string version;
    std::int64_t lastModified = 0;
    std::vector<std::uint64_t> diffPath;
};
ListHeader ReadListHeader(std::string_view text);

// Whether a list's text is an older version than another's, by what both headers say: their
// versions, else their times of change, else their patches' names. False when they do not say.
bool IsOlderVersion(const ListHeader& text, const ListHeader& than);

// "31 Dec 2025 12:00 UTC", "Wed, 31 Dec 2025 12:00:00 GMT", "2025-12-31T12:00:00Z",
// "2025-12-31 12:00": seconds since 1970 (UTC); nothing for anything else.
std::optional<std::int64_t> ParseListTime(std::string_view value);

// "6 days", "12 hours", "5 days (update frequency)", "2d", "1 hour": the time, clamped to an
// hour at least and 14 days at most; nothing for anything else.
std::optional<std::chrono::seconds> ParseExpires(std::string_view value);

// How long a list that says nothing about it stays current.
inline constexpr std::chrono::seconds kDefaultExpiry = std::chrono::hours(24 * 5);

// Why a text was not taken as a filter list.
enum class ListFault : std::uint8_t {
    kNone,
    kEmpty,         // nothing but blanks
    kTooLarge,      // more bytes than the limit
    kHtml,          // a web page (a captive portal's login, an error page)
    kCharset,       // the answer declares a charset other than UTF-8 (`detail` names it)
    kNotUtf8,       // bytes that are not UTF-8 (a GBK list, say)
    kNoHeader,      // no "[Adblock Plus ...]" line and no "! Title:"
    kNotRules,      // lines that do not read as filter rules
    kTooManyRules,  // more rules than the limit (`count`)
    kShrunk,        // far fewer rules than the copy it would replace (`count`, `previous`)
    kOlder,         // an older version of the list than the copy it would replace
};

struct ListCheck {
    ListFault fault = ListFault::kNone;
    std::size_t count = 0;     // the rules counted
    std::size_t previous = 0;  // for kShrunk: the rules of the copy in use
    // For kShrunk: the text's fingerprint (ListFingerprint), which ListBaseline::smallerSeen takes.
    std::uint64_t fingerprint = 0;
    std::string detail;  // for kCharset: the declared charset

    bool Accepted() const { return fault == ListFault::kNone; }
};

// What a list's new text is weighed against: the copy in use (none: all empty).
struct ListBaseline {
    std::size_t rules = 0;   // a text with fewer than half as many is taken for one cut short
    ListHeader header = {};  // a text of an older version is refused
    // The fingerprint of a far smaller text refused before: the same text again is the list
    // really shrunk (a source swings, a user trims a list of their own) and is taken.
    std::uint64_t smallerSeen = 0;
    // The user asked for the update now: a far smaller text is taken at once.
    bool userAsked = false;
};

// Whether a text is a filter list the program takes: within the size limit, not an HTML page,
// UTF-8 (the charset lists are written in; `declaredCharset` is what the answer's Content-Type
// named, empty when none), with a list header, a "! Title:" line or a hosts file's line among its
// first lines, and lines that read as rules (Adblock Plus or uBlock Origin syntax, or a hosts
// file's), no more of them than the limit; and, against the copy in use, not an older version of
// the list, nor far smaller than it unless the baseline says so.
ListCheck CheckListText(std::string_view text, std::string_view declaredCharset,
                        const ListLimits& limits, const ListBaseline& baseline = {});

// A fingerprint of a list's text (never 0).
std::uint64_t ListFingerprint(std::string_view text);

// The rules of a list: the lines that are neither blank nor comments.
std::size_t CountRules(std::string_view text);

// The charset a Content-Type value names ("text/plain; charset=GBK" gives "gbk"), lower-cased;
// empty when it names none.
std::string CharsetOfContentType(std::string_view contentType);

}  // namespace lumaru

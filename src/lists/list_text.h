#pragma once

// What a filter list's text says about itself, and whether a text is a filter list at all.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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
};
ListHeader ReadListHeader(std::string_view text);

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
};

struct ListCheck {
    ListFault fault = ListFault::kNone;
    std::size_t count = 0;     // the rules counted
    std::size_t previous = 0;  // for kShrunk: the rules of the copy in use
    std::string detail;        // for kCharset: the declared charset

    bool Accepted() const { return fault == ListFault::kNone; }
};

// Whether a text is a filter list the program takes: within the size limit, not an HTML page,
// UTF-8 (the charset lists are written in; `declaredCharset` is what the answer's Content-Type
// named, empty when none), with a list header or a "! Title:" line among its first lines, and
// lines that read as rules (Adblock Plus or uBlock Origin syntax, or a hosts file's), no more of
// them than the limit. A text with fewer than half the rules of the copy in use
// (`previousRules`, 0 when there is none) is taken for a list cut short at its source.
ListCheck CheckListText(std::string_view text, std::string_view declaredCharset,
                        const ListLimits& limits, std::size_t previousRules = 0);

// The rules of a list: the lines that are neither blank nor comments.
std::size_t CountRules(std::string_view text);

// The charset a Content-Type value names ("text/plain; charset=GBK" gives "gbk"), lower-cased;
// empty when it names none.
std::string CharsetOfContentType(std::string_view contentType);

}  // namespace lumaru

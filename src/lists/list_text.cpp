#include "lists/list_text.h"

#include <algorithm>
#include <charconv>

#include "filter/filter_line.h"
#include "filter/host_name.h"
#include "filter/list_lines.h"

namespace lumaru {
namespace {

using namespace std::chrono_literals;

// The header comments are among a list's first lines.
constexpr std::size_t kHeaderLines = 64;
constexpr std::string_view kBom = "\xEF\xBB\xBF";

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(),
                      [](char a, char b) { return AsciiLower(a) == AsciiLower(b); });
}

std::string_view WithoutBom(std::string_view text) {
    return text.starts_with(kBom) ? text.substr(kBom.size()) : text;
}

// The value of a header comment "! Name: value" (or "# Name: value"), trimmed; nothing when the
// line is not that comment.
std::optional<std::string_view> HeaderValue(std::string_view line, std::string_view name) {
    if (line.empty() || (line.front() != '!' && line.front() != '#')) {
        return std::nullopt;
    }
    line = TrimmedLine(line.substr(1));
    if (!StartsWithNoCase(line, name) || line.size() <= name.size() || line[name.size()] != ':') {
        return std::nullopt;
    }
    return TrimmedLine(line.substr(name.size() + 1));
}

// Calls read(line) for the first lines of the text, trimmed, until it returns false.
template <typename Read>
void ForFirstLines(std::string_view text, Read read) {
    std::size_t seen = 0;
    while (!text.empty() && seen++ < kHeaderLines) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        if (!read(TrimmedLine(text.substr(0, end)))) {
            return;
        }
        text.remove_prefix(std::min(end + 1, text.size()));
    }
}

bool IsValidUtf8(std::string_view text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t at = 0;
    while (at < size) {
        const unsigned char lead = bytes[at];
        if (lead < 0x80) {
            ++at;
            continue;
        }
        std::size_t length = 0;
        std::uint32_t code = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            code = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            code = lead & 0x07;
        } else {
            return false;
        }
        if (size - at < length) {
            return false;
        }
        for (std::size_t i = 1; i < length; ++i) {
            if ((bytes[at + i] & 0xC0) != 0x80) {
                return false;
            }
            code = (code << 6) | (bytes[at + i] & 0x3F);
        }
        const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
        if (overlong || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) {
            return false;
        }
        at += length;
    }
    return true;
}

// A line of a web page rather than of a list: lists never start a line with a tag.
bool IsMarkupLine(std::string_view line) {
    return line.starts_with('<') &&
           (StartsWithNoCase(line, "<!doctype") || StartsWithNoCase(line, "<html") ||
            StartsWithNoCase(line, "<head") || StartsWithNoCase(line, "<body") ||
            StartsWithNoCase(line, "<meta") || StartsWithNoCase(line, "<title") ||
            StartsWithNoCase(line, "<script") || StartsWithNoCase(line, "<?xml"));
}

bool LooksLikeHtml(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first != std::string_view::npos && text[first] == '<') {
        return true;
    }
    bool markup = false;
    ForEachLine(text, [&](std::string_view line) { markup = markup || IsMarkupLine(line); });
    return markup;
}

// A list header, a "! Title:" line, or a hosts file, which has neither: its first rule is a
// hosts file's line.
bool HasListHeader(std::string_view text) {
    bool found = false;
    bool ruleSeen = false;
    ForFirstLines(text, [&](std::string_view line) {
        const bool bracketed = line.size() > 2 && line.front() == '[' && line.back() == ']';
        const bool rule = ClassifyLine(line) == LineClass::kRule;
        found = bracketed || HeaderValue(line, "Title").has_value() ||
                (rule && !ruleSeen && ReadHostsFileLine(line).isHostsLine);
        ruleSeen = ruleSeen || rule;
        return !found;
    });
    return found;
}

// A rule line as the lists write them: no blank in a network rule's pattern (a blank never
// belongs to an address), or a hosts file's "0.0.0.0 host" line.
bool ReadsAsRule(std::string_view line) {
    const std::size_t blank = line.find_first_of(" \t");
    if (blank == std::string_view::npos) {
        return true;
    }
    const std::string_view address = line.substr(0, blank);
    if (address == "::" || address == "::1" || IsIpv4Address(address)) {
        const std::string_view host = TrimmedLine(line.substr(blank));
        return !host.empty() && host.find_first_of(" \t") == std::string_view::npos;
    }
    // A regular expression may hold blanks, and so may some options' values ("$csp=...").
    return line.front() == '/' || line.starts_with("@@/") ||
           address.find('$') != std::string_view::npos;
}

}  // namespace

std::optional<std::chrono::seconds> ParseExpires(std::string_view value) {
    value = TrimmedLine(value);
    long long number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (error != std::errc() || number <= 0) {
        return std::nullopt;
    }
    std::string_view unit = TrimmedLine(value.substr(static_cast<std::size_t>(end - value.data())));
    unit = unit.substr(0, std::min(unit.find_first_of(" \t("), unit.size()));
    std::chrono::seconds expires;
    if (unit == "d" || StartsWithNoCase(unit, "day")) {
        expires = std::chrono::hours(24) * std::min(number, 1000LL);
    } else if (unit == "h" || StartsWithNoCase(unit, "hour")) {
        expires = std::chrono::hours(1) * std::min(number, 24000LL);
    } else {
        return std::nullopt;
    }
    return std::clamp<std::chrono::seconds>(expires, 1h, std::chrono::hours(24 * 14));
}

std::optional<std::int64_t> ParseListTime(std::string_view value) {
    using namespace std::chrono;
    value = TrimmedLine(value);
    // A day's name first ("Wed, 31 Dec 2025 12:00:00 GMT") says nothing more.
    if (const std::size_t comma = value.find(", "); comma != std::string_view::npos && comma <= 9) {
        value.remove_prefix(comma + 2);
    }
    const auto number = [&](std::string_view& from, std::size_t digits, int& read) {
        if (from.size() < digits) {
            return false;
        }
        const auto [end, error] = std::from_chars(from.data(), from.data() + digits, read);
        if (error != std::errc() || end != from.data() + digits) {
            return false;
        }
        from.remove_prefix(digits);
        return true;
    };
    const auto take = [&](std::string_view& from, char c) {
        if (from.empty() || from.front() != c) {
            return false;
        }
        from.remove_prefix(1);
        return true;
    };
    int yearRead = 0;
    int monthRead = 0;
    int dayRead = 0;
    std::string_view rest = value;
    if (rest.size() >= 10 && rest[4] == '-') {
        // "2025-12-31", then a time after 'T' or a blank.
        if (!number(rest, 4, yearRead) || !take(rest, '-') || !number(rest, 2, monthRead) ||
            !take(rest, '-') || !number(rest, 2, dayRead)) {
            return std::nullopt;
        }
        if (!rest.empty() && (rest.front() == 'T' || rest.front() == ' ')) {
            rest.remove_prefix(1);
        }
    } else {
        // "31 Dec 2025", then a time after a blank.
        constexpr std::string_view kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                                "jul", "aug", "sep", "oct", "nov", "dec"};
        const std::size_t blank = rest.find(' ');
        if (blank == std::string_view::npos || blank > 2) {
            return std::nullopt;
        }
        if (!number(rest, blank, dayRead) || !take(rest, ' ') || rest.size() < 4) {
            return std::nullopt;
        }
        for (std::size_t m = 0; m < std::size(kMonths); ++m) {
            if (StartsWithNoCase(rest, kMonths[m])) {
                monthRead = static_cast<int>(m) + 1;
            }
        }
        rest.remove_prefix(std::min(rest.find(' '), rest.size()));
        if (monthRead == 0 || !take(rest, ' ') || !number(rest, 4, yearRead)) {
            return std::nullopt;
        }
        take(rest, ' ');
    }
    const year_month_day date{year{yearRead}, month{static_cast<unsigned>(monthRead)},
                              day{static_cast<unsigned>(dayRead)}};
    if (!date.ok()) {
        return std::nullopt;
    }
    int hours = 0;
    int minutes = 0;
    int secondsRead = 0;
    if (!rest.empty()) {
        if (!number(rest, 2, hours) || !take(rest, ':') || !number(rest, 2, minutes) ||
            (take(rest, ':') && !number(rest, 2, secondsRead)) || hours > 23 || minutes > 59 ||
            secondsRead > 60) {
            return std::nullopt;
        }
    }
    // Universal time, or an offset from it ("+0100").
    rest = TrimmedLine(rest);
    int offset = 0;
    if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
        const int sign = rest.front() == '-' ? -1 : 1;
        rest.remove_prefix(1);
        int offsetHours = 0;
        int offsetMinutes = 0;
        if (!number(rest, 2, offsetHours) || !number(rest, 2, offsetMinutes) || !rest.empty()) {
            return std::nullopt;
        }
        offset = sign * (offsetHours * 3600 + offsetMinutes * 60);
    } else if (!rest.empty() && rest != "Z" && rest != "UTC" && rest != "GMT") {
        return std::nullopt;
    }
    const std::int64_t days = sys_days(date).time_since_epoch().count();
    return days * 86400 + hours * 3600 + minutes * 60 + secondsRead - offset;
}

ListHeader ReadListHeader(std::string_view text) {
    ListHeader header;
    ForFirstLines(WithoutBom(text), [&](std::string_view line) {
        if (header.title.empty()) {
            if (const auto title = HeaderValue(line, "Title")) {
                header.title = std::string(*title);
            }
        }
        if (!header.expires) {
            if (const auto expires = HeaderValue(line, "Expires")) {
                header.expires = ParseExpires(*expires);
            }
        }
        if (const auto version = HeaderValue(line, "Version");
            version && header.version.empty() && !version->empty() &&
            version->find_first_not_of("0123456789") == std::string_view::npos) {
            header.version = std::string(*version);
        }
        if (const auto modified = HeaderValue(line, "Last modified");
            modified && header.lastModified == 0) {
            header.lastModified = ParseListTime(*modified).value_or(0);
        }
        if (const auto path = HeaderValue(line, "Diff-Path"); path && header.diffPath.empty()) {
            // The numbers of the patch's file name, which grow with each version.
            std::string_view name = path->substr(0, path->find('#'));
            name = name.substr(name.rfind('/') == std::string_view::npos ? 0 : name.rfind('/') + 1);
            for (std::size_t at = 0; at < name.size();) {
                const std::size_t start = name.find_first_of("0123456789", at);
                if (start == std::string_view::npos) {
                    break;
                }
                std::uint64_t number = 0;
                const auto [end, error] =
                    std::from_chars(name.data() + start, name.data() + name.size(), number);
                if (error != std::errc()) {
                    header.diffPath.clear();
                    break;
                }
                header.diffPath.push_back(number);
                at = static_cast<std::size_t>(end - name.data());
            }
        }
        return true;
    });
    return header;
}

bool IsOlderVersion(const ListHeader& text, const ListHeader& than) {
    if (!text.version.empty() && !than.version.empty()) {
        // Numbers of any length: without their leading zeros, the shorter is the smaller.
        const auto digits = [](std::string_view version) {
            return version.substr(std::min(version.find_first_not_of('0'), version.size()));
        };
        const std::string_view a = digits(text.version);
        const std::string_view b = digits(than.version);
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    }
    if (text.lastModified != 0 && than.lastModified != 0) {
        return text.lastModified < than.lastModified;
    }
    if (!text.diffPath.empty() && text.diffPath.size() == than.diffPath.size()) {
        return text.diffPath < than.diffPath;
    }
    return false;
}

std::uint64_t ListFingerprint(std::string_view text) {
    // FNV-1a, with its low bits mixed; 0 stands for none.
    std::uint64_t hash = 0xcbf29ce484222325;
    for (const char c : text) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3;
    }
    hash ^= hash >> 33;
    return hash == 0 ? 1 : hash;
}

std::size_t CountRules(std::string_view text) {
    std::size_t rules = 0;
    ForEachLine(text, [&](std::string_view line) {
        const LineClass kind = ClassifyLine(line);
        rules += kind == LineClass::kRule || kind == LineClass::kCosmetic;
    });
    return rules;
}

std::string CharsetOfContentType(std::string_view contentType) {
    std::string lowered(contentType);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](char c) { return AsciiLower(c); });
    const std::size_t at = lowered.find("charset=");
    if (at == std::string::npos) {
        return {};
    }
    std::string charset = lowered.substr(at + 8);
    charset = charset.substr(0, std::min(charset.find(';'), charset.size()));
    std::erase_if(charset, [](char c) { return c == '"' || c == '\'' || c == ' ' || c == '\t'; });
    return charset;
}

ListCheck CheckListText(std::string_view text, std::string_view declaredCharset,
                        const ListLimits& limits, const ListBaseline& baseline) {
    ListCheck check;
    if (text.size() > limits.maxBytes) {
        check.fault = ListFault::kTooLarge;
        return check;
    }
    text = WithoutBom(text);
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) {
        check.fault = ListFault::kEmpty;
        return check;
    }
    // A web page first: a captive portal's page may well be in another charset too.
    if (LooksLikeHtml(text)) {
        check.fault = ListFault::kHtml;
        return check;
    }
    if (!declaredCharset.empty() && declaredCharset != "utf-8" && declaredCharset != "utf8" &&
        declaredCharset != "us-ascii" && declaredCharset != "ascii") {
        check.fault = ListFault::kCharset;
        check.detail = std::string(declaredCharset.substr(0, 40));
        return check;
    }
    if (!IsValidUtf8(text)) {
        check.fault = ListFault::kNotUtf8;
        return check;
    }
    if (!HasListHeader(text)) {
        check.fault = ListFault::kNoHeader;
        return check;
    }
    std::size_t rules = 0;
    std::size_t strange = 0;
    ForEachLine(text, [&](std::string_view line) {
        switch (ClassifyLine(line)) {
            case LineClass::kCosmetic:
                ++rules;
                break;
            case LineClass::kRule:
                ++rules;
                strange += !ReadsAsRule(line);
                break;
            case LineClass::kBlank:
            case LineClass::kComment:
                break;
        }
    });
    check.count = rules;
    // A few odd lines are the lists' own business; prose or a page in plain text is not a list.
    if (rules == 0 || strange * 10 > rules) {
        check.fault = ListFault::kNotRules;
    } else if (rules > limits.maxRules) {
        check.fault = ListFault::kTooManyRules;
    } else if (IsOlderVersion(ReadListHeader(text), baseline.header)) {
        check.fault = ListFault::kOlder;
    } else if (rules * 2 < baseline.rules && !baseline.userAsked) {
        // Taken the second time it comes: the list really shrank.
        check.fingerprint = ListFingerprint(text);
        if (check.fingerprint != baseline.smallerSeen) {
            check.fault = ListFault::kShrunk;
            check.previous = baseline.rules;
        }
    }
    return check;
}

}  // namespace lumaru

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

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(),
                      [](char a, char b) { return Lower(a) == Lower(b); });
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
        return true;
    });
    return header;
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
    std::transform(lowered.begin(), lowered.end(), lowered.begin(), Lower);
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
                        const ListLimits& limits, std::size_t previousRules) {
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
    } else if (rules * 2 < previousRules) {
        check.fault = ListFault::kShrunk;
        check.previous = previousRules;
    }
    return check;
}

}  // namespace lumaru

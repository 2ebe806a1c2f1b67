#include "filter/filter_line.h"

#include <algorithm>

#include "filter/host_name.h"

namespace lumaru {
namespace {

using Kind = FilterLine::Kind;

constexpr std::size_t npos = std::string_view::npos;

constexpr bool IsHostByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-' || c == '_';
}

constexpr bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

FilterLine OfKind(Kind kind, std::string_view host = {}) {
    FilterLine line;
    line.kind = kind;
    line.host = host;
    return line;
}

struct Options {
    bool wholeHost = true;
    bool badfilter = false;
    std::uint8_t bits = 0;
};

// The options after "$", comma-separated. A rule stays about its whole host only with these:
// - "third-party"/"3p": the filter serves requests of pages, and the page of the host itself is
//   never blocked, so dropping the condition blocks only the host's own subresources on its own
//   pages -- of an ad or tracking host, nothing a user needs;
// - "document"/"doc" (blocks only): says the host's pages are harmful (badware, scams, ad
//   landings); its resources inside other pages are no better, and pages are not blocked here;
// - "all" (blocks only): every kind of request, which is what a host rule does anyway;
// - "important" (blocks only): kept, it wins over exceptions;
// - "badfilter": cancels the rule with the other options.
// Everything else narrows the rule to some pages or request types ("domain=", "script", "popup",
// "1p"), or changes what happens instead of blocking ("redirect=", "csp=", "removeparam="), and
// would be wrong applied to the whole host. Exceptions about a page's own behaviour ("document",
// "elemhide", "generichide") are not exceptions for a host either.
Options ReadOptions(std::string_view text, bool exception) {
    Options read;
    for (;;) {
        const std::size_t comma = text.find(',');
        const std::string_view name = text.substr(0, comma);
        if (EqualsIgnoringCase(name, "badfilter")) {
            read.badfilter = true;
        } else if (EqualsIgnoringCase(name, "third-party") || EqualsIgnoringCase(name, "3p")) {
            read.bits |= FilterLine::kThirdParty;
        } else if (!exception &&
                   (EqualsIgnoringCase(name, "document") || EqualsIgnoringCase(name, "doc"))) {
            read.bits |= FilterLine::kDocument;
        } else if (!exception && EqualsIgnoringCase(name, "all")) {
            read.bits |= FilterLine::kAll;
        } else if (!exception && EqualsIgnoringCase(name, "important")) {
            read.bits |= FilterLine::kImportant;
        } else {
            read.wholeHost = false;
            return read;
        }
        if (comma == npos) {
            return read;
        }
        text.remove_prefix(comma + 1);
    }
}

// After "||" (and "@@"): a host, then "^" or "^|" or nothing, then optionally "$" and options.
// A bare "||host" matches any address whose host starts with it, so blocking the whole host
// stays within what it says.
FilterLine ReadHostAnchored(std::string_view rule, bool exception) {
    std::size_t end = 0;
    while (end < rule.size() && IsHostByte(rule[end])) {
        ++end;
    }
    const std::string_view host = rule.substr(0, end);
    std::string_view rest = rule.substr(end);
    if (!rest.empty() && static_cast<unsigned char>(rest.front()) >= 0x80) {
        return OfKind(Kind::kOther);
    }
    if (rest.starts_with('^')) {
        rest.remove_prefix(rest.starts_with("^|") ? 2 : 1);
    }
    if (!rest.empty() && rest.front() != '$') {
        return OfKind(Kind::kPathOrPattern);
    }
    if (host.size() > kMaxHostLength) {
        return OfKind(Kind::kOther);
    }
    if (!IsHostName(host)) {
        return OfKind(Kind::kPathOrPattern);  // "||ads." and the like: any top-level domain
    }
    const Kind kind = exception ? Kind::kException : Kind::kBlock;
    if (rest.empty()) {
        return OfKind(kind, host);
    }
    const Options options = ReadOptions(rest.substr(1), exception);
    if (!options.wholeHost) {
        return OfKind(Kind::kWithOptions);
    }
    return {options.badfilter ? Kind::kBadfilter : kind, host, options.bits, exception};
}

}  // namespace

bool IsCosmeticRule(std::string_view line) noexcept {
    for (std::size_t at = line.find('#'); at != npos; at = line.find('#', at + 1)) {
        std::size_t next = at + 1;
        if (next < line.size() && line[next] == '@') {
            ++next;
        }
        if (next < line.size() && (line[next] == '?' || line[next] == '$' || line[next] == '%')) {
            ++next;
        }
        if (next < line.size() && line[next] == '?') {
            ++next;
        }
        if (next < line.size() && line[next] == '#') {
            return true;
        }
    }
    return line.find("$$") != npos || line.find("$@$") != npos;
}

bool IsPlainHostLine(std::string_view line) noexcept {
    if (IsIpv4Address(line)) {
        return true;
    }
    const std::size_t dot = line.rfind('.');
    return dot != npos && dot + 1 < line.size() && IsAsciiLetter(line[dot + 1]) && IsHostName(line);
}

HostsFileLine ReadHostsFileLine(std::string_view line) noexcept {
    const std::size_t blank = line.find_first_of(" \t");
    if (blank == npos) {
        return {};
    }
    const std::string_view address = line.substr(0, blank);
    if (address != "0.0.0.0" && address != "127.0.0.1" && address != "::" && address != "::1") {
        return {};
    }
    std::string_view host = line.substr(blank);
    host.remove_prefix(std::min(host.find_first_not_of(" \t"), host.size()));
    if (host.empty() || host.find_first_of(" \t") != npos) {
        return {};
    }
    const bool local = host == "localhost.localdomain" || host.ends_with(".local");
    return {true, !local && IsPlainHostLine(host) ? host : std::string_view()};
}

bool HasNonAscii(std::string_view text) noexcept {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return true;
        }
    }
    return false;
}

LineClass ClassifyLine(std::string_view line) noexcept {
    if (line.empty()) {
        return LineClass::kBlank;
    }
    if (line.front() == '!') {
        return LineClass::kComment;
    }
    if (IsCosmeticRule(line)) {
        return LineClass::kCosmetic;
    }
    if (line.front() == '[' || line.front() == '#') {
        return LineClass::kComment;
    }
    return LineClass::kRule;
}

FilterLine ReadFilterLine(std::string_view line) noexcept {
    switch (ClassifyLine(line)) {
        case LineClass::kBlank:
            return OfKind(Kind::kBlank);
        case LineClass::kComment:
            return OfKind(Kind::kComment);
        case LineClass::kCosmetic:
            return OfKind(Kind::kCosmetic);
        case LineClass::kRule:
            break;
    }
    const bool exception = line.starts_with("@@");
    const std::string_view rule = exception ? line.substr(2) : line;
    if (rule.starts_with("||")) {
        return ReadHostAnchored(rule.substr(2), exception);
    }
    if (HasNonAscii(rule)) {
        return OfKind(Kind::kOther);
    }
    if (!exception && IsPlainHostLine(rule)) {
        return OfKind(Kind::kPlainHost, rule);
    }
    if (const HostsFileLine hosts = ReadHostsFileLine(rule); hosts.isHostsLine) {
        return hosts.host.empty() ? OfKind(Kind::kOther) : OfKind(Kind::kPlainHost, hosts.host);
    }
    return OfKind(Kind::kPathOrPattern);
}

FilterLine ReadUserHostLine(std::string_view line) noexcept {
    if (line.empty() || line.starts_with('#') || line.starts_with('!')) {
        return OfKind(Kind::kComment);
    }
    if (line.starts_with("||") || line.starts_with("@@")) {
        const FilterLine read = ReadFilterLine(line);
        return read.kind == Kind::kBlock || read.kind == Kind::kException ? read
                                                                          : OfKind(Kind::kOther);
    }
    if (line.ends_with('.')) {
        line.remove_suffix(1);
    }
    return IsHostName(line) ? OfKind(Kind::kBlock, line) : OfKind(Kind::kOther);
}

}  // namespace lumaru

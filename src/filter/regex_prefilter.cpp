#include "filter/regex_prefilter.h"

#include "filter/host_name.h"

namespace lumaru {
namespace {

constexpr std::size_t npos = std::string_view::npos;

}  // namespace

bool ReadRegexAtoms(std::string_view source, std::vector<RegexAtom>& atoms) {
    using Kind = RegexAtom::Kind;
    // Reads past a class or a group starting at `at`; false when it does not end.
    const auto skipClass = [&](std::size_t& at) {
        ++at;
        if (at < source.size() && source[at] == '^') {
            ++at;
        }
        if (at < source.size() && source[at] == ']') {
            ++at;
        }
        for (; at < source.size(); ++at) {
            if (source[at] == '\\') {
                ++at;
            } else if (source[at] == ']') {
                ++at;
                return true;
            }
        }
        return false;
    };
    const auto skipGroup = [&](std::size_t& at) {
        int depth = 0;
        while (at < source.size()) {
            const char c = source[at];
            if (c == '\\') {
                at += 2;
            } else if (c == '[') {
                if (!skipClass(at)) {
                    return false;
                }
            } else {
                depth += c == '(' ? 1 : c == ')' ? -1 : 0;
                ++at;
                if (depth == 0) {
                    return true;
                }
            }
        }
        return false;
    };
    atoms.clear();
    for (std::size_t at = 0; at < source.size();) {
        const char c = source[at];
        RegexAtom atom;
        if (c == '\\') {
            if (at + 1 >= source.size()) {
                return false;
            }
            const char escaped = source[at + 1];
            if (IsTokenChar(escaped)) {
                if (std::string_view("dDwWsSbBtnrfv").find(escaped) == npos) {
                    return false;  // \x2f, \u002f, \p{..}, \1: characters or groups by number
                }
            } else {
                atom = {Kind::kLiteral, escaped};
            }
            at += 2;
        } else if (c == '[') {
            if (!skipClass(at)) {
                return false;
            }
        } else if (c == '(') {
            if (!skipGroup(at)) {
                return false;
            }
        } else if (c == '|' || c == ')' || c == '*' || c == '+' || c == '?' || c == '{') {
            return false;
        } else {
            if (c == '^' || c == '$') {
                const bool edge = c == '^' ? at == 0 : at + 1 == source.size();
                atom.kind = edge ? Kind::kEdge : Kind::kUnknown;
            } else if (c != '.') {
                atom = {Kind::kLiteral, AsciiLower(c)};
            }
            ++at;
        }
        if (at < source.size()) {
            std::size_t end = at;
            if (source[at] == '*' || source[at] == '+' || source[at] == '?') {
                end = at + 1;
            } else if (source[at] == '{') {
                end = source.find('}', at);
                if (end == npos ||
                    source.substr(at + 1, end - at - 1).find_first_not_of("0123456789,") != npos) {
                    return false;
                }
                ++end;
            }
            if (end != at) {
                atom = {};
                at = end;
                if (at < source.size() && (source[at] == '?' || source[at] == '+')) {
                    ++at;
                }
            }
        }
        atoms.push_back(atom);
    }
    return true;
}

std::string LongestRegexLiteral(const std::vector<RegexAtom>& atoms) {
    std::string longest;
    std::string run;
    for (const RegexAtom& atom : atoms) {
        if (atom.kind == RegexAtom::Kind::kLiteral) {
            run += atom.literal;
        } else {
            run.clear();
        }
        if (run.size() > longest.size()) {
            longest = run;
        }
    }
    return longest;
}

}  // namespace lumaru

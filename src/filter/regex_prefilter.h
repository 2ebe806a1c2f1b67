#pragma once

// What the network filter's index knows of a regular-expression rule before it ever runs it: the
// literal text every address it matches holds, read from the expression's top level. The index
// files the rule under a token of that text, and a request that lacks the text is passed over
// without running the expression.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "filter/url_pattern.h"

namespace lumaru {

// What a regular expression holds at its top level, one item after another, as far as the
// index goes: a literal character, the start "^" or end "$" of the address, or unknown ground
// (groups, classes, ".", the escapes of classes, and anything a quantifier follows: "ads?" may be
// "ad").
struct RegexAtom {
    enum class Kind : std::uint8_t { kLiteral, kEdge, kUnknown };
    Kind kind = Kind::kUnknown;
    char literal = 0;  // lower-case
};

// Reads the atoms of a regular expression; false for one this cannot be sure of: an alternative
// at the top level, escapes that spell characters or groups by number, unbalanced brackets.
bool ReadRegexAtoms(std::string_view source, std::vector<RegexAtom>& atoms);

// The tokens of a regular expression's atoms: a run of literal letters and digits with a literal
// other character (or an edge) on both sides holds in every address the expression matches; so
// does one at least kTokenPrefix long with such a character before it.
template <typename Take>
void ForEachRegexToken(const std::vector<RegexAtom>& atoms, Take take) {
    using Kind = RegexAtom::Kind;
    const auto bounds = [](const RegexAtom& atom) {
        return atom.kind == Kind::kEdge ||
               (atom.kind == Kind::kLiteral && !IsTokenChar(atom.literal));
    };
    std::string run;
    bool runBounded = false;  // a bound stands before the run
    for (std::size_t i = 0; i <= atoms.size(); ++i) {
        if (i < atoms.size() && atoms[i].kind == Kind::kLiteral && IsTokenChar(atoms[i].literal)) {
            if (run.empty()) {
                runBounded = i > 0 && bounds(atoms[i - 1]);
            }
            run += atoms[i].literal;
            continue;
        }
        const bool bounded = i < atoms.size() && bounds(atoms[i]);
        if (!run.empty() && runBounded && (bounded || run.size() >= kTokenPrefix)) {
            take(std::string_view(run));
        }
        run.clear();
    }
}

// The longest run of literal characters of a regular expression's atoms, lower-case: every
// address the expression matches holds it (in any letter case).
std::string LongestRegexLiteral(const std::vector<RegexAtom>& atoms);

}  // namespace lumaru

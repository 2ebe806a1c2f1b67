#pragma once

// A small reader of JSON text (RFC 8259) for the one catalogue the program reads: strings, numbers,
// true, false, null, arrays and objects, into a tree. Bounded: nesting deeper than kMaxJsonDepth,
// or text past its end, gives nothing; nothing is read outside the text.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumaru {

inline constexpr std::size_t kMaxJsonDepth = 64;

struct JsonValue {
    enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject };

    Kind kind = Kind::kNull;
    bool boolean = false;
    double number = 0;
    std::string text;  // a string's value, UTF-8
    // An array's items; an object's values, each with its name at the same index in `names`.
    std::vector<JsonValue> items;
    std::vector<std::string> names;

    // An object's member of that name (the first when named twice); null when there is none or
    // this is no object.
    const JsonValue* Member(std::string_view name) const;
    // A string, or each string of an array of strings; empty for anything else.
    std::vector<std::string> Strings() const;
};

// The value the whole text holds, blanks around it allowed; nothing for anything else.
std::optional<JsonValue> ParseJson(std::string_view text);

}  // namespace lumaru

#include "lists/json_reader.h"

#include <charconv>
#include <cstdint>

namespace lumaru {
namespace {

class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    bool ReadDocument(JsonValue& value) {
        SkipBlanks();
        if (!ReadValue(value, 0)) {
            return false;
        }
        SkipBlanks();
        return at_ == text_.size();
    }

private:
    bool AtEnd() const { return at_ >= text_.size(); }
    char Peek() const { return AtEnd() ? '\0' : text_[at_]; }

    void SkipBlanks() {
        while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r')) {
            ++at_;
        }
    }

    bool Take(char c) {
        if (Peek() != c || AtEnd()) {
            return false;
        }
        ++at_;
        return true;
    }

    bool TakeWord(std::string_view word) {
        if (text_.substr(at_, word.size()) != word) {
            return false;
        }
        at_ += word.size();
        return true;
    }

    bool ReadValue(JsonValue& value, std::size_t depth) {
        if (depth >= kMaxJsonDepth) {
            return false;
        }
        switch (Peek()) {
            case '{':
                return ReadObject(value, depth);
            case '[':
                return ReadArray(value, depth);
            case '"':
                value.kind = JsonValue::Kind::kString;
                return ReadString(value.text);
            case 't':
                value.kind = JsonValue::Kind::kBool;
                value.boolean = true;
                return TakeWord("true");
            case 'f':
                value.kind = JsonValue::Kind::kBool;
                return TakeWord("false");
            case 'n':
                value.kind = JsonValue::Kind::kNull;
                return TakeWord("null");
            default:
                return ReadNumber(value);
        }
    }

    bool ReadObject(JsonValue& value, std::size_t depth) {
        value.kind = JsonValue::Kind::kObject;
        ++at_;
        SkipBlanks();
        if (Take('}')) {
            return true;
        }
        for (;;) {
            SkipBlanks();
            std::string name;
            if (!ReadString(name)) {
                return false;
            }
            SkipBlanks();
            if (!Take(':')) {
                return false;
            }
            SkipBlanks();
            JsonValue member;
            if (!ReadValue(member, depth + 1)) {
                return false;
            }
            value.names.push_back(std::move(name));
            value.items.push_back(std::move(member));
            SkipBlanks();
            if (Take('}')) {
                return true;
            }
            if (!Take(',')) {
                return false;
            }
        }
    }

    bool ReadArray(JsonValue& value, std::size_t depth) {
        value.kind = JsonValue::Kind::kArray;
        ++at_;
        SkipBlanks();
        if (Take(']')) {
            return true;
        }
        for (;;) {
            SkipBlanks();
            JsonValue item;
            if (!ReadValue(item, depth + 1)) {
                return false;
            }
            value.items.push_back(std::move(item));
            SkipBlanks();
            if (Take(']')) {
                return true;
            }
            if (!Take(',')) {
                return false;
            }
        }
    }

    bool ReadHex4(std::uint32_t& unit) {
        if (text_.size() - at_ < 4) {
            return false;
        }
        unit = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = text_[at_++];
            unit <<= 4;
            if (c >= '0' && c <= '9') {
                unit |= static_cast<std::uint32_t>(c - '0');
            } else if (c >= 'a' && c <= 'f') {
                unit |= static_cast<std::uint32_t>(c - 'a' + 10);
            } else if (c >= 'A' && c <= 'F') {
                unit |= static_cast<std::uint32_t>(c - 'A' + 10);
            } else {
                return false;
            }
        }
        return true;
    }

    static void AppendUtf8(std::string& out, std::uint32_t code) {
        if (code < 0x80) {
            out.push_back(static_cast<char>(code));
        } else if (code < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (code >> 6)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (code >> 12)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (code >> 18)));
            out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }

    // "\uXXXX", a surrogate pair as one character; a lone surrogate becomes U+FFFD.
    bool ReadUnicodeEscape(std::string& out) {
        std::uint32_t unit = 0;
        if (!ReadHex4(unit)) {
            return false;
        }
        if (unit >= 0xD800 && unit <= 0xDBFF && text_.substr(at_, 2) == "\\u") {
            const std::size_t back = at_;
            at_ += 2;
            std::uint32_t low = 0;
            if (!ReadHex4(low)) {
                return false;
            }
            if (low >= 0xDC00 && low <= 0xDFFF) {
                AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                return true;
            }
            at_ = back;
        }
        AppendUtf8(out, unit >= 0xD800 && unit <= 0xDFFF ? 0xFFFD : unit);
        return true;
    }

    bool ReadString(std::string& out) {
        if (!Take('"')) {
            return false;
        }
        while (!AtEnd()) {
            const char c = text_[at_++];
            if (c == '"') {
                return true;
            }
            if (static_cast<unsigned char>(c) < 0x20) {
                return false;
            }
            if (c != '\\') {
                out.push_back(c);
                continue;
            }
            if (AtEnd()) {
                return false;
            }
            switch (text_[at_++]) {
                case '"':
                    out.push_back('"');
                    break;
                case '\\':
                    out.push_back('\\');
                    break;
                case '/':
                    out.push_back('/');
                    break;
                case 'b':
                    out.push_back('\b');
                    break;
                case 'f':
                    out.push_back('\f');
                    break;
                case 'n':
                    out.push_back('\n');
                    break;
                case 'r':
                    out.push_back('\r');
                    break;
                case 't':
                    out.push_back('\t');
                    break;
                case 'u':
                    if (!ReadUnicodeEscape(out)) {
                        return false;
                    }
                    break;
                default:
                    return false;
            }
        }
        return false;
    }

    // One digit or more; false when there is none.
    bool TakeDigits() {
        const std::size_t start = at_;
        while (Peek() >= '0' && Peek() <= '9') {
            ++at_;
        }
        return at_ > start;
    }

    bool ReadNumber(JsonValue& value) {
        const std::size_t start = at_;
        Take('-');
        // No leading zeros: "0" alone, or a digit 1-9 and more digits.
        if (!Take('0') && !TakeDigits()) {
            return false;
        }
        if (Take('.') && !TakeDigits()) {
            return false;
        }
        if (Take('e') || Take('E')) {
            if (!Take('+')) {
                Take('-');
            }
            if (!TakeDigits()) {
                return false;
            }
        }
        value.kind = JsonValue::Kind::kNumber;
        const char* first = text_.data() + start;
        const auto [end, error] = std::from_chars(first, text_.data() + at_, value.number);
        // Out of a double's range counts as unreadable; the catalogue has no such number.
        return error == std::errc() && end == text_.data() + at_;
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

}  // namespace

const JsonValue* JsonValue::Member(std::string_view name) const {
    if (kind != Kind::kObject) {
        return nullptr;
    }
    for (std::size_t index = 0; index < names.size() && index < items.size(); ++index) {
        if (names[index] == name) {
            return &items[index];
        }
    }
    return nullptr;
}

std::vector<std::string> JsonValue::Strings() const {
    if (kind == Kind::kString) {
        return {text};
    }
    std::vector<std::string> strings;
    if (kind == Kind::kArray) {
        for (const JsonValue& item : items) {
            if (item.kind == Kind::kString) {
                strings.push_back(item.text);
            }
        }
    }
    return strings;
}

std::optional<JsonValue> ParseJson(std::string_view text) {
    JsonValue value;
    if (!Reader(text).ReadDocument(value)) {
        return std::nullopt;
    }
    return value;
}

}  // namespace lumaru

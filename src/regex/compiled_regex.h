#pragma once

// A pattern compiled once and tested against many subjects, such as the ad-block filter's
// regular-expression rules against request addresses.
//
// Unlike RegexObject, pattern and subject are bytes (addresses are ASCII), never GBK, and only
// whether the pattern matches somewhere is asked. The syntax is the one the filter lists are
// written in, the script engines': `.` matches anything but a line feed, `$` only at the very
// end, \w \d \s are ASCII classes, [^] matches any byte.
//
// Matches may run on any number of threads at once. A thread's first match allocates the space it
// matches in, kept until the thread ends; later matches allocate nothing.

#include <cstddef>
#include <string_view>

namespace lumaru {

class CompiledRegex {
public:
    CompiledRegex() = default;
    ~CompiledRegex();
    CompiledRegex(const CompiledRegex&) = delete;
    CompiledRegex& operator=(const CompiledRegex&) = delete;
    CompiledRegex(CompiledRegex&& other) noexcept;
    CompiledRegex& operator=(CompiledRegex&& other) noexcept;

    // Compiles the pattern, replacing the one held; false when it is rejected, which leaves none.
    // Letters ignore case unless asked otherwise. With jit, the pattern is also compiled to
    // machine code, which matches faster and takes more memory (MemoryBytes tells).
    bool Compile(std::string_view pattern, bool caseSensitive = false, bool jit = false);

    bool Compiled() const noexcept { return code_ != nullptr; }

    // Whether Compile would take the pattern, found without keeping it or making machine code.
    static bool Accepts(std::string_view pattern, bool caseSensitive = false);

    // Whether the pattern matches anywhere in the subject. False without a pattern, and when
    // matching hits the engine's limit on backtracking (a pathological pattern and subject).
    // A subject that is only part of a text may not start it (then "^" does not match at its
    // start) or end it ("$" does not match at its end).
    bool Matches(std::string_view subject, bool startsText = true,
                 bool endsText = true) const noexcept;

    // The bytes the compiled pattern and its machine code take.
    std::size_t MemoryBytes() const noexcept;

private:
    void* code_ = nullptr;  // pcre2_code
    bool jit_ = false;      // compiled to machine code too
};

}  // namespace lumaru

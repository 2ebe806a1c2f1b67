#pragma once

// A pattern kept as text and compiled, to machine code, by its first match. The ad-block filter
// holds some hundreds of regular-expression rules, of which a session's requests reach few: each
// compiled one takes its code and machine code, and compiling any brings in the engine's compiler.
//
// Matches may run on any number of threads at once; when two reach an uncompiled pattern
// together, both compile it and one copy is kept.

#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>

#include "regex/compiled_regex.h"

namespace lumaru {

class LazyRegex {
public:
    // The pattern as CompiledRegex::Compile takes it; check it with CompiledRegex::Accepts first,
    // as a rejected pattern only shows as matching nothing.
    LazyRegex(std::string_view pattern, bool caseSensitive);
    ~LazyRegex();
    LazyRegex(const LazyRegex&) = delete;
    LazyRegex& operator=(const LazyRegex&) = delete;
    // Moves are for building: never while another thread matches.
    LazyRegex(LazyRegex&& other) noexcept;
    LazyRegex& operator=(LazyRegex&& other) noexcept;

    // As CompiledRegex::Matches; the first call compiles the pattern.
    bool Matches(std::string_view subject, bool startsText = true,
                 bool endsText = true) const noexcept;

    // Whether a match has compiled the pattern yet.
    bool Compiled() const noexcept { return compiled_.load(std::memory_order_acquire) != nullptr; }

    // The pattern's text, and its code once compiled.
    std::size_t MemoryBytes() const noexcept;

private:
    const CompiledRegex* Compile() const noexcept;

    std::string pattern_;
    bool caseSensitive_ = false;
    mutable std::atomic<CompiledRegex*> compiled_{nullptr};
};

}  // namespace lumaru

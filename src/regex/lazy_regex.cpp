#include "regex/lazy_regex.h"

#include <new>
#include <utility>

namespace lumaru {

LazyRegex::LazyRegex(std::string_view pattern, bool caseSensitive)
    : pattern_(pattern), caseSensitive_(caseSensitive) {}

LazyRegex::~LazyRegex() {
    delete compiled_.load(std::memory_order_relaxed);
}

LazyRegex::LazyRegex(LazyRegex&& other) noexcept
    : pattern_(std::move(other.pattern_)),
      caseSensitive_(other.caseSensitive_),
      compiled_(other.compiled_.exchange(nullptr, std::memory_order_relaxed)) {}

LazyRegex& LazyRegex::operator=(LazyRegex&& other) noexcept {
    if (this != &other) {
        delete compiled_.exchange(other.compiled_.exchange(nullptr, std::memory_order_relaxed),
                                  std::memory_order_relaxed);
        pattern_ = std::move(other.pattern_);
        caseSensitive_ = other.caseSensitive_;
    }
    return *this;
}

const CompiledRegex* LazyRegex::Compile() const noexcept {
    auto* made = new (std::nothrow) CompiledRegex;
    if (!made) {
        return nullptr;
    }
    // A pattern the engine rejects stays uncompiled inside its holder: it matches nothing, and
    // is not tried again.
    made->Compile(pattern_, caseSensitive_, true);
    CompiledRegex* expected = nullptr;
    if (compiled_.compare_exchange_strong(expected, made, std::memory_order_acq_rel,
                                          std::memory_order_acquire)) {
        return made;
    }
    delete made;  // another thread's copy came first
    return expected;
}

bool LazyRegex::Matches(std::string_view subject, bool startsText, bool endsText) const noexcept {
    const CompiledRegex* compiled = compiled_.load(std::memory_order_acquire);
    if (!compiled) {
        compiled = Compile();
    }
    return compiled && compiled->Matches(subject, startsText, endsText);
}

std::size_t LazyRegex::MemoryBytes() const noexcept {
    const CompiledRegex* compiled = compiled_.load(std::memory_order_acquire);
    return pattern_.capacity() + (compiled ? sizeof(CompiledRegex) + compiled->MemoryBytes() : 0);
}

}  // namespace lumaru

#include "regex/compiled_regex.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <memory>
#include <utility>

namespace lumaru {
namespace {

// Bounds for one match: a pattern that backtracks without end gives up instead of stalling the
// thread that asked.
constexpr std::uint32_t kMatchLimit = 100'000;
constexpr std::uint32_t kHeapLimitKib = 4 * 1024;

pcre2_code* CodeOf(void* code) {
    return static_cast<pcre2_code*>(code);
}

// Shared by every match; the engine only reads it.
pcre2_match_context* Limits() {
    static pcre2_match_context* const context = [] {
        pcre2_match_context* made = pcre2_match_context_create(nullptr);
        if (made) {
            pcre2_set_match_limit(made, kMatchLimit);
            pcre2_set_heap_limit(made, kHeapLimitKib);
        }
        return made;
    }();
    return context;
}

struct MatchDataDeleter {
    void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};

// One match space per thread; the interpreter keeps its backtracking frames in it, grown once.
pcre2_match_data* ThreadMatchData() {
    thread_local const std::unique_ptr<pcre2_match_data, MatchDataDeleter> data(
        pcre2_match_data_create(1, nullptr));
    return data.get();
}

// The script engines' syntax, on bytes: no UTF mode, so any subject byte is matched as it is.
pcre2_code* CompileCode(std::string_view pattern, bool caseSensitive) {
    std::uint32_t flags = PCRE2_NEVER_BACKSLASH_C | PCRE2_ALT_BSUX | PCRE2_ALLOW_EMPTY_CLASS |
                          PCRE2_MATCH_UNSET_BACKREF | PCRE2_DOLLAR_ENDONLY;
    flags |= caseSensitive ? 0 : PCRE2_CASELESS;
    int error = 0;
    PCRE2_SIZE errorOffset = 0;
    // An empty view may have no bytes at all; the engine wants a pointer still.
    const char* bytes = pattern.data() ? pattern.data() : "";
    return pcre2_compile(reinterpret_cast<PCRE2_SPTR>(bytes), pattern.size(), flags, &error,
                         &errorOffset, nullptr);
}

}  // namespace

CompiledRegex::~CompiledRegex() {
    pcre2_code_free(CodeOf(code_));
}

CompiledRegex::CompiledRegex(CompiledRegex&& other) noexcept
    : code_(std::exchange(other.code_, nullptr)), jit_(std::exchange(other.jit_, false)) {}

CompiledRegex& CompiledRegex::operator=(CompiledRegex&& other) noexcept {
    if (this != &other) {
        pcre2_code_free(CodeOf(code_));
        code_ = std::exchange(other.code_, nullptr);
        jit_ = std::exchange(other.jit_, false);
    }
    return *this;
}

bool CompiledRegex::Accepts(std::string_view pattern, bool caseSensitive) {
    pcre2_code* code = CompileCode(pattern, caseSensitive);
    pcre2_code_free(code);
    return code != nullptr;
}

bool CompiledRegex::Compile(std::string_view pattern, bool caseSensitive, bool jit) {
    pcre2_code_free(CodeOf(code_));
    code_ = nullptr;
    jit_ = false;
    pcre2_code* code = CompileCode(pattern, caseSensitive);
    if (!code) {
        return false;
    }
    // Without machine code the interpreter runs.
    jit_ = jit && pcre2_jit_compile(code, PCRE2_JIT_COMPLETE) == 0;
    code_ = code;
    return true;
}

bool CompiledRegex::Matches(std::string_view subject, bool startsText,
                            bool endsText) const noexcept {
    pcre2_match_data* data = ThreadMatchData();
    if (!code_ || !data) {
        return false;
    }
    // An empty view may have no bytes at all; the engine wants a pointer still.
    const char* bytes = subject.data() ? subject.data() : "";
    const auto* text = reinterpret_cast<PCRE2_SPTR>(bytes);
    const std::uint32_t options = (startsText ? 0 : PCRE2_NOTBOL) | (endsText ? 0 : PCRE2_NOTEOL);
    // The machine code's own entry skips checks made once at compile time.
    return (jit_ ? pcre2_jit_match(CodeOf(code_), text, subject.size(), 0, options, data, Limits())
                 : pcre2_match(CodeOf(code_), text, subject.size(), 0, options, data, Limits())) >=
           0;
}

std::size_t CompiledRegex::MemoryBytes() const noexcept {
    if (!code_) {
        return 0;
    }
    std::size_t size = 0;
    std::size_t jitSize = 0;
    pcre2_pattern_info(CodeOf(code_), PCRE2_INFO_SIZE, &size);
    if (pcre2_pattern_info(CodeOf(code_), PCRE2_INFO_JITSIZE, &jitSize) != 0) {
        jitSize = 0;
    }
    return size + jitSize;
}

}  // namespace lumaru

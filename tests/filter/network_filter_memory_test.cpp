// The heap a network filter's build takes, counted by this program's own operator new: a list's
// lines that keep no rule (blank lines, comments, cosmetic rules) take no room however many there
// are, so that a list of any content within the lists' size limit builds within its means.
#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "filter/network_filter_builder.h"

namespace {

std::atomic<std::size_t> heapNow{0};
std::atomic<std::size_t> heapPeak{0};

}  // namespace

void* operator new(std::size_t size) {
    void* block = std::malloc(size == 0 ? 1 : size);
    if (!block) {
        throw std::bad_alloc();
    }
    const std::size_t now = heapNow += malloc_usable_size(block);
    std::size_t peak = heapPeak.load();
    while (now > peak && !heapPeak.compare_exchange_weak(peak, now)) {
    }
    return block;
}

void* operator new[](std::size_t size) {
    return ::operator new(size);
}

void operator delete(void* block) noexcept {
    if (block) {
        heapNow -= malloc_usable_size(block);
        std::free(block);
    }
}

void operator delete[](void* block) noexcept {
    ::operator delete(block);
}

void operator delete(void* block, std::size_t) noexcept {
    ::operator delete(block);
}

void operator delete[](void* block, std::size_t) noexcept {
    ::operator delete(block);
}

namespace lumaru {
namespace {

TEST(NetworkFilterMemory, LinesThatKeepNoRuleTakeNoRoom) {
    constexpr std::size_t kListBytes = std::size_t{16} << 20;  // the lists' size limit
    const auto filled = [&](std::string_view line) {
        std::string text = "! Title: x\n";
        while (text.size() + line.size() <= kListBytes) {
            text += line;
        }
        return text;
    };
    const std::pair<const char*, std::string> lists[] = {
        {"blank lines", std::string(kListBytes, '\n')},
        {"comments", filled("! c\n")},
        {"cosmetic rules", filled("##.ad\n")},
        {"blank lines and a rule", std::string(kListBytes, '\n') + "||ads.example^\n"},
    };
    for (const auto& [name, text] : lists) {
        const std::size_t before = heapNow.load();
        heapPeak = before;
        {
            NetworkFilterBuilder builder;
            builder.AddFilterList(text);
            const NetworkFilter filter = std::move(builder).Build();
            EXPECT_LE(filter.RuleCount(), 1u);
        }
        EXPECT_LT(heapPeak.load() - before, std::size_t{1} << 20) << name;
    }
}

}  // namespace
}  // namespace lumaru

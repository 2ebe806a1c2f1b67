#include "common/freed_memory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// A sanitizer's allocator stands in for glibc's and keeps its own free lists.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define LUMARU_OWN_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define LUMARU_OWN_ALLOCATOR 1
#endif
#endif

namespace lumaru {
namespace {

long ResidentKiB() {
    long pages = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) {
            resident = 0;
        }
        std::fclose(statm);
    }
    return resident * 4;
}

// Blocks freed between blocks still in use stay resident until they are handed back: the
// allocator returns only the free end of its heap on its own.
TEST(ReturnFreedMemory, HandsBackBlocksFreedBetweenLiveOnes) {
#if !defined(__GLIBC__) || defined(LUMARU_OWN_ALLOCATOR)
    GTEST_SKIP() << "glibc's own allocator only";
#endif
    constexpr std::size_t kBlocks = 2048;
    constexpr std::size_t kBlockBytes = 32 * 1024;  // 64 MiB in all, below the mmap threshold
    std::vector<void*> freed;
    std::vector<void*> kept;
    for (std::size_t i = 0; i < kBlocks; ++i) {
        freed.push_back(std::malloc(kBlockBytes));
        std::memset(freed.back(), 1, kBlockBytes);
        kept.push_back(std::malloc(64));
    }
    for (void* block : freed) {
        std::free(block);
    }
    const long before = ResidentKiB();
    ReturnFreedMemory();
    const long after = ResidentKiB();
    for (void* block : kept) {
        std::free(block);
    }
    EXPECT_LT(after, before - 32 * 1024) << "resident " << before << " kB, then " << after << " kB";
}

}  // namespace
}  // namespace lumaru

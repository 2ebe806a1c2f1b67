#include "heap_count.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::size_t> heapNow{0};
std::atomic<std::size_t> heapPeak{0};

}  // namespace

namespace lumaru::test {

std::size_t HeapNow() {
    return heapNow.load();
}

std::size_t HeapPeak() {
    return heapPeak.load();
}

void ResetHeapPeak() {
    heapPeak = heapNow.load();
}

}  // namespace lumaru::test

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

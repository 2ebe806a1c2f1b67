#pragma once

// The heap a program holds, counted by replacing its operator new and delete: for the tests and
// benchmarks that bound what a piece of code allocates, reserved room counted whole whether it is
// ever touched or not. Link lumaru_heap_count into a program to count its allocations; nothing
// else it links may replace operator new.

#include <cstddef>

namespace lumaru::test {

// The bytes allocated now, and the most allocated at once since the peak was last set back.
std::size_t HeapNow();
std::size_t HeapPeak();
void ResetHeapPeak();

}  // namespace lumaru::test

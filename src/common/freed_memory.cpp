#include "common/freed_memory.h"

// A C library header first: glibc names itself (__GLIBC__) only in its own headers.
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace lumaru {

void ReturnFreedMemory() noexcept {
#if defined(__GLIBC__)
    // Every arena, the worker threads' too.
    malloc_trim(0);
#endif
}

}  // namespace lumaru

#include "common/freed_memory.h"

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

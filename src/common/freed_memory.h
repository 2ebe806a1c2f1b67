#pragma once

namespace lumaru {

// Hands the pages of memory freed since (by a finished worker, by data read once and dropped)
// back to the system. The allocator keeps them for reuse otherwise, and a program that will not
// need them again would hold them for as long as it runs.
void ReturnFreedMemory() noexcept;

}  // namespace lumaru

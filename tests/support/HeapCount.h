// Counts the module's heap allocations (`new (std::nothrow)`, the only heap
// form module code uses) while a count runs: each one numbered, filled with
// a chosen byte, one of them refusable, the ones not yet freed listed.
//
// The count only sees allocations in executables that replace the global
// allocation functions with HeapCountHooks.h (included from one source of
// the executable); Installed() tells.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace heapcount {

bool Installed();

// From now on: number the nothrow allocations from 1, fill each with `fill`,
// answer the `refuse`-th (0: none) with null.
void Start(uint8_t fill, uint32_t refuse = 0);
// Ends the count; the list of blocks not freed stays readable.
void Stop();

struct Block {
    const uint8_t* at;
    size_t bytes;
    uint32_t seq;  // 1-based number of the allocation
};

uint32_t Calls();  // nothrow allocations since Start, the refused one included
std::vector<Block> Live();
// More allocations than the count can follow (it then fails its checks).
bool Overflowed();

namespace detail {
void MarkInstalled();
void* Nothrow(size_t bytes) noexcept;
void Free(void* p) noexcept;
}  // namespace detail

}  // namespace heapcount

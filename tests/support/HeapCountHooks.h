// The global allocation functions of an executable whose heap the count of
// HeapCount.h follows. Include from exactly one source of the executable.
// Every form goes to malloc and free, so the sanitizers still see each
// block; the nothrow forms are the ones counted.
#pragma once

#include <cstdlib>
#include <new>

#include "tests/support/HeapCount.h"

namespace heapcount {
namespace detail {
inline void* Throwing(std::size_t n) {
    void* p = std::malloc(n == 0 ? 1 : n);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}
const bool kHooksInstalled = (MarkInstalled(), true);
}  // namespace detail
}  // namespace heapcount

void* operator new(std::size_t n) { return heapcount::detail::Throwing(n); }
void* operator new[](std::size_t n) { return heapcount::detail::Throwing(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return heapcount::detail::Nothrow(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return heapcount::detail::Nothrow(n); }
void operator delete(void* p) noexcept { heapcount::detail::Free(p); }
void operator delete[](void* p) noexcept { heapcount::detail::Free(p); }
void operator delete(void* p, std::size_t) noexcept { heapcount::detail::Free(p); }
void operator delete[](void* p, std::size_t) noexcept { heapcount::detail::Free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { heapcount::detail::Free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { heapcount::detail::Free(p); }

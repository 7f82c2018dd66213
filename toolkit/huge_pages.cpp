/*
 * Rounds the block inward to 2 MB boundaries and hints only the whole huge pages inside it; a
 * block that holds none gets no madvise call.
 */
#include "toolkit/huge_pages.h"

#include <sys/mman.h>

#include <cstdint>

namespace korvane_util {

void advise_huge_pages(const void* block, std::size_t size) {
    constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
    const auto begin = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t last = (begin + size) & ~(kHugePage - 1);
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

}  // namespace korvane_util

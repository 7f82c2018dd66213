// Every allocation of the program goes through malloc; blocks of images and stacks (4 MB and
// more) are then marked for transparent huge pages and touched once on every page by all the
// threads together before they are handed out. Fresh pages are cleared by the system when first
// touched, one page fault per 2 MB instead of one per 4 kB, and that clearing is shared among the
// cores instead of falling on the thread that fills the block. The operator delete below
// (free) releases them.
#include "toolkit/huge_pages.h"

#include <omp.h>

#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

constexpr std::size_t kSmallPage = std::size_t{4} << 10;
constexpr std::size_t kLargeBlock = std::size_t{4} << 20;

// One write per page; the block holds no object yet, so what is written does not matter.
void touch_pages(void* block, std::size_t size) {
    volatile char* bytes = static_cast<char*>(block);
    const auto pages = static_cast<std::ptrdiff_t>((size + kSmallPage - 1) / kSmallPage);
#pragma omp parallel for schedule(static) if (!omp_in_parallel())
    for (std::ptrdiff_t p = 0; p < pages; ++p) bytes[static_cast<std::size_t>(p) * kSmallPage] = 0;
}

}  // namespace

void* operator new(std::size_t size) {
    void* block = std::malloc(size == 0 ? 1 : size);
    if (!block) throw std::bad_alloc();
    if (size >= kLargeBlock) {
        korvane_util::advise_huge_pages(block, size);
        touch_pages(block, size);
    }
    return block;
}

// The matching releases, so that every block from the operator new above goes back through free
// explicitly (AddressSanitizer takes malloc paired with its own operator delete for a mismatch).
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }

// The non-throwing form too (std::stable_sort's buffer comes from it and goes back through the
// sized operator delete above), so that both forms allocate where the releases free.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return ::operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }

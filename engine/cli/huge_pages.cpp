// Every allocation of the program goes through malloc; blocks of images and stacks (4 MB and
// more) are then marked for transparent huge pages before anything touches them, so that filling
// a fresh image costs one page fault per 2 MB instead of one per 4 kB. The default operator
// delete (free) releases them.
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

constexpr std::size_t huge_page = std::size_t{2} << 20;
constexpr std::size_t large_block = std::size_t{4} << 20;

void ask_for_huge_pages(void* block, std::size_t size) {
    const auto begin = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t first = (begin + huge_page - 1) & ~(huge_page - 1);
    const std::uintptr_t last = (begin + size) & ~(huge_page - 1);
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

}  // namespace

void* operator new(std::size_t size) {
    void* block = std::malloc(size == 0 ? 1 : size);
    if (!block) throw std::bad_alloc();
    if (size >= large_block) ask_for_huge_pages(block, size);
    return block;
}

// Fresh memory is faulted in one 4 kB page at a time when it is first written, and on some
// machines a fault costs more than writing its page: a 24-megapixel image of doubles takes longer
// to fault in than to read from its file. Storage asked for transparent huge pages before it is
// first written takes one fault per 2 MB instead.
#pragma once

#include <cstddef>
#include <vector>

namespace korvane_util {

// Asks for huge pages over the whole 2 MB pages within [block, block + size). Only a hint: where
// the system refuses it, nothing changes.
void advise_huge_pages(const void* block, std::size_t size);

// `count` copies of `fill`, in storage given the hint before it is written.
template <class T>
std::vector<T> huge_page_vector(std::size_t count, T fill = T{}) {
    std::vector<T> values;
    values.reserve(count);
    advise_huge_pages(values.data(), count * sizeof(T));
    values.resize(count, fill);
    return values;
}

}  // namespace korvane_util

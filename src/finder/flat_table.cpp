/*
 * Takes table memory from malloc below 2 MiB and in huge-page-aligned blocks from there up, with
 * one release for both.
 */
#include "finder/flat_table.h"

#include <sys/mman.h>

#include <cstdlib>
#include <new>

namespace varn::finder::detail {
namespace {

constexpr size_t HugePage = size_t { 2 } << 20;

} // namespace

void* allocateTableMemory(size_t bytes)
{
    if (bytes < HugePage) {
        // malloc(0) may return null, which would pass for failure here.
        if (void* memory = std::malloc(bytes == 0 ? 1 : bytes))
            return memory;
        throw std::bad_alloc();
    }
    // Rounds up to whole huge pages: 3 MiB becomes 4.
    const size_t rounded = (bytes + HugePage - 1) / HugePage * HugePage;
    void* memory = std::aligned_alloc(HugePage, rounded);
    if (!memory)
        throw std::bad_alloc();
    ::madvise(memory, rounded, MADV_HUGEPAGE); // only a hint: without huge pages it works as before
    return memory;
}

void releaseTableMemory(void* memory, size_t) noexcept
{
    std::free(memory);
}

} // namespace varn::finder::detail

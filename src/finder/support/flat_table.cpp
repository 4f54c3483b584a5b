#include "finder/support/flat_table.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace varn::finder::VARN_FINDER_BUILD::detail {
namespace {

constexpr size_t HugePage = size_t { 2 } << 20;

size_t roundedUp(size_t bytes)
{
    return (bytes + HugePage - 1) / HugePage * HugePage;
}

} // namespace

// Large blocks come straight from the system and go straight back to it: a search's memos grow,
// start over and are freed many times, and the C library would keep what it got back, so that peak
// memory rose with every search a process ran.
void* allocateTableMemory(size_t bytes)
{
    if (bytes < HugePage) {
        if (void* memory = std::malloc(bytes == 0 ? 1 : bytes))
            return memory;
        throw std::bad_alloc();
    }
    const size_t rounded = roundedUp(bytes);
    // One huge page more than asked, so that an aligned block lies inside; the rest is given back.
    void* mapped
        = ::mmap(nullptr, rounded + HugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + HugePage - 1) / HugePage * HugePage;
    if (aligned > start)
        ::munmap(mapped, aligned - start);
    if (const size_t tail = start + HugePage - aligned; tail > 0)
        ::munmap(reinterpret_cast<void*>(aligned + rounded), tail);
    void* memory = reinterpret_cast<void*>(aligned);
    ::madvise(memory, rounded, MADV_HUGEPAGE); // only a hint: without huge pages it works as before
    return memory;
}

void* allocateZeroedTableMemory(size_t bytes)
{
    if (bytes < HugePage) {
        // Aligned to a cache line, as the shared memos' slots are.
        constexpr size_t Line = 64;
        const size_t rounded = (std::max<size_t>(bytes, 1) + Line - 1) / Line * Line;
        if (void* memory = std::aligned_alloc(Line, rounded)) {
            std::memset(memory, 0, rounded);
            return memory;
        }
        throw std::bad_alloc();
    }
    return allocateTableMemory(bytes); // fresh mappings are zeroed
}

void discardTableMemory(void* memory, size_t bytes) noexcept
{
    if (bytes >= HugePage)
        ::madvise(memory, roundedUp(bytes), MADV_DONTNEED);
}

void releaseTableMemory(void* memory, size_t bytes) noexcept
{
    if (bytes < HugePage)
        std::free(memory);
    else
        ::munmap(memory, roundedUp(bytes));
}

} // namespace varn::finder::VARN_FINDER_BUILD::detail

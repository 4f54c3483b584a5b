#pragma once

// How many found sets reach a given defence, for a least defence and for jumps deep into a long
// listing. What one count works out (completions by defence per prefix) is kept for the next, so
// that a binary search over defence pays mostly once.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "finder/set_count.h"

#include "finder/width.h"

namespace varn::finder::inline VARN_FINDER_BUILD::detail {

class DefenceCounter;

class DefenceCache {
public:
    DefenceCache();
    ~DefenceCache();
    // How many of the sets `counted` found (on `space`, both the same on every call) have a defence
    // of at least `least`. Calls from several threads take turns.
    std::uint64_t countAtLeast(const SearchSpace& space, const CountResult& counted, std::int64_t least,
        const std::atomic<bool>* stop);

private:
    std::mutex mutex_;
    std::unique_ptr<DefenceCounter> counter_;
};

} // namespace varn::finder::inline VARN_FINDER_BUILD::detail

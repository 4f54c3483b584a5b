#pragma once

// A small reproducible random generator for generated test and benchmark data: the standard
// distributions differ between libraries, this draws the same numbers everywhere.

#include <cstdint>
#include <vector>

namespace varn::testing {

class Dice {
public:
    explicit Dice(std::uint64_t seed)
        : state_(seed)
    {
    }
    int between(int low, int high)
    {
        return low + static_cast<int>(next() % static_cast<std::uint64_t>(high - low + 1));
    }
    bool chance(int percent) { return between(1, 100) <= percent; }
    template <typename T, size_t N> T pick(const T (&items)[N]) { return items[between(0, int(N) - 1)]; }
    // An index into `weights`, drawn in proportion to them.
    int weighted(const std::vector<int>& weights)
    {
        int total = 0;
        for (int w : weights)
            total += w;
        int roll = between(1, total);
        for (size_t i = 0; i < weights.size(); ++i) {
            roll -= weights[i];
            if (roll <= 0)
                return static_cast<int>(i);
        }
        return 0;
    }

private:
    std::uint64_t next()
    {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    std::uint64_t state_;
};

} // namespace varn::testing

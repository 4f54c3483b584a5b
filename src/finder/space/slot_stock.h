#pragma once

// The slots of a set as one stock, for the question whether decorations can make up what its
// pieces miss.
//
// A multiset of decorations fits pools of which p1, p2 and p3 have 1, 2 and 3 slots exactly when
//     threes <= p3,   twos + threes <= p2 + p3,   ones + 2 twos + 3 threes <= p1 + 2 p2 + 3 p3:
// the threes go to pools of 3, the twos to the pools of 2 and then to the pools of 3 left (one
// each, as two twos never share a pool), and the ones to whatever slots are left. So which pool
// holds which decoration does not matter, only how many of each size the stock still takes; a
// body pool that counts more than once keeps apart, as what goes into it counts more.

#include <array>
#include <cstdint>

#include "catalogue/armor_piece.h"

#include "finder/support/width.h"

namespace varn::finder::VARN_FINDER_BUILD::detail {

inline constexpr int MaxPool = 3; // slots a piece or the weapon can offer
// Pools of one set: five pieces and the weapon.
inline constexpr int MostPools = PartCount + 1;
inline constexpr int MostSlots = MaxPool * MostPools;

struct SlotStock {
    int threes = 0; // decorations of 3 slots it still takes
    int large = 0; // of 2 or 3 slots
    int slots = 0; // slots in all
    int bodyRoom = 0; // slots left in a body pool that counts more than once (0 otherwise)
    int bodyTimes = 1; // how often that pool counts
    // Slots that placements may still fill when free slots are asked for (the pieces' and the
    // weapon's, the body's once); NoBudget when they are not.
    static constexpr int NoBudget = MostSlots + 1;
    int budget = NoBudget;

    bool takes(int size) const
    {
        return size <= slots && (size < 2 || large > 0) && (size < 3 || threes > 0) && size <= budget;
    }
    void take(int size)
    {
        slots -= size;
        large -= size >= 2 ? 1 : 0;
        threes -= size >= 3 ? 1 : 0;
        budget -= budget == NoBudget ? 0 : size;
    }
    bool bodyTakes(int size) const { return bodyTimes > 1 && size <= bodyRoom && size <= budget; }
    void bodyTake(int size)
    {
        bodyRoom -= size;
        budget -= budget == NoBudget ? 0 : size;
    }

    // The stock as one word of a memo key.
    std::uint64_t word() const;
};

// The stock of pools of which `poolsOfSize[n]` have n slots, besides a body pool of `bodySize`
// slots that counts `bodyTimes` times, when `minFreeSlots` of their slots must stay free.
SlotStock stockOf(
    const std::array<int, MaxPool + 1>& poolsOfSize, int bodySize, int bodyTimes, int minFreeSlots);

} // namespace varn::finder::VARN_FINDER_BUILD::detail

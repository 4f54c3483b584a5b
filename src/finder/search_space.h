#pragma once

// The catalogue as the finder sees it: every allowed row of every part projected onto the target
// systems and grouped into classes of rows that behave alike, the decorations worth placing, and the
// bounds that let sums be clamped without changing any outcome. Immutable once built, so that the
// count's threads and any number of listing streams share it.

#include <array>
#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

#include "finder/finder.h"

namespace varn::finder::detail {

// Points per target (targets beyond the search's count stay 0).
using Points = std::array<std::int32_t, MaxTargets>;

inline constexpr std::int64_t NoDefence = INT64_MIN;
inline constexpr int MaxPool = 3; // slots a piece or the weapon can offer
inline constexpr int Weapon = PartCount; // index of the weapon among the six slot pools

// Projected piece points are kept within this bound so that no sum of the finder can overflow; a
// real catalogue stays far below it (see the search space builder).
inline constexpr std::int32_t PointBound = 10'000'000;

// Rows of one part that behave alike for every target: the same projected points, usable slots and
// mark. A marked head, arms, waist or legs piece projects to nothing and holds nothing.
struct PieceClass {
    Points points {};
    int pool = 0;
    bool repeatsBody = false; // a marked waist or legs piece
    std::uint64_t size = 0; // rows in the class
    std::int64_t bestDefence = NoDefence; // of its rows
};

struct PieceRow {
    int row = 0; // working row
    std::int64_t defence = 0;
    int pieceClass = 0;
};

struct PartSpace {
    std::vector<PieceClass> classes;
    std::vector<PieceRow> rows; // the allowed rows, ascending
    std::vector<int> classOfRow; // by working row; -1 for a row that is not allowed
    std::int64_t lowestDefence = 0;
    std::int64_t highestDefence = 0;
    Points lowestPoints {}; // per target over the classes; 0 when the part has no row
    Points highestPoints {};
};

// One way to fill a slot pool: up to three decorations of total slot size at most the pool's.
struct PoolFilling {
    Points points {};
    int slots = 0;
    int count = 0;
    std::array<int, MaxPool> rows {}; // decoration rows, ascending, `count` of them
    int cost() const { return slots * 32 + count; } // fewer slots first, then fewer decorations
};

// The decorations worth placing, per pool size 0..3. `fillings[n]` lists every filling that fits n
// slots and is not beaten by an earlier one (in the order cheaper, then smaller rows) that gives at
// least as many points everywhere: what the placement choice needs. `front[n]` keeps only the
// fillings that no other one beats on points: what the question "can it be met" needs.
struct DecorationChoice {
    std::array<std::vector<PoolFilling>, MaxPool + 1> fillings;
    // Indices into `fillings[n]` in the order a piece prefers them when placements cost the same:
    // more slots first, then more decorations, then smaller rows (decorations go to early pieces).
    std::array<std::vector<int>, MaxPool + 1> preferred;
    std::array<std::vector<Points>, MaxPool + 1> front;
    std::array<Points, MaxPool + 1> highest {}; // per target, the most a filling of n slots gives
    std::array<Points, MaxPool + 1> lowest {}; // and the least (<= 0)
};

// The slot pools of a set as the question "can it be met" sees them: what matters is the body pool
// with its multiplier and how many of the other pools (head, arms, waist, legs, weapon) have 1, 2
// or 3 slots. A plan orders the pools and knows what the remaining ones can still add.
struct PoolPlan {
    int poolCount = 0;
    std::array<int, PartCount + 1> size {};
    std::array<int, PartCount + 1> multiplier {};
    std::array<Points, PartCount + 2> highestFrom {}; // most the pools from i on can add
    std::array<Points, PartCount + 2> lowestFrom {}; // least (<= 0) they can add
};

inline constexpr int PlanKeyCount = 6 * 6 * 6 * 4 * 3;

// The canonical plan key of a set's pools: sizes of head, body, arms, waist, legs (0 for a marked
// piece other than the body), the weapon's, and the body multiplier 1..3.
int planKey(const std::array<int, PartCount + 1>& sizes, int multiplier);

struct SearchSpace {
    int targetCount = 0;
    std::array<int, MaxTargets> system {};
    Points need {}; // the points each target asks for
    int level = 7;
    int weaponPool = 3;
    std::array<PartSpace, PartCount> parts;
    DecorationChoice decorations;
    // A whole set's piece points (body multiplied) can be clamped to [low, high] per target: at or
    // below `low` no placement meets the target, at or above `high` every placement does.
    Points low {};
    Points high {};
    std::array<PoolPlan, PlanKeyCount> plans; // by planKey
};

// Builds the space for the options (which must have passed checkOptions, save that the points may
// be any number here) from the catalogue's masters.
// The space is large (every pool plan), so it lives on the heap.
std::shared_ptr<SearchSpace> buildSearchSpace(const GameCatalogue& catalogue, const SearchOptions& options);

// The body multiplier of a waist and a legs class.
inline int bodyMultiplier(const PieceClass& waist, const PieceClass& legs)
{
    return 1 + (waist.repeatsBody ? 1 : 0) + (legs.repeatsBody ? 1 : 0);
}

// a + factor * b, per target, in 64 bits.
using WidePoints = std::array<std::int64_t, MaxTargets>;

} // namespace varn::finder::detail

#pragma once

// The catalogue as the finder sees it: every allowed row of every part projected onto the target
// systems and grouped into classes of rows that behave alike, the decorations worth placing, and the
// bounds that let sums be clamped without changing any outcome. Immutable once built, so that the
// count's threads and any number of listing streams share it.
//
// Conditions are part of the search, never a filter over a cut list: least resistances split the
// classes by the rows' resistances and prefixes carry their sums, clamped like the points; free
// slots ask the slot search for a cheap enough placement; a least defence bounds the listing and
// its count is worked out by defence; no negative skills tracks, beside the targets, every system
// some set could bring into a negative effect (negative_guards.cpp, negativeGuards) as a target
// of its least harmless total that may never fall short, so the decorations that lift it are
// placed where needed,
// unless a search without the condition has proved that no set meeting the targets can come into
// its negative effect (harmless_guards.cpp); the narrow build first asks whether any set meets the
// targets without the condition at all (finder.cpp, noSetEvenWithNegativeSkills); a prefix counts
// such a guard as kept out once the decorations the other systems still need, or the set's own
// slots at most, cannot drag it in (count/prefix.cpp, clampGuards); in the wider builds a prefix
// works out sums and bounds only for the systems not yet capped (Prefix::capped). A search that
// tracks more systems than its build has room for goes to a wider build (support/width.h), whose
// result the narrower one passes on (support/build_bridge.h).

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "finder/finder.h"
#include "finder/space/slot_stock.h"
#include "finder/support/tuning.h"

#include "finder/support/width.h"

namespace varn::finder::VARN_FINDER_BUILD::detail {

// The systems one search tracks: the player's targets, and in the wide build more (width.h).
inline constexpr int MaxTracked = VARN_FINDER_WIDTH;
static_assert(MaxTracked >= MaxTargets, "every target of the player is tracked");
// Words of a memo key that hold the points of every tracked system, 16 bits each.
inline constexpr size_t PointWords = (MaxTracked * 16 + 63) / 64;

// How many times longer than the narrow build's a memo key is, about: the memos' budgets of
// entries are divided by it, so that they take about the same memory in every build.
inline constexpr size_t KeyWidthScale = (PointWords + 2 + 3) / 4;

// Points per tracked system (those beyond the search's count stay 0).
using Points = std::array<std::int32_t, MaxTracked>;

// Sums of points in 64 bits.
using WidePoints = std::array<std::int64_t, MaxTracked>;

inline constexpr std::int64_t NoDefence = INT64_MIN;
inline constexpr int Weapon = PartCount; // index of the weapon among the six slot pools

// The spread of the pieces' resistances a search with least resistances takes: what a prefix has
// then fits in 12 bits an element (buildSearchSpace refuses a catalogue beyond it).
inline constexpr std::int32_t ResistanceSpread = 4000;

// The search takes pieces with at most this many points (either sign) in a target system: every
// partial sum it keeps then fits in 16 bits, which halves its memos. A real catalogue's points are
// a few dozen at most; buildSearchSpace refuses a catalogue beyond the bound.
inline constexpr std::int32_t PointBound = 4000;
// A key holds at most the head, arms and waist with the body three times over (six pieces); its
// sums are only ever clamped downwards, and with targets of 0 points or more no further than the
// least the other parts may still take away, which is again six pieces' worth.
static_assert(6 * PointBound <= INT16_MAX, "point sums of memo keys must fit in 16 bits");

// Points packed 16 bits a system into the first PointWords words, for memo keys; exact for sums of
// the search. Only the first `tracked` systems are read: those past are packed as 0.
inline void packPoints(const Points& points, std::uint64_t* words, size_t tracked = MaxTracked)
{
    // Each word is put together in a register and stored once: or-ing into memory point by point
    // made every point wait for the store before it, and keys are packed for every prefix.
    for (size_t w = 0; w < PointWords; ++w) {
        std::uint64_t word = 0;
        for (size_t i = 0; i < 4; ++i)
            if (const size_t t = 4 * w + i; t < tracked)
                word |= static_cast<std::uint64_t>(static_cast<std::uint16_t>(points[t])) << (16 * i);
        words[w] = word;
    }
}

// Rows of one part that behave alike for every target: the same projected points, usable slots and
// mark. A marked head, arms, waist or legs piece projects to nothing and holds nothing.
struct PieceClass {
    Points points {};
    int pool = 0;
    bool repeatsBody = false; // a marked waist or legs piece
    std::uint64_t size = 0; // rows in the class
    std::int64_t bestDefence = NoDefence; // of its rows
    // Per least resistance asked for (SearchSpace::resistanceElement), the rows' resistance,
    // clamped where more or less cannot change whether a set reaches it.
    std::array<std::int32_t, ResistanceCount> resistance {};
};

// How often the body's points and decorations count: once, and once more for a marked waist and
// for a marked legs piece.
constexpr int bodyMultiplier(bool waistRepeats, bool legsRepeats)
{
    return 1 + (waistRepeats ? 1 : 0) + (legsRepeats ? 1 : 0);
}
inline constexpr int MostBodyMultiplier = bodyMultiplier(true, true);

inline int bodyMultiplier(const PieceClass& waist, const PieceClass& legs)
{
    return bodyMultiplier(waist.repeatsBody, legs.repeatsBody);
}

struct PieceRow {
    int row = 0; // working row
    std::int64_t defence = 0;
    int pieceClass = 0;
    std::array<int, ResistanceCount> resistance {}; // fire..ice, as the catalogue gives them
};

struct PartSpace {
    std::vector<PieceClass> classes;
    std::vector<PieceRow> rows; // the allowed rows, ascending
    std::vector<int> classOfRow; // by working row; -1 (or past the end) for a row that is not allowed
    std::int64_t lowestDefence = 0;
    std::int64_t highestDefence = 0;
    Points lowestPoints {}; // per target over the classes; 0 when the part has no row
    Points highestPoints {};
};

// What a placement costs, one number that orders placements: by slots and then by decorations, or,
// where the fewest decorations are shown, by decorations and then by slots. A set holds fewer of
// either than CostStep, so one of the first weighs more than all of the second.
inline constexpr int CostStep = 32;
static_assert(MaxPool * (PartCount + 1) < CostStep, "a set's slots and decorations stay below a step");
struct PlacementWeights {
    int perSlot = CostStep;
    int perDecoration = 1;
    static constexpr PlacementWeights fewestSlots() { return { CostStep, 1 }; }
    static constexpr PlacementWeights fewestDecorations() { return { 1, CostStep }; }
    bool decorationsFirst() const { return perDecoration > perSlot; }
    constexpr int of(int slots, int decorations) const
    {
        return slots * perSlot + decorations * perDecoration;
    }
};

// One way to fill a slot pool: up to three decorations of total slot size at most the pool's.
struct PoolFilling {
    Points points {};
    int slots = 0;
    int count = 0;
    std::array<int, MaxPool> rows {}; // decoration rows, ascending, `count` of them
    int price = 0; // slots and count weighed as the space weighs placements
    int cost() const { return price; }
};

// Some of the tracked systems, ascending: those of a prefix whose sums are not yet at their cap,
// where the bounds need look at no other (a sum at its cap misses nothing whatever comes).
struct OpenSystems {
    std::array<std::uint8_t, MaxTracked> system {};
    size_t count = 0;
};
inline std::span<const std::uint8_t> systemsOf(const OpenSystems& open)
{
    return { open.system.data(), open.count };
}
// The first `count` tracked systems, as a range of their indices.
struct FirstSystems {
    struct Iterator {
        size_t system;
        size_t operator*() const { return system; }
        Iterator& operator++()
        {
            ++system;
            return *this;
        }
        bool operator!=(const Iterator& other) const { return system != other.system; }
    };
    size_t count = 0;
    Iterator begin() const { return { 0 }; }
    Iterator end() const { return { count }; }
};
inline FirstSystems systemsOf(int targets)
{
    return { static_cast<size_t>(std::max(targets, 0)) };
}

// The decorations worth placing, per pool size 0..3. `fillings[n]` lists every filling that fits n
// slots and is not beaten by an earlier one (in the order cheaper, then smaller rows) that gives at
// least as many points everywhere: what the placement choice needs. `unbeaten[n]` keeps only the
// points of the fillings that no other one beats on points: what the question "can it be met" needs.
struct DecorationChoice {
    std::array<std::vector<PoolFilling>, MaxPool + 1> fillings;
    // Indices into `fillings[n]` in the order a piece prefers them when placements cost the same:
    // more slots first, then more decorations, then smaller rows (decorations go to early pieces).
    std::array<std::vector<int>, MaxPool + 1> preferred;
    std::array<std::vector<Points>, MaxPool + 1> unbeaten; // by worth (see below), highest first
    // `unbeaten` again for each set of targets still missing (bit t for target t), ranked by what a
    // filling is worth in those targets alone, highest first: a filling worth less there than what
    // the later pools cannot make up leaves too much missing, whatever it adds elsewhere.
    struct Ranked {
        double worth = 0; // worth() of the filling's points in the missing targets
        int index = 0; // into unbeaten[n]
    };
    // Each ranking is made when first asked for, on whichever thread asks: with many targets there
    // are a thousand sets of them for thousands of fillings, and a search asks for few.
    class Rankings {
    public:
        // Worth in one target of the set (its bit, see rankedIndex) of one of the fillings.
        struct Term {
            size_t bit = 0;
            double worth = 0;
        };
        Rankings() = default;
        // `terms` per filling of unbeaten[n], in the order worth() sums them; `sets` of targets.
        Rankings(std::vector<std::vector<Term>> terms, size_t sets);
        const std::vector<Ranked>& of(size_t set) const;

    private:
        struct RankedOnce {
            std::once_flag once;
            std::vector<Ranked> ranked;
        };
        std::vector<std::vector<Term>> terms_;
        std::unique_ptr<RankedOnce[]> made_;
    };
    std::array<Rankings, MaxPool + 1> unbeatenByMissing;
    // The sets are told apart by the first `rankedAlone` targets; one more bit then stands for all
    // the others (the guards, or targets past RankedTargets), counted as missing together: worths
    // only grow, so the ranking still stops no earlier than it may.
    static constexpr int RankedTargets = 10;
    int rankedAlone = 0;
    size_t rankedIndex(size_t missingTargets) const
    {
        const size_t alone = size_t { 1 } << rankedAlone;
        return missingTargets >= alone ? (missingTargets & (alone - 1)) | alone : missingTargets;
    }
    std::array<Points, MaxPool + 1> highest {}; // per target, the most a filling of n slots gives
    std::array<Points, MaxPool + 1> lowest {}; // and the least (<= 0)

    // Per target, the most points a decoration gives per slot it takes (0 when none gives any), and
    // how many targets' worth a slot can serve at once (1 unless a decoration adds to two).
    std::array<double, MaxTracked> pointsPerSlot {};
    std::array<double, MaxTracked> slotsPerPoint {}; // the inverse, 0 where no decoration helps
    std::uint64_t unservedTargets = 0; // bit t for a target no decoration gives any points
    double targetsPerSlot = 1.0;

    // What points in a target are worth in slots of its best decoration (0 when no decoration
    // gives the target any): the common measure of the value bounds.
    // `systems` is how many of the first tracked systems to look at, or a list of them
    // (OpenSystems), here and in the bounds below.
    template <typename AnyPoints, typename Systems>
    double worth(const AnyPoints& points, const Systems& systems) const
    {
        double total = 0;
        for (const size_t t : systemsOf(systems))
            if (points[t] > 0)
                total += points[t] * slotsPerPoint[t];
        return total;
    }

    // The most a filling of n slots is worth in that measure.
    std::array<double, MaxPool + 1> poolWorth {};

    // The total shortfall a set may keep (summed over the targets): 0 asks every target in full;
    // the closest sets are searched with more. Each bound below lets this much stay missing.
    int slack = 0;
    double pointWorth = 0; // the most one point is worth (see worth)
    double pointSlots = 0; // the most one point less saves in slotsFor, and in decorationsFor
    double pointDecorations = 0;
    double slackWorth() const { return slack * pointWorth; }

    // The bounds below never drop a set that can be met; each rules out what the others miss.

    // Targets from this one on may never fall short, whatever the slack (SearchSpace::hardFrom).
    int hardFrom = MaxTracked;

    // Whether even `most` more points per target leave more missing than the slack allows, or any
    // missing in a target that may not fall short.
    template <typename Missing, typename Most, typename Systems>
    bool mostAddedLeavesTooMuch(const Missing& missing, const Most& most, const Systems& systems) const
    {
        std::int64_t beyond = 0;
        for (const size_t t : systemsOf(systems)) {
            const std::int64_t left = std::max<std::int64_t>(missing[t] - most[t], 0);
            beyond += left;
            if (beyond > slack || (left > 0 && static_cast<int>(t) >= hardFrom))
                return true;
        }
        return false;
    }

    // Whether the missing points are worth more than decorations worth `available` can make up
    // (points no decoration gives are left to the slack): cheap, and rules out most sets.
    template <typename Missing, typename Systems>
    bool missingOutweighsWorth(const Missing& missing, const Systems& systems, double available) const
    {
        std::int64_t uncovered = 0;
        if (unservedTargets != 0) {
            for (const size_t t : systemsOf(systems))
                if ((unservedTargets >> t & 1) != 0 && missing[t] > 0)
                    uncovered += missing[t];
            if (uncovered > slack)
                return true;
        }
        return worth(missing, systems) - static_cast<double>(slack - uncovered) * pointWorth
            > available + WorthTie;
    }

    // Whether making up the missing points takes more whole slots (see slotsFor) than `slots`.
    template <typename Missing, typename Systems>
    bool slotsNeededExceed(const Missing& missing, const Systems& systems, int slots) const
    {
        // Slot counts per target are sums of shares (doubles); the comparison keeps this slack.
        return leastCovering(missing, systems).slots > slots + WorthMargin;
    }

    // Per target, the fewest slots that decorations giving it k points take, for k = 0 up to the
    // most any set's decorations add (a decoration that adds to two targets charges each its share
    // of its slots). No placement that makes up `missing` takes fewer slots than their sum over the
    // targets: whole slots, where `worth` counts fractions of them, so small deficits weigh right.
    std::array<std::vector<double>, MaxTracked> slotsFor;
    // The same for the number of decorations (a decoration that adds to two counts its share).
    std::array<std::vector<double>, MaxTracked> decorationsFor;

    // Both sums for `missing`; HUGE_VAL slots when decorations cannot make it up.
    struct Covering {
        double slots = 0;
        double decorations = 0;
    };
    template <typename Missing, typename Systems>
    Covering leastCovering(const Missing& missing, const Systems& systems) const
    {
        Covering least;
        std::int64_t beyond = 0; // points past what decorations can add, left to the slack
        for (const size_t t : systemsOf(systems)) {
            if (missing[t] <= 0)
                continue;
            size_t points = static_cast<size_t>(missing[t]);
            if (points >= slotsFor[t].size()) {
                beyond += static_cast<std::int64_t>(points - slotsFor[t].size() + 1);
                points = slotsFor[t].size() - 1;
            }
            least.slots += slotsFor[t][points];
            least.decorations += decorationsFor[t][points];
        }
        if (beyond > slack)
            return Covering { HUGE_VAL, HUGE_VAL };
        if (slack > 0) {
            const double spare = static_cast<double>(slack - beyond);
            least.slots = std::max(0.0, least.slots - spare * pointSlots);
            least.decorations = std::max(0.0, least.decorations - spare * pointDecorations);
        }
        return least;
    }
};

// A decoration worth placing, as the search over a stock of slots sees it (slot_stock.h).
struct StockJewel {
    int row = 0;
    int size = 0;
    Points points {};
};

// What the search over a stock draws on, worked out once per search space.
struct StockRules {
    std::vector<StockJewel> jewels;
    // Per tracked system, the jewels adding to it, most points first.
    std::array<std::vector<int>, MaxTracked> adding;

    // By stock (threes, large and slots; the body apart) and tracked system, the most the jewels a
    // stock takes can add to the system and take away from it (both >= 0), and the most they are
    // worth (DecorationChoice::worth): each the best for itself, so each a bound.
    static constexpr int Threes = MostPools + 1;
    static constexpr int Larges = MostPools + 1;
    static constexpr int Slots = MostSlots + 1;
    static constexpr size_t index(const SlotStock& stock)
    {
        return (static_cast<size_t>(stock.threes) * Larges + static_cast<size_t>(stock.large)) * Slots
            + static_cast<size_t>(stock.slots);
    }
    static constexpr size_t Stocks = static_cast<size_t>(Threes * Larges * Slots);
    std::array<std::vector<std::int16_t>, MaxTracked> mostAdded;
    std::array<std::vector<std::int16_t>, MaxTracked> mostTaken;
    std::vector<double> mostWorth;
};

StockRules makeStockRules(std::vector<StockJewel> jewels, const DecorationChoice& decorations, int targets);

// What is missing per tracked system, as far as it matters to a stock: from the most the stock can
// take away below zero (anything lower is met whatever is placed) up to the most it can add (past
// that it cannot be met). A stock whose box has few enough lines keeps its answers in a table of
// them (SlotSearch). A line is the box's cells along its longest target (`line`), the others
// fixed: whether a stock covers what is missing only grows as any target misses less, so a line
// holds its answers as two bounds, those known to be covered below and those known to fail above.
// `lines` is 0 for a box with too many.
struct StockBox {
    std::array<std::int32_t, MaxTracked> lowest {};
    std::array<std::int32_t, MaxTracked> highest {};
    std::array<std::uint32_t, MaxTracked> stride {}; // of lines; 0 for the line's own target
    std::uint32_t lines = 0;
    int line = 0;
    int lineLength = 0; // cells along a line
    double worth = 0; // the most the stock's jewels are worth (DecorationChoice::worth)
};
inline constexpr std::uint32_t MostBoxLines = 1 << 18;
// A line's two bounds take a byte each.
inline constexpr int MostLineLength = 255;

// The slot pools of a set as the question "can it be met" sees them: what matters is the body pool
// with its multiplier and how many of the other pools (head, arms, waist, legs, weapon) have 1, 2
// or 3 slots. A plan orders the pools and knows what the remaining ones can still add.
struct PoolPlan {
    int poolCount = 0;
    std::array<int, PartCount + 1> size {};
    std::array<int, PartCount + 1> multiplier {};
    std::array<Points, PartCount + 2> highestFrom {}; // most the pools from i on can add
    std::array<Points, PartCount + 2> lowestFrom {}; // least (<= 0) they can add
    std::array<double, PartCount + 2> worthFrom {}; // what the pools from i on can be worth (see
                                                    // DecorationChoice::worth), the body's counted
                                                    // with its multiplier
    std::array<int, PartCount + 2> slotsFrom {}; // their slots, the body's times its multiplier
    // The pools from i on as a multiset: plans that end alike share what is known about their ends.
    std::array<int, PartCount + 2> poolsFromKey {};
    SlotStock stock; // all of them as one stock (slot_stock.h)
    int stockId = -1; // into SearchSpace::stocks
};

// A plan key has two parts. The pools but the body's (head, arms, waist, legs, weapon) count by
// size: how many have 1, 2 and 3 slots, each 0..PartCount, as digits in base PoolCountBase. The
// body's pool gives its size 0..MaxPool and its multiplier 1..MostBodyMultiplier.
inline constexpr int PoolCountBase = PartCount + 1;
inline constexpr int OtherPoolsKeys = PoolCountBase * PoolCountBase * PoolCountBase;
inline constexpr int BodyPoolKeys = (MaxPool + 1) * MostBodyMultiplier;
inline constexpr int PlanKeyCount = OtherPoolsKeys * BodyPoolKeys;
static_assert(MaxPool == 3, "the other pools count three sizes");

// The key's digit of one pool of `size` (1..MaxPool) slots among the pools but the body's.
constexpr int otherPoolKey(int size)
{
    int digit = 1;
    for (int s = 1; s < size; ++s)
        digit *= PoolCountBase;
    return digit;
}

// The other pools from how many of them have 1, 2 or 3 slots (entry 0 is ignored).
constexpr int otherPoolsKey(const std::array<int, MaxPool + 1>& poolsOfSize)
{
    return poolsOfSize[1] * otherPoolKey(1) + poolsOfSize[2] * otherPoolKey(2)
        + poolsOfSize[3] * otherPoolKey(3);
}

static_assert(otherPoolsKey({ 0, PartCount, PartCount, PartCount }) < OtherPoolsKeys, "the digits fit");

constexpr int bodyPoolKey(int bodySize, int multiplier)
{
    return bodySize * MostBodyMultiplier + (multiplier - 1);
}

// The canonical plan key of a set's pools: sizes of head, body, arms, waist, legs (0 for a marked
// piece other than the body), the weapon's, and the body multiplier 1..3.
int planKey(const std::array<int, PartCount + 1>& sizes, int multiplier);
// The same from how many of the pools but the body's have 1, 2 or 3 slots (entry 0 is ignored).
int planKey(const std::array<int, MaxPool + 1>& poolsOfSize, int bodySize, int multiplier);

// Calls fn(row, piece) for every row of the part that the search may use, ascending: the working
// rows (those the gender and class filters keep, numbered from 0) that options.allowedRows allows.
template <typename Fn>
void forEachAllowedRow(const PartCatalogue& master, BodyPart part, const SearchOptions& options, Fn&& fn)
{
    const std::vector<bool>& allowed = options.allowedRows[static_cast<size_t>(partSlot(part))];
    int workingRow = 0;
    for (int m = 0; m < master.count; ++m) {
        const ArmorPiece& piece = master.records[static_cast<size_t>(m)];
        if (!keptByFilters(piece, options.gender, options.fightingClass))
            continue;
        const int row = workingRow++;
        if (!allowed.empty()
            && (static_cast<size_t>(row) >= allowed.size() || !allowed[static_cast<size_t>(row)]))
            continue;
        fn(row, piece);
    }
}

struct SearchSpace {
    int targetCount = 0;
    std::array<int, MaxTracked> system {};
    Points need {}; // the points each target asks for
    int slack = 0; // the total shortfall a set may keep (see DecorationChoice::slack)
    int level = 7;
    int weaponPool = 3;
    std::array<PartSpace, PartCount> parts;
    DecorationChoice decorations;
    StockRules stock;
    // A whole set's piece points (body multiplied) can be clamped to [low, high] per target: at or
    // below `low` no placement meets the target, at or above `high` every placement does.
    Points low {};
    Points high {};
    std::array<PoolPlan, PlanKeyCount> plans; // by planKey
    // The plans' stocks, each once, and what matters of what they must make up.
    std::vector<SlotStock> stocks;
    std::vector<StockBox> stockBoxes;
    std::int64_t minDefence = 0; // a found set's defence is at least this
    // Least resistance sums asked for: how many, their elements and values, and per depth (the
    // last part chosen) the least and the most the parts after it add.
    int resistanceCount = 0;
    std::array<int, ResistanceCount> resistanceElement {};
    std::array<std::int32_t, ResistanceCount> resistanceNeed {};
    std::array<std::array<std::int32_t, ResistanceCount>, PartCount> resistanceRestLow {};
    std::array<std::array<std::int32_t, ResistanceCount>, PartCount> resistanceRestHigh {};
    int minFreeSlots = 0; // some placement that meets the targets leaves this many slots free
    // How placements are weighed (which one a set is shown with), and the most decorations a
    // qualifying placement may hold (NoDecorationCap: any number).
    PlacementWeights weights;
    static constexpr int NoDecorationCap = MostSlots;
    int mostDecorations = NoDecorationCap;
    // Tracked systems from this one on are kept out of a negative effect (negativeGuards): they
    // may never fall short, whatever the slack.
    int hardFrom = MaxTracked;

    // How far the decorations of a placement can drag a tracked system down, for clamping the
    // guards' sums (PrefixRules::clampGuards). Whatever placement meets every tracked system, one
    // made of some of its decorations does in which each decoration is needed by some system it
    // adds to (remove the others one by one); for clamping guards it is enough that this holds for
    // the systems left unclamped. What the decorations give such a system u is then less than what
    // u lacks plus one decoration's worth, so they lower another system only that far, in
    // proportion. Filled only when every target must be met in full.
    struct Lowering {
        int by = 0; // a tracked system u whose decorations lower this one
        // By what u lacks at most (its need, less the least its pieces can total, plus how far
        // decorations can lower u itself; 0 and below: nothing), the most its decorations lower
        // this system; from the end on, as far as any placement can (mostLowered).
        std::vector<double> most;
    };
    std::array<std::vector<Lowering>, MaxTracked> loweredBy;
    bool clampsGuardsByLowering = false;
};

// The most the decorations of any placement of the space lower tracked system t (0 or more).
inline std::int64_t mostLowered(const SearchSpace& space, size_t t)
{
    return std::int64_t { space.high[t] } - space.need[t];
}

// The lowest total of `system` that activates no negative effect, or nothing when no total of it
// does. The negative bands' effects go down from the first band that has one, so every total below
// this activates one.
std::optional<int> lowestHarmlessTotal(int system);

// The systems besides the targets that some set of the search could end in an activated negative
// effect, with the least total that keeps each out, ascending by system. Counted with the pieces at
// their lowest and every slot holding the decoration that lowers the system most among those the
// search may place (those adding to a target or to another such system), so none is missed; more
// is only slower. A target asking at least that total needs none unless `slack` lets it fall short.
// Systems in `options.provenHarmless` are left out, and so are the decorations only they would
// place. `dragPerSlot`, when given, gets per guard the most a slot of those decorations takes from
// it (0 or more), in the order of the guards; of any decoration at all with `anyDecoration`.
std::vector<Target> negativeGuards(const GameCatalogue& catalogue, const SearchOptions& options, int slack,
    std::vector<double>* dragPerSlot = nullptr, bool anyDecoration = false);

// How many systems a search of the options tracks: the targets, and the guards when no negative
// skill is asked for.
int trackedSystems(const GameCatalogue& catalogue, const SearchOptions& options, int slack = 0);

// Builds the space for the options (which must have passed checkOptions, save that the points may
// be any number from -MaxTargetPoints up here) from the catalogue's masters; a set then qualifies
// when its total shortfall over the targets is at most `slack`. Throws std::invalid_argument, naming
// the piece, when an allowed piece has more than PointBound points (either sign) in a target system,
// and when a target asks for fewer than -MaxTargetPoints points.
// The space is large (every pool plan), so it lives on the heap.
std::shared_ptr<SearchSpace> buildSearchSpace(
    const GameCatalogue& catalogue, const SearchOptions& options, int slack = 0);

// The same space with tracked system `t` asking `points` instead (within what buildSearchSpace
// takes): only its need and its clamps depend on what it asks, so probes that differ in one target
// alone share the rest instead of building it anew.
void retargetSearchSpace(SearchSpace& space, size_t t, int points);

// The least total shortfall (sum over the targets of what the points lack) that `missing`, as the
// pieces and decorations leave it, stands for.
// Systems from `hardFrom` on may lack nothing: a set that leaves them short has no shortfall small
// enough.
template <typename Missing>
std::int64_t shortfallOf(const Missing& missing, int targets, int hardFrom = MaxTracked)
{
    std::int64_t total = 0;
    for (size_t t = 0; t < static_cast<size_t>(targets); ++t) {
        if (missing[t] > 0 && static_cast<int>(t) >= hardFrom)
            return INT32_MAX;
        total += std::max<std::int64_t>(missing[t], 0);
    }
    return total;
}

} // namespace varn::finder::VARN_FINDER_BUILD::detail

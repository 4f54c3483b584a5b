#include "finder/space/decoration_worth.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <tuple>

#include "catalogue/decorations.h"

namespace varn::finder::VARN_FINDER_BUILD::detail {
namespace {

bool covers(const Points& a, const Points& b, int targets)
{
    for (int t = 0; t < targets; ++t)
        if (a[static_cast<size_t>(t)] < b[static_cast<size_t>(t)])
            return false;
    return true;
}

// Where points are above and below zero, a bit a target. Fillings are compared pair by pair in
// their thousands, most of them zero in most systems: points can cover others only where they are
// above zero wherever the others are, and below zero nowhere the others are not, which two masks
// settle for nearly every pair.
struct SignedPoints {
    static_assert(MaxTracked <= 64, "a bit a tracked system");
    SignedPoints(const Points& points, int targets)
        : points(points)
    {
        for (size_t t = 0; t < static_cast<size_t>(targets); ++t) {
            above |= std::uint64_t { points[t] > 0 } << t;
            below |= std::uint64_t { points[t] < 0 } << t;
        }
    }
    bool covers(const SignedPoints& other, int targets) const
    {
        return (other.above & ~above) == 0 && (below & ~other.below) == 0
            && detail::covers(points, other.points, targets);
    }
    Points points;
    std::uint64_t above = 0;
    std::uint64_t below = 0;
};

// Whether another decoration makes `x` pointless: it gives at least as much everywhere and takes
// fewer slots, or as many slots and comes earlier in the table.
bool beatenByBetterDecoration(
    const UsefulDecoration& x, const std::vector<UsefulDecoration>& candidates, int targets)
{
    return std::any_of(candidates.begin(), candidates.end(), [&](const UsefulDecoration& y) {
        const bool earlier = y.size < x.size || (y.size == x.size && y.row < x.row);
        return earlier && covers(y.points, x.points, targets);
    });
}

} // namespace

// Decorations that add to some target, less those another one makes pointless.
std::vector<UsefulDecoration> usefulDecorations(const SearchSpace& space)
{
    std::vector<UsefulDecoration> candidates;
    const DecorationTable& table = decorationTable();
    for (int row = 1; row < DecorationCount; ++row) {
        const Decoration& decoration = table[static_cast<size_t>(row)];
        UsefulDecoration useful { row, decoration.slotSize, {} };
        bool helps = false;
        for (int t = 0; t < space.targetCount; ++t) {
            const int system = space.system[static_cast<size_t>(t)];
            int points = 0;
            if (decoration.system1 == system)
                points += decoration.points1;
            if (decoration.system2 == system)
                points += decoration.points2;
            useful.points[static_cast<size_t>(t)] = points;
            helps = helps || points > 0;
        }
        if (helps && useful.size >= 1 && useful.size <= MaxPool)
            candidates.push_back(useful);
    }
    std::vector<UsefulDecoration> kept;
    for (const UsefulDecoration& x : candidates)
        if (!beatenByBetterDecoration(x, candidates, space.targetCount))
            kept.push_back(x);
    return kept;
}

namespace {

void enumerateFillings(const std::vector<UsefulDecoration>& useful, size_t from, int room,
    PoolFilling& current, std::vector<PoolFilling>& out)
{
    out.push_back(current);
    if (current.count == MaxPool)
        return;
    for (size_t i = from; i < useful.size(); ++i) {
        const UsefulDecoration& decoration = useful[i];
        if (decoration.size > room)
            continue;
        PoolFilling next = current;
        for (size_t t = 0; t < MaxTracked; ++t)
            next.points[t] += decoration.points[t];
        next.slots += decoration.size;
        next.rows[static_cast<size_t>(next.count++)] = decoration.row;
        enumerateFillings(useful, i, room - decoration.size, next, out);
    }
}

bool fillingBefore(const PoolFilling& a, const PoolFilling& b)
{
    if (a.cost() != b.cost())
        return a.cost() < b.cost();
    return std::lexicographical_compare(
        a.rows.begin(), a.rows.begin() + a.count, b.rows.begin(), b.rows.begin() + b.count);
}

// Every filling of up to MaxPool slots, cheapest first as `weights` price them (then smaller rows),
// less those an earlier one gives at least as many points everywhere: the placement then never
// needs them.
std::vector<PoolFilling> keptFillings(
    const std::vector<UsefulDecoration>& useful, int targets, const PlacementWeights& weights)
{
    std::vector<PoolFilling> all;
    PoolFilling empty;
    enumerateFillings(useful, 0, MaxPool, empty, all);
    for (PoolFilling& filling : all)
        filling.price = weights.of(filling.slots, filling.count);
    std::sort(all.begin(), all.end(), fillingBefore);
    // Only a filling that fits wherever another does may stand in for it: one of no more slots
    // (where decorations weigh first, an earlier filling may take more). Whatever covers a filling
    // is covered by one that nothing earlier covers, so each filling is held only against those:
    // the earlier fillings that no other earlier one covers.
    struct Held {
        SignedPoints points;
        int slots;
        bool covers(const Held& other, int targets) const
        {
            return slots <= other.slots && points.covers(other.points, targets);
        }
    };
    std::vector<PoolFilling> kept;
    std::vector<Held> uncovered;
    for (const PoolFilling& x : all) {
        const Held heldX { SignedPoints(x.points, targets), x.slots };
        if (std::any_of(uncovered.begin(), uncovered.end(),
                [&](const Held& y) { return y.covers(heldX, targets); }))
            continue;
        std::erase_if(uncovered, [&](const Held& y) { return heldX.covers(y, targets); });
        uncovered.push_back(heldX);
        kept.push_back(x);
    }
    return kept;
}

// Per target, the most points a slot gives and its inverse, and how many targets a slot serves.
void measureSlots(const std::vector<UsefulDecoration>& useful, int targets, DecorationChoice& choice)
{
    for (const UsefulDecoration& decoration : useful)
        for (size_t t = 0; t < MaxTracked; ++t)
            choice.pointsPerSlot[t] = std::max(
                choice.pointsPerSlot[t], static_cast<double>(decoration.points[t]) / decoration.size);
    for (size_t t = 0; t < MaxTracked; ++t)
        choice.slotsPerPoint[t] = choice.pointsPerSlot[t] > 0 ? 1.0 / choice.pointsPerSlot[t] : 0.0;
    for (size_t t = 0; t < static_cast<size_t>(targets); ++t)
        if (choice.slotsPerPoint[t] <= 0)
            choice.unservedTargets |= std::uint64_t { 1 } << t;
    for (const UsefulDecoration& decoration : useful) {
        double served = 0;
        for (size_t t = 0; t < MaxTracked; ++t)
            if (decoration.points[t] > 0)
                served
                    += static_cast<double>(decoration.points[t]) / decoration.size / choice.pointsPerSlot[t];
        choice.targetsPerSlot = std::max(choice.targetsPerSlot, served);
    }
}

// Indices into `fillings` in the order a piece prefers them when placements cost the same.
std::vector<int> preferredOrder(const std::vector<PoolFilling>& fillings)
{
    std::vector<int> preferred;
    for (size_t i = 0; i < fillings.size(); ++i)
        preferred.push_back(static_cast<int>(i));
    std::stable_sort(preferred.begin(), preferred.end(), [&](int a, int b) {
        return fillings[static_cast<size_t>(a)].cost() > fillings[static_cast<size_t>(b)].cost();
    });
    return preferred;
}

// The points of the fillings no other one beats on points, once each, highest worth first: the
// question "can it be met" then usually ends at the first try, and it stops trying once the rest
// are worth too little to make up what is missing.
std::vector<Points> unbeatenPoints(
    const std::vector<PoolFilling>& fillings, const DecorationChoice& choice, int targets)
{
    // The distinct points, most in all first. Points that beat others have more in all, so each
    // is held only against the unbeaten ones before it: whatever beats it is one of those or is
    // beaten by one.
    auto total = [&](const Points& points) {
        std::int64_t sum = 0;
        for (size_t t = 0; t < static_cast<size_t>(targets); ++t)
            sum += points[t];
        return sum;
    };
    std::vector<Points> distinct;
    distinct.reserve(fillings.size());
    for (const PoolFilling& x : fillings)
        distinct.push_back(x.points);
    std::sort(distinct.begin(), distinct.end(), [&](const Points& a, const Points& b) {
        const std::int64_t ta = total(a);
        const std::int64_t tb = total(b);
        return ta != tb ? ta > tb : a < b;
    });
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    std::vector<SignedPoints> signedFront;
    for (const Points& x : distinct) {
        const SignedPoints signedX(x, targets);
        if (std::none_of(signedFront.begin(), signedFront.end(),
                [&](const SignedPoints& y) { return y.covers(signedX, targets); }))
            signedFront.push_back(signedX);
    }
    std::vector<Points> front;
    for (const SignedPoints& x : signedFront)
        front.push_back(x.points);

    // Once each, in the fillings' order, then highest worth first.
    std::sort(front.begin(), front.end());
    std::vector<bool> listed(front.size(), false);
    std::vector<Points> unbeaten;
    for (const PoolFilling& x : fillings) {
        const auto at = std::lower_bound(front.begin(), front.end(), x.points);
        if (at == front.end() || *at != x.points || listed[static_cast<size_t>(at - front.begin())])
            continue;
        listed[static_cast<size_t>(at - front.begin())] = true;
        unbeaten.push_back(x.points);
    }
    std::stable_sort(unbeaten.begin(), unbeaten.end(), [&](const Points& a, const Points& b) {
        return choice.worth(a, targets) > choice.worth(b, targets);
    });
    return unbeaten;
}

// `unbeaten` ranked by worth in the missing targets alone, for every set of them (bit t for target
// t), each made when first asked for.
DecorationChoice::Rankings rankedByMissing(
    const std::vector<Points>& unbeaten, const DecorationChoice& choice, int targets)
{
    const size_t alone = static_cast<size_t>(choice.rankedAlone);
    const int bits = choice.rankedAlone + (choice.rankedAlone < targets ? 1 : 0);
    // A filling adds to few systems: its worth in a set is summed over those alone, in the order
    // DecorationChoice::worth sums them, so that the worths are the same to the last bit.
    std::vector<std::vector<DecorationChoice::Rankings::Term>> terms(unbeaten.size());
    for (size_t i = 0; i < unbeaten.size(); ++i)
        for (size_t t = 0; t < static_cast<size_t>(targets); ++t)
            if (unbeaten[i][t] > 0)
                terms[i].push_back({ std::min(t, alone), unbeaten[i][t] * choice.slotsPerPoint[t] });
    return DecorationChoice::Rankings(std::move(terms), size_t { 1 } << bits);
}

} // namespace

DecorationChoice chooseDecorations(const SearchSpace& space)
{
    const int targets = space.targetCount;
    const std::vector<UsefulDecoration> useful = usefulDecorations(space);
    const std::vector<PoolFilling> kept = keptFillings(useful, targets, space.weights);
    DecorationChoice choice;
    choice.rankedAlone = targets <= DecorationChoice::RankedTargets && space.hardFrom >= targets
        ? targets
        : std::min(space.hardFrom, DecorationChoice::RankedTargets - 1);
    measureSlots(useful, targets, choice);
    for (size_t n = 0; n <= MaxPool; ++n) {
        std::vector<PoolFilling>& fillings = choice.fillings[n];
        for (const PoolFilling& filling : kept)
            if (filling.slots <= static_cast<int>(n))
                fillings.push_back(filling);
        choice.preferred[n] = preferredOrder(fillings);
        for (const PoolFilling& filling : fillings) {
            choice.poolWorth[n] = std::max(choice.poolWorth[n], choice.worth(filling.points, targets));
            for (size_t t = 0; t < MaxTracked; ++t) {
                choice.highest[n][t] = std::max(choice.highest[n][t], filling.points[t]);
                choice.lowest[n][t] = std::min(choice.lowest[n][t], filling.points[t]);
            }
        }
        choice.unbeaten[n] = unbeatenPoints(fillings, choice, targets);
        choice.unbeatenByMissing[n] = rankedByMissing(choice.unbeaten[n], choice, targets);
    }
    return choice;
}

// Fills DecorationChoice::slotsFor and decorationsFor: per target two knapsacks over the useful
// decorations, each decoration charged the share of its slots (and of itself) that its points in
// the target are worth among all its points.
void countSlotsPerTarget(const std::vector<UsefulDecoration>& useful, const Points& mostAdded, int targets,
    DecorationChoice& choice)
{
    for (size_t t = 0; t < static_cast<size_t>(targets); ++t) {
        struct Option {
            int points;
            double share;
            int size;
        };
        std::vector<Option> options;
        for (const UsefulDecoration& decoration : useful) {
            if (decoration.points[t] <= 0)
                continue;
            const double whole = choice.worth(decoration.points, targets);
            const double part = decoration.points[t] * choice.slotsPerPoint[t];
            options.push_back(Option { decoration.points[t], part / whole, decoration.size });
        }
        const size_t length = static_cast<size_t>(std::max(mostAdded[t], 0)) + 1;
        std::vector<double>& slots = choice.slotsFor[t];
        std::vector<double>& count = choice.decorationsFor[t];
        slots.assign(length, HUGE_VAL);
        count.assign(length, HUGE_VAL);
        slots[0] = count[0] = 0;
        for (size_t k = 1; k < length; ++k)
            for (const Option& option : options) {
                const size_t rest
                    = k > static_cast<size_t>(option.points) ? k - static_cast<size_t>(option.points) : 0;
                slots[k] = std::min(slots[k], option.size * option.share + slots[rest]);
                count[k] = std::min(count[k], option.share + count[rest]);
            }
    }
}

DecorationChoice::Rankings::Rankings(std::vector<std::vector<Term>> terms, size_t sets)
    : terms_(std::move(terms))
    , made_(std::make_unique<RankedOnce[]>(sets))
{
}

const std::vector<DecorationChoice::Ranked>& DecorationChoice::Rankings::of(size_t set) const
{
    RankedOnce& made = made_[set];
    std::call_once(made.once, [&] {
        std::vector<Ranked> ranked;
        ranked.reserve(terms_.size());
        for (size_t i = 0; i < terms_.size(); ++i) {
            double worth = 0;
            for (const Term& term : terms_[i])
                if ((set >> term.bit & 1) != 0)
                    worth += term.worth;
            ranked.push_back({ worth, static_cast<int>(i) });
        }
        std::stable_sort(
            ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) { return a.worth > b.worth; });
        made.ranked = std::move(ranked);
    });
    return made.ranked;
}

} // namespace varn::finder::VARN_FINDER_BUILD::detail

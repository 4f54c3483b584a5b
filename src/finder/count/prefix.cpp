#include "finder/count/prefix.h"

#include "finder/count/legs_rules.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

namespace varn::finder::VARN_FINDER_BUILD::detail {
namespace {

// The rows of one stretch followed by those of the next.
Completion then(const Completion& first, const Completion& second)
{
    if (first.count == 0 || second.count == 0)
        return Completion {};
    return Completion { first.count * second.count, first.bestDefence + second.bestDefence };
}

// The rows of one stretch or of another.
Completion either(const Completion& one, const Completion& other)
{
    return Completion { one.count + other.count, std::max(one.bestDefence, other.bestDefence) };
}

} // namespace

double PrefixRules::worthOf(const PieceClass& piece) const
{
    return space_.decorations.worth(piece.points, space_.targetCount)
        + space_.decorations.poolWorth[static_cast<size_t>(piece.pool)];
}

// The least and the most the parts after each depth add for sets of `kind`, the waists it allows,
// and what a piece of each part may be worth.
void PrefixRules::measureRest(BodyKind kind)
{
    const size_t times = static_cast<size_t>(kind);
    // Which marks of the waist and the legs the kind allows: bit 0 unmarked, bit 1 marked.
    auto allows = [&](int depth) {
        if (kind == BodyKind::Open)
            return 3;
        return (depth == WaistDepth ? waistMarked(kind) : legsMarked(kind)) ? 2 : 1;
    };
    for (int depth = WaistDepth; depth >= HeadDepth; --depth) {
        const size_t at = static_cast<size_t>(depth);
        restLowest_[times][at] = restLowest_[times][at + 1];
        restHighest_[times][at] = restHighest_[times][at + 1];
        if (depth + 1 == BodyDepth)
            continue;
        WidePoints lowest;
        WidePoints highest;
        lowest.fill(PointBound);
        highest.fill(-PointBound);
        bool any = false;
        const size_t next = at + 1;
        const std::vector<PieceClass>& classes = part(depth + 1).classes;
        for (size_t c = 0; c < classes.size(); ++c) {
            const PieceClass& piece = classes[c];
            if (depth + 1 >= WaistDepth && (allows(depth + 1) & (piece.repeatsBody ? 2 : 1)) == 0)
                continue;
            any = true;
            if (depth + 1 == WaistDepth)
                waistClasses_[times].push_back(static_cast<int>(c));
            largestPool_[times][next] = std::max(largestPool_[times][next], piece.pool);
            // A marked piece is worth the body once more, unless the kind sums the body already.
            if (piece.repeatsBody)
                hasRepeater_[times][next] = summedBodyTimes(static_cast<BodyKind>(times)) == 0;
            else
                partWorth_[times][next] = std::max(partWorth_[times][next], worthOf(piece));
            for (size_t t = 0; t < MaxTracked; ++t) {
                lowest[t] = std::min<std::int64_t>(lowest[t], piece.points[t]);
                highest[t] = std::max<std::int64_t>(highest[t], piece.points[t]);
            }
        }
        // A kind with no such rows has no sets; its bounds are never asked.
        if (!any)
            continue;
        for (size_t t = 0; t < MaxTracked; ++t) {
            restLowest_[times][at][t] += lowest[t];
            restHighest_[times][at][t] += highest[t];
        }
    }
}

PrefixRules::PrefixRules(const SearchSpace& space)
    : space_(space)
    , legsRules_(std::make_shared<const LegsRules>(space))
{
    allAfter_[LegsDepth] = Completion { 1, 0 };
    for (int depth = WaistDepth; depth >= HeadDepth; --depth) {
        const PartSpace& next = part(depth + 1);
        const size_t at = static_cast<size_t>(depth);
        allAfter_[at].count = allAfter_[at + 1].count * next.rows.size();
        allAfter_[at].bestDefence = allAfter_[at + 1].bestDefence + next.highestDefence;
    }
    for (size_t times = 0; times < BodyKindCount; ++times)
        measureRest(static_cast<BodyKind>(times));
    for (const PieceClass& piece : part(WaistDepth).classes)
        waists_[piece.repeatsBody ? 1 : 0]
            = either(waists_[piece.repeatsBody ? 1 : 0], { piece.size, piece.bestDefence });
    for (const PieceClass& piece : part(LegsDepth).classes)
        legs_[piece.repeatsBody ? 1 : 0]
            = either(legs_[piece.repeatsBody ? 1 : 0], { piece.size, piece.bestDefence });
    const Completion arms { part(ArmsDepth).rows.size(), part(ArmsDepth).highestDefence };
    allAfterArms_[static_cast<size_t>(BodyKind::Open)] = allAfter_[ArmsDepth];
    allAfterArms_[static_cast<size_t>(BodyKind::Once)] = then(waists_[0], legs_[0]);
    for (const BodyKind kind : SetKinds)
        allAfterArms_[static_cast<size_t>(kind)]
            = then(waists_[waistMarked(kind) ? 1 : 0], legs_[legsMarked(kind) ? 1 : 0]);
    for (size_t times = 0; times < allAfterBody_.size(); ++times)
        allAfterBody_[times] = then(arms, allAfterArms_[times]);

    for (int depth = HeadDepth; depth <= LegsDepth; ++depth)
        for (size_t c = 0; c < part(depth).classes.size(); ++c)
            classesOf_[static_cast<size_t>(depth)].push_back(static_cast<int>(c));
    if (space_.clampsGuardsByLowering && space_.slack == 0) {
        measureAtLeast(ArmsDepth);
        measureAtLeast(WaistDepth);
    }
    const PartSpace& body = part(BodyDepth);
    for (const PieceClass& piece : body.classes) {
        bodyWorth_.push_back(worthOf(piece));
        anyBodyWorth_ = std::max(anyBodyWorth_, bodyWorth_.back());
    }
    for (size_t t = 0; t < MaxTracked; ++t) {
        const std::int64_t low = body.lowestPoints[t];
        const std::int64_t high = body.highestPoints[t];
        anyBodyLowest_[t] = std::min(low, MostBodyMultiplier * low);
        anyBodyHighest_[t] = std::max(high, MostBodyMultiplier * high);
    }
}

void PrefixRules::measureAtLeast(int depth)
{
    const std::vector<PieceClass>& classes = part(depth).classes;
    static_assert(CatalogueCapacity <= 64 * std::tuple_size_v<ClassBits>, "a part's classes fit the bits");
    std::vector<ChoiceClasses>& choices = choiceClasses_[static_cast<size_t>(depth)];
    for (size_t c = 0; c < classes.size(); ++c) {
        const size_t choice = Siblings::choiceOf(classes[c]);
        auto found = std::find_if(choices.begin(), choices.end(),
            [&](const ChoiceClasses& known) { return known.choice == choice; });
        if (found == choices.end())
            found = choices.insert(choices.end(), ChoiceClasses { choice, static_cast<int>(c), {} });
        found->classes[c / 64] |= std::uint64_t { 1 } << (c % 64);
    }
    for (size_t t = 0; t < targets(); ++t) {
        AtLeast& atLeast = atLeast_[static_cast<size_t>(depth)][t];
        if (classes.empty())
            continue;
        std::int32_t highest = classes.front().points[t];
        atLeast.lowest = highest;
        for (const PieceClass& piece : classes) {
            atLeast.lowest = std::min(atLeast.lowest, piece.points[t]);
            highest = std::max(highest, piece.points[t]);
        }
        // One entry a point from the lowest to the highest; the classes of at least that many.
        atLeast.classes.assign(static_cast<size_t>(highest - atLeast.lowest + 1), ClassBits {});
        for (size_t c = 0; c < classes.size(); ++c)
            for (std::int32_t points = atLeast.lowest; points <= classes[c].points[t]; ++points)
                atLeast.classes[static_cast<size_t>(points - atLeast.lowest)][c / 64] |= std::uint64_t { 1 }
                    << (c % 64);
    }
}

namespace {

// What choosing the piece records, whatever the bounds say.
void recordChoice(
    const Prefix& from, int depth, int pieceClass, const PieceClass& piece, BodyKind times, Prefix& to)
{
    to = from;
    to.depth = depth;
    if (depth == BodyDepth) {
        to.bodyTimes = times;
        to.bodyClass = pieceClass;
        to.bodyPool = piece.pool;
    } else if (piece.pool > 0) {
        ++to.poolsOfSize[static_cast<size_t>(piece.pool)];
    }
    if (depth >= BodyDepth && to.bodyTimes == BodyKind::Once) {
        // A body that counts once is a pool like the others: the largest stands as the body's,
        // so that prefixes whose pools differ only in which part holds them merge.
        for (int size = MaxPool; size > to.bodyPool; --size) {
            int& others = to.poolsOfSize[static_cast<size_t>(size)];
            if (others == 0)
                continue;
            --others;
            if (to.bodyPool > 0)
                ++to.poolsOfSize[static_cast<size_t>(to.bodyPool)];
            to.bodyPool = size;
            break;
        }
    }
    if (depth == WaistDepth)
        to.waistRepeats = piece.repeatsBody;
}

} // namespace

Completion PrefixRules::allAfter(const Prefix& prefix) const
{
    const size_t times = static_cast<size_t>(prefix.bodyTimes);
    switch (prefix.bodyTimes == BodyKind::Open ? -1 : prefix.depth) {
    case BodyDepth:
        return allAfterBody_[times];
    case ArmsDepth:
        return allAfterArms_[times];
    case WaistDepth:
        return legs_[legsMarked(prefix.bodyTimes) ? 1 : 0];
    default:
        return allAfter(prefix.depth);
    }
}

void PrefixRules::sumRange(int depth, WidePoints& lowest, WidePoints& highest) const
{
    const size_t at = static_cast<size_t>(depth);
    for (size_t t = 0; t < targets(); ++t) {
        highest[t] = std::numeric_limits<std::int64_t>::min();
        for (const BodyKind times : SetKinds)
            highest[t]
                = std::max(highest[t], space_.high[t] - restLowest_[static_cast<size_t>(times)][at][t]);
        const std::int64_t body = part(BodyDepth).lowestPoints[t];
        lowest[t] = std::min(body, MostBodyMultiplier * body);
        for (int before = HeadDepth; before <= depth; ++before)
            if (before != BodyDepth)
                lowest[t] += part(before).lowestPoints[t];
        lowest[t] = std::min(lowest[t], highest[t]);
    }
}

bool PrefixRules::extend(const Prefix& from, int pieceClass, Prefix& to, BodyKind times) const
{
    return extendWith(from, pieceClass, to, times, nullptr);
}

bool PrefixRules::extend(Siblings& siblings, int pieceClass, Prefix& to) const
{
    const Prefix& from = siblings.from_;
    return extendWith(from, pieceClass, to, BodyKind::Open, from.depth + 1 > BodyDepth ? &siblings : nullptr);
}

bool PrefixRules::extendUnbounded(Siblings& siblings, int pieceClass, Prefix& to, Pending& pending) const
{
    const Prefix& from = siblings.from_;
    pending.asked = true;
    pending.pieceClass = pieceClass;
    if (from.depth + 1 <= BodyDepth)
        return extendWith(from, pieceClass, to, BodyKind::Open, nullptr);
    return extendWith(from, pieceClass, to, BodyKind::Open, &siblings, &pending);
}

void PrefixRules::shapeOf(Siblings& siblings, int pieceClass, ChildShape& shape) const
{
    Prefix child;
    Pending pending;
    shape.possible = extendUnbounded(siblings, pieceClass, child, pending);
    if (!shape.possible)
        return;
    shape.key = key(child);
    for (size_t w = 0; w < PointWords; ++w)
        shape.key[w] = 0;
    const PieceClass& piece = part(child.depth).classes[static_cast<size_t>(pieceClass)];
    const ToCome& toCome = siblings.shared_[Siblings::choiceOf(piece)].toCome;
    for (size_t t = 0; t < targets(); ++t)
        shape.cap[t] = capAt(child, child.depth, toCome, t);
}

void PrefixRules::childrenKept(Siblings& siblings, ClassBits& kept) const
{
    const Prefix& from = siblings.from_;
    const int depth = from.depth + 1;
    const size_t at = static_cast<size_t>(depth);
    kept.fill(0);
    // What the bounds read of a child besides its piece: its depth and kind, which past the body
    // are its parent's.
    Prefix like;
    like.depth = depth;
    like.bodyTimes = from.bodyTimes;
    for (const ChoiceClasses& choice : choiceClasses_[at]) {
        // What a child of this pool and mark has to come, as extendOver shares it among them.
        Siblings::ChoiceToCome& known = siblings.shared_[choice.choice];
        if (!siblings.known_[choice.choice]) {
            const PieceClass& piece = part(depth).classes[static_cast<size_t>(choice.first)];
            Prefix to;
            recordChoice(from, depth, choice.first, piece, BodyKind::Open, to);
            // The systems the prefix has not capped, as extendOver works them out for a child.
            if constexpr (MaxTracked > NarrowWidth)
                toComeAfter(to, openSystems(from), known.toCome);
            else
                toComeAfter(to, space_.targetCount, known.toCome);
            known.worthToCome = worthToCome(to);
            siblings.known_[choice.choice] = true;
        }
        const ToCome& toCome = known.toCome;
        // mostAddedLeavesTooMuch with no slack: a child is dropped where some system the prefix
        // has not capped lacks more than the most the decorations add, with the parts after it
        // and the body at their best. Past the body a child's sum adds the piece's points once,
        // so that is the piece having fewer points than `least` in the system.
        ClassBits keep = choice.classes;
        for (size_t t = 0; t < targets(); ++t) {
            if ((from.capped >> t & 1) != 0)
                continue;
            const AtLeast& atLeast = atLeast_[at][t];
            const std::int64_t least = std::int64_t { space_.need[t] } - from.sum[t]
                - restHighest_[kind(from)][at][t] - toCome.bodyHighest[t] - toCome.decorated[t];
            if (least <= atLeast.lowest)
                continue;
            const std::int64_t above = least - atLeast.lowest;
            if (above >= static_cast<std::int64_t>(atLeast.classes.size())) {
                keep.fill(0);
                break;
            }
            const ClassBits& with = atLeast.classes[static_cast<size_t>(above)];
            std::uint64_t any = 0;
            for (size_t w = 0; w < keep.size(); ++w)
                any |= keep[w] &= with[w];
            if (any == 0)
                break;
        }
        dropByOtherBounds(from, like, toCome, known.worthToCome, keep);
        for (size_t w = 0; w < kept.size(); ++w)
            kept[w] |= keep[w];
    }
}

void PrefixRules::dropByOtherBounds(
    const Prefix& from, const Prefix& like, const ToCome& toCome, double worthToCome, ClassBits& keep) const
{
    const std::vector<PieceClass>& classes = part(like.depth).classes;
    auto dropOver = [&](const auto& open) {
        for (size_t w = 0; w < keep.size(); ++w)
            for (std::uint64_t bits = keep[w]; bits != 0; bits &= bits - 1) {
                const size_t c = 64 * w + static_cast<size_t>(std::countr_zero(bits));
                WidePoints sum;
                pointsWith(from.sum, like, classes[c], open, sum);
                if (dropped(sum, like, toCome, worthToCome, open))
                    keep[w] &= ~(std::uint64_t { 1 } << (c % 64));
            }
    };
    if constexpr (MaxTracked > NarrowWidth)
        dropOver(openSystems(from));
    else
        dropOver(space_.targetCount);
}

bool PrefixRules::boundsDrop(const Siblings& siblings, const Prefix& to, const Pending& pending) const
{
    if (pending.asked)
        return false;
    const PieceClass& piece = part(to.depth).classes[static_cast<size_t>(pending.pieceClass)];
    const Siblings::ChoiceToCome& shared = siblings.shared_[Siblings::choiceOf(piece)];
    auto dropOver = [&](const auto& open) {
        WidePoints sum;
        pointsWith(siblings.from_.sum, to, piece, open, sum);
        return dropped(sum, to, shared.toCome, shared.worthToCome, open);
    };
    if constexpr (MaxTracked > NarrowWidth)
        return dropOver(openSystems(siblings.from_));
    else
        return dropOver(space_.targetCount);
}

bool PrefixRules::extendWith(const Prefix& from, int pieceClass, Prefix& to, BodyKind times,
    Siblings* siblings, Pending* pending) const
{
    const int depth = from.depth + 1;
    const PieceClass& piece = part(depth).classes[static_cast<size_t>(pieceClass)];
    recordChoice(from, depth, pieceClass, piece, times, to);
    // The kind of sets must have any, and the waist must be marked as the kind says, even where
    // every completion meets.
    if (depth == BodyDepth && !anySet(times))
        return false;
    if (depth == WaistDepth && to.bodyTimes != BodyKind::Open
        && piece.repeatsBody != waistMarked(to.bodyTimes))
        return false;
    if (from.allCompletionsMeet)
        return true;
    if (resistancesOutOfReach(from, piece, depth))
        return false;
    // A search of the narrow build tracks few systems: going over all of them is cheaper than
    // listing those not yet capped.
    if constexpr (MaxTracked > NarrowWidth)
        return extendOver(from, piece, to, siblings, openSystems(from), pending);
    else
        return extendOver(from, piece, to, siblings, space_.targetCount, pending);
}

template <typename Systems>
bool PrefixRules::extendOver(const Prefix& from, const PieceClass& piece, Prefix& to, Siblings* siblings,
    const Systems& open, Pending* pending) const
{
    const int depth = to.depth;
    WidePoints sum;
    pointsWith(from.sum, to, piece, open, sum);
    // Past the body, `to` differs from its siblings only in the piece's pool and mark.
    ToCome own;
    const ToCome* shared = &own;
    double worth = 0;
    if (siblings) {
        const size_t choice = Siblings::choiceOf(piece);
        Siblings::ChoiceToCome& known = siblings->shared_[choice];
        if (!siblings->known_[choice]) {
            toComeAfter(to, open, known.toCome);
            known.worthToCome = worthToCome(to);
            siblings->known_[choice] = true;
        }
        shared = &known.toCome;
        worth = known.worthToCome;
    } else {
        toComeAfter(to, open, own);
        worth = worthToCome(to);
    }
    const ToCome& toCome = *shared;
    if (pending)
        pending->asked = false; // the caller asks them where the child's key is not known
    else if (dropped(sum, to, toCome, worth, open))
        return false;
    // The bounds read of `to` only what recordChoice set, never the sums clamped here.
    const bool pointsCapped = clampPoints(sum, depth, toCome, open, to);
    const bool resistancesCapped = clampResistances(from, piece, depth, to);
    // Free slots ask for a cheap enough placement, which points at the clamp do not promise.
    to.allCompletionsMeet = pointsCapped && resistancesCapped && space_.minFreeSlots == 0;
    // Every completion of such a child meets, so no bound can drop it.
    if (pending && to.allCompletionsMeet)
        pending->asked = true;
    return true;
}

template <typename Systems>
bool PrefixRules::dropped(
    const WidePoints& sum, const Prefix& to, const ToCome& toCome, double worth, const Systems& open) const
{
    WidePoints missing;
    missingWithBestToCome(sum, to, toCome, open, missing);
    const DecorationChoice& decorations = space_.decorations;
    // Each bound holds for every completion, so none drops a prefix that some completion meets.
    // Even the most the decorations to come can add leaves more than the slack missing:
    if (decorations.mostAddedLeavesTooMuch(missing, toCome.decorated, open))
        return true;
    // what is missing is worth more slots than all decorations to come together:
    if (decorations.missingOutweighsWorth(missing, open, toCome.worth))
        return true;
    // making it up takes more whole slots, target by target, than the pools to come hold:
    if (decorations.slotsNeededExceed(missing, open, toCome.slots))
        return true;
    // or what is missing before the pieces to come outweighs all they and their slots are worth.
    return missingOutweighsWorthToCome(sum, worth, open);
}

// Whether some resistance sum falls short even with the most the parts after `depth` add.
inline bool PrefixRules::resistancesOutOfReach(const Prefix& from, const PieceClass& piece, int depth) const
{
    const size_t at = static_cast<size_t>(depth);
    for (size_t c = 0; c < static_cast<size_t>(space_.resistanceCount); ++c)
        if (from.resistance[c] + piece.resistance[c] + space_.resistanceRestHigh[at][c]
            < space_.resistanceNeed[c])
            return true;
    return false;
}

// The resistance sums clamped where even the least the parts after `depth` add reaches the need;
// whether every one is.
inline bool PrefixRules::clampResistances(
    const Prefix& from, const PieceClass& piece, int depth, Prefix& to) const
{
    const size_t at = static_cast<size_t>(depth);
    int capped = 0;
    for (size_t c = 0; c < static_cast<size_t>(space_.resistanceCount); ++c) {
        const std::int32_t sum = from.resistance[c] + piece.resistance[c];
        const std::int32_t cap = space_.resistanceNeed[c] - space_.resistanceRestLow[at][c];
        to.resistance[c] = std::min(sum, cap);
        capped += sum >= cap ? 1 : 0;
    }
    return capped == space_.resistanceCount;
}

// The points `before` the piece with the piece chosen for `to` in the targets; the body's only
// where it counts once (otherwise its multiplier is not known yet).
template <typename Systems>
inline void PrefixRules::pointsWith(const Points& before, const Prefix& to, const PieceClass& piece,
    const Systems& open, WidePoints& sum) const
{
    const std::int64_t times = to.depth != BodyDepth ? 1 : summedBodyTimes(to.bodyTimes);
    for (const size_t t : systemsOf(open))
        sum[t] = std::int64_t { before[t] } + times * piece.points[t];
}

inline OpenSystems PrefixRules::openSystems(const Prefix& from) const
{
    OpenSystems open;
    const std::uint64_t all = (std::uint64_t { 1 } << space_.targetCount) - 1;
    static_assert(MaxTracked < 64, "a prefix's capped systems fit one word");
    for (std::uint64_t bits = all & ~from.capped; bits != 0; bits &= bits - 1)
        open.system[open.count++] = static_cast<std::uint8_t>(std::countr_zero(bits));
    return open;
}

// What the body, the parts to come and the decorations can still add, as far as `to` knows them:
// the body's least for every system (the caps of those capped already take it), the rest for the
// systems `open` only, which are all the bounds read.
template <typename Systems>
inline void PrefixRules::toComeAfter(const Prefix& to, const Systems& open, ToCome& toCome) const
{
    const int depth = to.depth;
    // The body: any class with any multiplier before the body is chosen, then its class with the
    // multipliers the waist and legs still allow; nothing more where the kind of sets sums it, as
    // its points are in the sum already.
    int fewestTimes
        = depth == WaistDepth ? bodyMultiplier(to.waistRepeats, false) : bodyMultiplier(false, false);
    int mostTimes = depth == WaistDepth ? bodyMultiplier(to.waistRepeats, true) : MostBodyMultiplier;
    int poolTimes = mostTimes; // how often the body's pool may count
    if (const int summed = summedBodyTimes(to.bodyTimes); summed > 0) {
        fewestTimes = 0;
        mostTimes = 0;
        poolTimes = summed;
    }
    if (to.bodyClass < 0) {
        for (size_t t = 0; t < targets(); ++t)
            toCome.bodyLowest[t] = anyBodyLowest_[t];
        for (const size_t t : systemsOf(open))
            toCome.bodyHighest[t] = anyBodyHighest_[t];
    } else {
        const Points& body = part(BodyDepth).classes[static_cast<size_t>(to.bodyClass)].points;
        for (size_t t = 0; t < targets(); ++t)
            toCome.bodyLowest[t] = std::min<std::int64_t>(
                std::int64_t { fewestTimes } * body[t], std::int64_t { mostTimes } * body[t]);
        for (const size_t t : systemsOf(open))
            toCome.bodyHighest[t] = std::max<std::int64_t>(
                std::int64_t { fewestTimes } * body[t], std::int64_t { mostTimes } * body[t]);
    }
    // The decorations: the pools known so far, the largest pools for the parts to come, the body's
    // counted as often as it may count.
    const DecorationChoice& decorations = space_.decorations;
    const int bodyPool = to.bodyClass >= 0 ? to.bodyPool : MaxPool;
    toCome.worth = decorations.poolWorth[static_cast<size_t>(space_.weaponPool)]
        + poolTimes * decorations.poolWorth[static_cast<size_t>(bodyPool)];
    toCome.slots = space_.weaponPool + poolTimes * bodyPool;
    for (const size_t t : systemsOf(open))
        toCome.decorated[t] = decorations.highest[static_cast<size_t>(space_.weaponPool)][t]
            + std::int64_t { poolTimes } * decorations.highest[static_cast<size_t>(bodyPool)][t];
    for (int after = depth + 1; after <= LegsDepth; ++after) {
        if (after == BodyDepth)
            continue;
        const int largest = largestPool_[kind(to)][static_cast<size_t>(after)];
        toCome.worth += decorations.poolWorth[static_cast<size_t>(largest)];
        toCome.slots += largest;
        for (const size_t t : systemsOf(open))
            toCome.decorated[t] += decorations.highest[static_cast<size_t>(largest)][t];
    }
    for (int size = 1; size <= MaxPool; ++size) {
        const int pools = to.poolsOfSize[static_cast<size_t>(size)];
        if (pools == 0)
            continue;
        toCome.worth += pools * decorations.poolWorth[static_cast<size_t>(size)];
        toCome.slots += pools * size;
        for (const size_t t : systemsOf(open))
            toCome.decorated[t] += std::int64_t { pools } * decorations.highest[static_cast<size_t>(size)][t];
    }
    if (space_.clampsGuardsByLowering)
        measureTaken(to, open, poolTimes, bodyPool, toCome);
}

// What the decorations of the pools known so far and of the largest pools to come can take away
// at most, system by system: every filling of a pool fits the largest pool of its part, and one of
// fewer slots fits a larger pool too, so a pool's filling takes no more than the most one of the
// largest pool takes (DecorationChoice::lowest only falls as pools grow).
template <typename Systems>
inline void PrefixRules::measureTaken(
    const Prefix& to, const Systems& open, int poolTimes, int bodyPool, ToCome& toCome) const
{
    const DecorationChoice& decorations = space_.decorations;
    auto takenBy = [&](int size, size_t t) {
        return -std::int64_t { std::min(0, decorations.lowest[static_cast<size_t>(size)][t]) };
    };
    for (const size_t t : systemsOf(open))
        toCome.taken[t] = takenBy(space_.weaponPool, t) + std::int64_t { poolTimes } * takenBy(bodyPool, t);
    for (int after = to.depth + 1; after <= LegsDepth; ++after) {
        if (after == BodyDepth)
            continue;
        const int largest = largestPool_[kind(to)][static_cast<size_t>(after)];
        for (const size_t t : systemsOf(open))
            toCome.taken[t] += takenBy(largest, t);
    }
    for (int size = 1; size <= MaxPool; ++size) {
        const std::int64_t pools = to.poolsOfSize[static_cast<size_t>(size)];
        if (pools > 0)
            for (const size_t t : systemsOf(open))
                toCome.taken[t] += pools * takenBy(size, t);
    }
}

// What the decorations must make up even when the body and the parts to come bring their best.
template <typename Systems>
inline void PrefixRules::missingWithBestToCome(const WidePoints& sum, const Prefix& to, const ToCome& toCome,
    const Systems& open, WidePoints& missing) const
{
    const size_t at = static_cast<size_t>(to.depth);
    for (const size_t t : systemsOf(open))
        missing[t] = space_.need[t] - (sum[t] + restHighest_[kind(to)][at][t] + toCome.bodyHighest[t]);
}

// The value bound: whether what is still missing, in slots, outweighs what the pieces to come and
// the slots known so far can be worth at most. It knows that one piece rarely adds to every
// target, which the bounds per target cannot.
template <typename Systems>
inline bool PrefixRules::missingOutweighsWorthToCome(
    const WidePoints& sum, double worthToCome, const Systems& open) const
{
    Points stillMissing;
    for (const size_t t : systemsOf(open))
        stillMissing[t]
            = static_cast<std::int32_t>(std::clamp<std::int64_t>(space_.need[t] - sum[t], 0, PointBound));
    const DecorationChoice& decorations = space_.decorations;
    return decorations.worth(stillMissing, open) > worthToCome + decorations.slackWorth() + WorthTie;
}

// worthToCome with the body's worth as far as `to` knows its class.
inline double PrefixRules::worthToCome(const Prefix& to) const
{
    return worthToCome(to, to.bodyClass >= 0 ? bodyWorth_[static_cast<size_t>(to.bodyClass)] : anyBodyWorth_);
}

// The points clamped where even the least the body and the parts to come add meets the target
// with any placement, so that prefixes alike there merge; whether every target is.
template <typename Systems>
inline bool PrefixRules::clampPoints(
    const WidePoints& sum, int depth, const ToCome& toCome, const Systems& open, Prefix& to) const
{
    auto capOf = [&](size_t t) { return capAt(to, depth, toCome, t); };
    // Those capped before the piece take this depth's cap, where `open` leaves them out.
    int capped = 0;
    if constexpr (std::is_same_v<Systems, OpenSystems>)
        for (std::uint64_t bits = to.capped; bits != 0; bits &= bits - 1) {
            const size_t t = static_cast<size_t>(std::countr_zero(bits));
            to.sum[t] = static_cast<std::int32_t>(capOf(t));
            ++capped;
        }
    for (const size_t t : systemsOf(open)) {
        const std::int64_t cap = capOf(t);
        std::int64_t clamped = sum[t];
        if (clamped >= cap) {
            clamped = cap;
            to.capped |= std::uint64_t { 1 } << t;
            ++capped;
        }
        to.sum[t] = static_cast<std::int32_t>(clamped);
    }
    if (space_.clampsGuardsByLowering)
        capped += clampGuards(depth, toCome, open, to);
    return capped == space_.targetCount;
}

// The guards clamped further, where the decorations the other systems still need cannot drag them
// into a negative effect (SearchSpace::Lowering); how many it caps that clampPoints did not.
// How far decorations can drag each tracked system starts from how far any placement can and is
// narrowed until nothing narrows, each step a bound again. All caps come from the sums as they
// were, so that each holds whichever others are capped with it.
template <typename Systems>
inline int PrefixRules::clampGuards(int depth, const ToCome& toCome, const Systems& open, Prefix& to) const
{
    const size_t at = static_cast<size_t>(depth);
    // A capped system lacks nothing, however far it is dragged, and is capped already itself: it
    // takes no part here, and its entries below are never read.
    auto isCapped = [&](size_t t) { return (to.capped >> t & 1) != 0; };
    auto bit = [](size_t t) { return std::uint64_t { 1 } << t; };
    WidePoints rest; // the least the body and the parts to come add
    WidePoints lowered;
    WidePoints lack; // how far a system may fall short, dragged as far as `lowered` says
    std::uint64_t lacking = 0; // open systems whose lack is above 0
    std::uint64_t narrowable = 0; // open systems that may be dragged
    for (const size_t t : systemsOf(open)) {
        rest[t] = restLowest_[kind(to)][at][t] + toCome.bodyLowest[t];
        lowered[t] = std::min(mostLowered(space_, t), toCome.taken[t]);
        if (isCapped(t))
            continue;
        lack[t] = space_.need[t] - (to.sum[t] + rest[t]) + lowered[t];
        lacking |= lack[t] > 0 ? bit(t) : 0;
        narrowable |= lowered[t] > 0 ? bit(t) : 0;
    }
    // Narrowed in place, each system again only where one it is dragged by narrowed: every new
    // value is a bound whichever of the others are new already, and values only fall, so the
    // last ones do not depend on the order.
    for (std::uint64_t pending = narrowable; pending != 0;) {
        const size_t x = static_cast<size_t>(std::countr_zero(pending));
        pending &= pending - 1;
        double most = 0;
        for (std::uint64_t by = space_.lowerers[x] & lacking; by != 0; by &= by - 1) {
            const size_t u = static_cast<size_t>(std::countr_zero(by));
            const SearchSpace::Lowering& lowering = space_.loweredBy[x][space_.loweringAt[x][u]];
            if (static_cast<size_t>(lack[u]) >= lowering.most.size()) {
                most = static_cast<double>(lowered[x]);
                break;
            }
            most += lowering.most[static_cast<size_t>(lack[u])];
        }
        // Points lowered are whole; the margin keeps a sum of ratios from rounding a whole down
        // (a cast rounds down, as the sum is not negative).
        const auto whole = static_cast<std::int64_t>(most + WorthMargin);
        if (whole >= lowered[x])
            continue;
        const bool wasLacking = (lacking & bit(x)) != 0;
        lack[x] -= lowered[x] - whole;
        lowered[x] = whole;
        if (lack[x] <= 0)
            lacking &= ~bit(x);
        if (whole == 0)
            narrowable &= ~bit(x);
        // What x lacks drags only the systems it lowers, and only if it lacked anything.
        if (wasLacking)
            pending |= space_.lowers[x] & narrowable;
    }
    int capped = 0;
    // Every sum from the cap up has the same completions, so a capped guard takes the sum that
    // clampPoints caps at: the placement search then sees it met with any placement, as it is,
    // instead of searching again for decorations that keep it out.
    for (const size_t g : systemsOf(open)) {
        if (static_cast<int>(g) < space_.hardFrom || isCapped(g))
            continue;
        if (to.sum[g] >= space_.need[g] - rest[g] + lowered[g]) {
            to.sum[g] = static_cast<std::int32_t>(space_.high[g] - rest[g]);
            to.capped |= std::uint64_t { 1 } << g;
            ++capped;
        }
    }
    return capped;
}

// The most the body, the parts after the prefix and the slots known so far can be worth. A body
// summed already adds only its slots, as often as it counts; a marked piece to come then adds
// nothing.
double PrefixRules::worthToCome(const Prefix& prefix, double bodyWorth) const
{
    const DecorationChoice& decorations = space_.decorations;
    const int summed = summedBodyTimes(prefix.bodyTimes);
    double worth = decorations.poolWorth[static_cast<size_t>(space_.weaponPool)]
        + (summed > 0 ? summed * decorations.poolWorth[static_cast<size_t>(prefix.bodyPool)]
                      : bodyWorth * bodyMultiplier(prefix.waistRepeats, false));
    for (int size = 1; size <= MaxPool; ++size)
        worth += prefix.poolsOfSize[static_cast<size_t>(size)]
            * decorations.poolWorth[static_cast<size_t>(size)];
    for (int depth = prefix.depth + 1; depth <= LegsDepth; ++depth) {
        if (depth == BodyDepth)
            continue;
        double best = partWorth_[kind(prefix)][static_cast<size_t>(depth)];
        if (hasRepeater_[kind(prefix)][static_cast<size_t>(depth)])
            best = std::max(best, bodyWorth);
        worth += best;
    }
    return worth;
}

// Whether a set's pools cannot make up `missing`: the most they add, what they are worth and their
// slots, each against what is missing.
PrefixKey PrefixRules::key(const Prefix& prefix) const
{
    // Classes are at most the rows, and pools of one size at most the parts.
    static_assert(CatalogueCapacity < (1 << 9), "a body class + 1 fits in 9 bits");
    static_assert(PartCount < (1 << 4), "a count of pools fits in 4 bits");
    static_assert(ResistanceSpread < (1 << 12) && ResistanceCount * 12 <= 64, "resistances fit one word");
    static_assert(PrefixWords == PointWords + 2, "the points, the rest of the prefix, resistances");
    PrefixKey key {};
    packPoints(prefix.sum, key.data());
    std::uint64_t word
        = static_cast<std::uint64_t>(prefix.bodyTimes) << 3 | static_cast<std::uint64_t>(prefix.depth + 1);
    // A body in the sum is told apart by its slots only.
    const int body = summedBodyTimes(prefix.bodyTimes) > 0 ? prefix.bodyPool : prefix.bodyClass + 1;
    word = word << 20 | static_cast<std::uint64_t>(body);
    for (int size = 1; size <= MaxPool; ++size)
        word = word << 4 | static_cast<std::uint64_t>(prefix.poolsOfSize[static_cast<size_t>(size)]);
    key[PointWords] = word << 1 | (prefix.waistRepeats ? 1 : 0);
    // Each resistance sum lies within the spread of what the parts after the prefix add.
    if (prefix.depth >= 0)
        for (size_t c = 0; c < static_cast<size_t>(space_.resistanceCount); ++c) {
            const size_t at = static_cast<size_t>(prefix.depth);
            const std::int64_t lowest = space_.resistanceNeed[c] - space_.resistanceRestHigh[at][c];
            key[PointWords + 1] |= static_cast<std::uint64_t>(prefix.resistance[c] - lowest) << (12 * c);
        }
    return key;
}

Completion PrefixRules::legsCompletion(const Prefix& upToWaist, SlotSearch& slotSearch) const
{
    return upToWaist.allCompletionsMeet ? allAfter(upToWaist) : legsRules_->completion(upToWaist, slotSearch);
}

} // namespace varn::finder::VARN_FINDER_BUILD::detail

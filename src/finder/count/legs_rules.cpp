#include "finder/count/legs_rules.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <map>
#include <memory>
#include <unordered_map>

namespace varn::finder::VARN_FINDER_BUILD::detail {

LegsRules::LegsRules(const SearchSpace& space)
    : space_(space)
{
    const std::vector<PieceClass>& legs = part(LegsDepth).classes;
    for (size_t c = 0; c < legs.size(); ++c) {
        const PieceClass& piece = legs[c];
        auto group = std::find_if(groups_.begin(), groups_.end(), [&](const LegsGroup& g) {
            return g.pool == piece.pool && g.repeatsBody == piece.repeatsBody
                && g.resistance == piece.resistance;
        });
        if (group == groups_.end()) {
            group = groups_.insert(groups_.end(), LegsGroup {});
            group->pool = piece.pool;
            group->repeatsBody = piece.repeatsBody;
            group->resistance = piece.resistance;
            group->lowest = group->highest = piece.points;
        }
        group->classes.push_back(static_cast<int>(c));
        group->rows += piece.size;
        group->bestDefence = std::max(group->bestDefence, piece.bestDefence);
        for (size_t t = 0; t < MaxTracked; ++t) {
            group->lowest[t] = std::min(group->lowest[t], piece.points[t]);
            group->highest[t] = std::max(group->highest[t], piece.points[t]);
        }
    }
    for (LegsGroup& group : groups_) {
        std::uint64_t all = 0;
        for (size_t t = 0; t < targets(); ++t)
            all |= std::uint64_t { 1 } << t;
        settleOrder(group, all, {});
        // The systems in which the group's classes differ: only those can tell them apart.
        for (const int c : group.classes)
            for (size_t t = 0; t < targets(); ++t)
                if (legs[static_cast<size_t>(c)].points[t] != group.lowest[t])
                    group.varying |= std::uint64_t { 1 } << t;
    }
    static std::atomic<std::uint64_t> made { 0 };
    id_ = ++made;
    narrows_ = space_.hardFrom < space_.targetCount;
}

void LegsRules::settleOrder(
    LegsGroup& group, std::uint64_t systems, const std::vector<std::vector<int>>& members) const
{
    const std::vector<PieceClass>& legs = part(LegsDepth).classes;
    const size_t n = group.classes.size();
    auto points
        = [&](size_t i) -> const Points& { return legs[static_cast<size_t>(group.classes[i])].points; };
    auto counted = [&](size_t t) { return (systems >> t & 1) != 0; };
    group.words = (n + 63) / 64;
    group.atLeast.assign(n * group.words, 0);
    group.atMost.assign(n * group.words, 0);
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < n; ++j) {
            bool atLeast = true;
            for (size_t t = 0; t < targets() && atLeast; ++t)
                atLeast = !counted(t) || points(j)[t] >= points(i)[t];
            if (atLeast) {
                group.atLeast[i * group.words + j / 64] |= std::uint64_t { 1 } << (j % 64);
                group.atMost[j * group.words + i / 64] |= std::uint64_t { 1 } << (i % 64);
            }
        }
    std::vector<std::int64_t> total(n, 0);
    std::vector<double> worth(n, 0);
    for (size_t i = 0; i < n; ++i) {
        for (size_t t = 0; t < targets(); ++t)
            total[i] += counted(t) ? points(i)[t] : 0;
        // A class stands for its members where it has them: the most any of them is worth, so
        // that one worth too little says that of every member.
        if (members.empty())
            worth[i] = space_.decorations.worth(points(i), space_.targetCount);
        for (const int c : members.empty() ? std::vector<int> {} : members[i])
            worth[i] = std::max(
                worth[i], space_.decorations.worth(legs[static_cast<size_t>(c)].points, space_.targetCount));
    }
    group.order.clear();
    for (size_t i = 0; i < n; ++i)
        group.order.push_back(static_cast<std::uint16_t>(i));
    // Worth never falls as points rise, so a class comes after every class it has at least
    // the points of; the fewest points first among classes of equal worth.
    std::stable_sort(group.order.begin(), group.order.end(), [&](std::uint16_t a, std::uint16_t b) {
        return worth[a] != worth[b] ? worth[a] < worth[b] : total[a] < total[b];
    });
    group.orderWorth.clear();
    for (const std::uint16_t i : group.order)
        group.orderWorth.push_back(worth[i]);
}

const LegsRules::LegsGroup& LegsRules::narrowed(size_t g, std::uint64_t open) const
{
    const LegsGroup& group = groups_[g];
    const std::uint64_t telling = group.varying & open;
    if (telling == group.varying)
        return group;
    // Kept per thread, for the rules that made them, in a few megabytes at most.
    struct Narrowed {
        std::uint64_t owner = 0;
        size_t bytes = 0; // about, of the groups' rows and members
        std::unordered_map<std::uint64_t, std::unique_ptr<LegsGroup>> groups;
    };
    thread_local Narrowed kept;
    if (kept.owner != id_ || kept.bytes > MostNarrowedBytes) {
        decltype(kept.groups)().swap(kept.groups);
        kept.bytes = 0;
        kept.owner = id_;
    }
    static_assert(MaxTracked <= 48, "a set of systems and a group fit one word");
    std::unique_ptr<LegsGroup>& known = kept.groups[telling << 16 | g];
    if (known)
        return *known;
    // The classes alike in the systems that tell them apart, each once, with its members.
    const std::vector<PieceClass>& legs = part(LegsDepth).classes;
    auto made = std::make_unique<LegsGroup>();
    LegsGroup& narrow = *made;
    narrow.pool = group.pool;
    narrow.repeatsBody = group.repeatsBody;
    narrow.resistance = group.resistance;
    narrow.lowest = group.lowest;
    narrow.highest = group.highest;
    narrow.rows = group.rows;
    narrow.bestDefence = group.bestDefence;
    narrow.varying = group.varying;
    std::map<std::vector<std::int32_t>, size_t> alike;
    for (const int c : group.classes) {
        std::vector<std::int32_t> told;
        for (size_t t = 0; t < targets(); ++t)
            if ((telling >> t & 1) != 0)
                told.push_back(legs[static_cast<size_t>(c)].points[t]);
        const auto [found, added] = alike.try_emplace(std::move(told), narrow.classes.size());
        if (added) {
            narrow.classes.push_back(c);
            narrow.members.emplace_back();
        }
        narrow.members[found->second].push_back(c);
    }
    settleOrder(narrow, telling, narrow.members);
    kept.bytes += sizeof(LegsGroup) + 2 * narrow.atLeast.size() * sizeof(std::uint64_t)
        + narrow.classes.size() * (sizeof(std::vector<int>) + 16) + group.classes.size() * sizeof(int);
    known = std::move(made);
    return *known;
}

bool LegsRules::poolsCannotMakeUp(const WidePoints& missing, const PoolPlan& pools) const
{
    const DecorationChoice& decorations = space_.decorations;
    const int targets = space_.targetCount;
    return decorations.mostAddedLeavesTooMuch(missing, pools.highestFrom[0], targets)
        || decorations.missingOutweighsWorth(missing, targets, pools.worthFrom[0])
        || decorations.slotsNeededExceed(missing, targets, pools.slotsFrom[0]);
}

bool LegsRules::reachesResistances(
    const Prefix& upToWaist, const std::array<std::int32_t, ResistanceCount>& legs) const
{
    for (size_t c = 0; c < static_cast<size_t>(space_.resistanceCount); ++c)
        if (upToWaist.resistance[c] + legs[c] < space_.resistanceNeed[c])
            return false;
    return true;
}

WidePoints LegsRules::legsSum(const Prefix& upToWaist, const Points& legs, int addTimes) const
{
    const Points& body = part(BodyDepth).classes[static_cast<size_t>(upToWaist.bodyClass)].points;
    WidePoints sum {};
    for (size_t t = 0; t < targets(); ++t)
        sum[t] = std::int64_t { upToWaist.sum[t] } + legs[t] + std::int64_t { addTimes } * body[t];
    return sum;
}

bool LegsRules::bodyWithLegs(
    const Prefix& upToWaist, bool legsRepeats, int legsPool, BodyWithLegs& body) const
{
    const int multiplier = bodyMultiplier(upToWaist.waistRepeats, legsRepeats);
    if (upToWaist.bodyTimes == BodyKind::Open) {
        body.addTimes = multiplier;
    } else {
        if (legsRepeats != legsMarked(upToWaist.bodyTimes))
            return false;
        body.addTimes = 0;
    }
    std::array<int, MaxPool + 1> pools = upToWaist.poolsOfSize;
    ++pools[static_cast<size_t>(legsPool)];
    ++pools[static_cast<size_t>(space_.weaponPool)];
    body.plan = planKey(pools, upToWaist.bodyPool, multiplier);
    return true;
}

double LegsRules::leastLegsWorth(const WidePoints& before, const PoolPlan& pools) const
{
    WidePoints missing;
    for (size_t t = 0; t < targets(); ++t)
        missing[t] = space_.need[t] - before[t];
    const DecorationChoice& decorations = space_.decorations;
    // Sums of doubles in another order than the slotSearch's: the margin keeps the bound on its side.
    return decorations.worth(missing, space_.targetCount)
        - space_.stockBoxes[static_cast<size_t>(pools.stockId)].worth - decorations.slackWorth()
        - WorthMargin;
}

template <typename CanMeet>
void LegsRules::settleGroup(
    const LegsGroup& group, double least, CanMeet&& canMeet, std::vector<std::uint64_t>& met) const
{
    // Most classes are worth too little: they come first in the order and are passed over unasked.
    const size_t from = static_cast<size_t>(
        std::lower_bound(group.orderWorth.begin(), group.orderWorth.end(), least) - group.orderWorth.begin());
    met.assign(group.words, 0);
    if (from == group.order.size())
        return;
    // A class's own bit is in both of its rows, so an answer settles the class asked too.
    // The thread's storage looked up once, not at every class.
    thread_local std::vector<std::uint64_t> knownStore;
    std::vector<std::uint64_t>& known = knownStore;
    known.assign(group.words, 0);
    const std::vector<PieceClass>& legs = part(LegsDepth).classes;
    for (size_t k = from; k < group.order.size(); ++k) {
        const std::uint16_t i = group.order[k];
        if ((known[i / 64] >> (i % 64) & 1) != 0)
            continue;
        const bool meets = canMeet(legs[static_cast<size_t>(group.classes[i])].points);
        const std::uint64_t* settled = (meets ? group.atLeast : group.atMost).data() + i * group.words;
        for (size_t w = 0; w < group.words; ++w) {
            known[w] |= settled[w];
            if (meets)
                met[w] |= settled[w];
        }
    }
}

namespace {

// Calls `each(i)` for every bit i set in `bits`, in order.
template <typename Each> void forEachBit(const std::vector<std::uint64_t>& bits, Each&& each)
{
    for (size_t w = 0; w < bits.size(); ++w)
        for (std::uint64_t word = bits[w]; word != 0; word &= word - 1)
            each(w * 64 + static_cast<size_t>(std::countr_zero(word)));
}

} // namespace

bool LegsRules::meets(const Prefix& upToWaist, int legsClass, SlotSearch& slotSearch) const
{
    const PieceClass& legs = part(LegsDepth).classes[static_cast<size_t>(legsClass)];
    BodyWithLegs body;
    if (!bodyWithLegs(upToWaist, legs.repeatsBody, legs.pool, body))
        return false;
    if (upToWaist.allCompletionsMeet)
        return true;
    if (!reachesResistances(upToWaist, legs.resistance))
        return false;
    return slotSearch.canMeet(legsSum(upToWaist, legs.points, body.addTimes), body.plan);
}

template <typename All, typename One>
void LegsRules::forMeetingLegs(const Prefix& upToWaist, SlotSearch& slotSearch, All&& all, One&& one) const
{
    const PieceClass& body = part(BodyDepth).classes[static_cast<size_t>(upToWaist.bodyClass)];
    // A system the prefix has capped meets whatever the legs and the decorations do, so legs
    // classes that differ only there are asked about once.
    const std::uint64_t open = narrows_ ? ~upToWaist.capped : ~std::uint64_t { 0 };
    for (size_t g = 0; g < groups_.size(); ++g) {
        const LegsGroup& group = narrowed(g, open);
        BodyWithLegs share;
        if (!bodyWithLegs(upToWaist, group.repeatsBody, group.pool, share)
            || !reachesResistances(upToWaist, group.resistance))
            continue;
        const PoolPlan& pools = space_.plans[static_cast<size_t>(share.plan)];

        // The points before the legs, clamped where every class of the group meets the target
        // whatever the placement; the group is out when even its best points cannot do. Like
        // extend's arrays, written and read for the search's own systems only.
        WidePoints before;
        WidePoints missing;
        for (size_t t = 0; t < static_cast<size_t>(space_.targetCount); ++t) {
            const std::int64_t sum
                = std::int64_t { upToWaist.sum[t] } + std::int64_t { share.addTimes } * body.points[t];
            missing[t] = space_.need[t] - sum - group.highest[t];
            before[t] = std::min<std::int64_t>(sum, space_.high[t] - group.lowest[t]);
        }
        if (poolsCannotMakeUp(missing, pools))
            continue;
        const double least = leastLegsWorth(before, pools);
        if (group.mostWorth() < least)
            continue;
        auto canMeet = [&](const Points& legs) {
            WidePoints sum;
            for (size_t t = 0; t < targets(); ++t)
                sum[t] = before[t] + legs[t];
            return slotSearch.canMeet(sum, share.plan);
        };
        // When the group's least points in every target do, every class of the group does.
        if (group.classes.size() > 1 && canMeet(group.lowest)) {
            all(groups_[g]);
            continue;
        }
        thread_local std::vector<std::uint64_t> met;
        settleGroup(group, least, canMeet, met);
        forEachBit(met, [&](size_t i) {
            if (group.members.empty())
                one(group.classes[i]);
            else
                for (const int c : group.members[i])
                    one(c);
        });
    }
}

void LegsRules::meetingLegs(const Prefix& upToWaist, SlotSearch& slotSearch, std::vector<int>& classes) const
{
    classes.clear();
    forMeetingLegs(
        upToWaist, slotSearch,
        [&](const LegsGroup& group) {
            classes.insert(classes.end(), group.classes.begin(), group.classes.end());
        },
        [&](int legsClass) { classes.push_back(legsClass); });
}

Completion LegsRules::completion(const Prefix& upToWaist, SlotSearch& slotSearch) const
{
    Completion completion;
    forMeetingLegs(
        upToWaist, slotSearch,
        [&](const LegsGroup& group) {
            completion.count += group.rows;
            completion.bestDefence = std::max(completion.bestDefence, group.bestDefence);
        },
        [&](int legsClass) {
            const PieceClass& legs = part(LegsDepth).classes[static_cast<size_t>(legsClass)];
            completion.count += legs.size;
            completion.bestDefence = std::max(completion.bestDefence, legs.bestDefence);
        });
    return completion;
}

} // namespace varn::finder::VARN_FINDER_BUILD::detail

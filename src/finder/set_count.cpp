#include "finder/set_count.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <thread>

#include "finder/flat_table.h"
#include "finder/placement.h"

namespace varn::finder::detail {
namespace {

const PartSpace& partOf(const SearchSpace& space, BodyPart part)
{
    return space.parts[static_cast<size_t>(partSlot(part))];
}

// The least and the most that some parts can still add per target, the body counted `multiplier`
// times.
struct Reach {
    WidePoints lowest {};
    WidePoints highest {};
};

Reach reachOf(const SearchSpace& space, std::initializer_list<BodyPart> parts, int multiplier)
{
    Reach reach;
    for (BodyPart part : parts) {
        const PartSpace& p = partOf(space, part);
        const int times = part == BodyPart::Body ? multiplier : 1;
        for (size_t t = 0; t < MaxTargets; ++t) {
            reach.lowest[t] += std::int64_t { times } * p.lowestPoints[t];
            reach.highest[t] += std::int64_t { times } * p.highestPoints[t];
        }
    }
    return reach;
}

// Clamps a partial sum where more points change nothing whatever the other parts add; false when
// even their best cannot lift it to where some placement meets every target.
bool settle(const SearchSpace& space, const WidePoints& sum, const Reach& rest, Points& settled)
{
    settled = {};
    for (size_t t = 0; t < static_cast<size_t>(space.targetCount); ++t) {
        if (sum[t] + rest.highest[t] <= space.low[t])
            return false;
        settled[t] = static_cast<std::int32_t>(std::min(sum[t], space.high[t] - rest.lowest[t]));
    }
    return true;
}

struct Merged {
    std::uint64_t count = 0;
    std::int64_t bestDefence = NoDefence;
};

struct GroupKey {
    std::array<int, 3> pools {};
    int multiplier = 1;

    std::uint64_t word() const
    {
        std::array<int, 3> sorted = pools;
        std::sort(sorted.begin(), sorted.end());
        return static_cast<std::uint64_t>(((sorted[0] * 4 + sorted[1]) * 4 + sorted[2]) * 4 + multiplier);
    }
    static GroupKey fromWord(std::uint64_t word)
    {
        GroupKey key;
        key.multiplier = static_cast<int>(word % 4);
        key.pools[2] = static_cast<int>(word / 4 % 4);
        key.pools[1] = static_cast<int>(word / 16 % 4);
        key.pools[0] = static_cast<int>(word / 64 % 4);
        return key;
    }
};

using SumTable = FlatTable<5, Merged>;

void merge(SumTable& table, const Points& sum, const GroupKey& group, std::uint64_t count, std::int64_t best)
{
    WordKey<5> key {};
    std::memcpy(key.data(), sum.data(), sizeof sum);
    key[4] = group.word();
    bool inserted = false;
    Merged& merged = table.findOrInsert(key, inserted);
    merged.count += count;
    merged.bestDefence = std::max(merged.bestDefence, best);
}

struct MergedSum {
    Points points {};
    GroupKey group;
    Merged merged;
};

std::vector<MergedSum> entriesOf(const SumTable& table)
{
    std::vector<MergedSum> entries;
    entries.reserve(table.size());
    table.forEach([&](const WordKey<5>& key, const Merged& merged) {
        MergedSum entry;
        std::memcpy(entry.points.data(), key.data(), sizeof entry.points);
        entry.group = GroupKey::fromWord(key[4]);
        entry.merged = merged;
        entries.push_back(entry);
    });
    return entries;
}

std::vector<SumGroup> groupsOf(const std::vector<MergedSum>& entries, int dimensions)
{
    std::map<std::uint64_t, std::vector<TreeEntry>> byGroup;
    for (const MergedSum& entry : entries)
        byGroup[entry.group.word()].push_back(
            TreeEntry { entry.points, entry.merged.count, entry.merged.bestDefence });
    std::vector<SumGroup> groups;
    for (auto& [word, treeEntries] : byGroup) {
        const GroupKey key = GroupKey::fromWord(word);
        groups.push_back(
            SumGroup { key.pools, key.multiplier, VectorTree(std::move(treeEntries), dimensions) });
    }
    return groups;
}

bool raised(const SearchControl& control)
{
    return control.stop && control.stop->load(std::memory_order_relaxed);
}

// Every (waist, legs) class pair, merged.
std::vector<MergedSum> waistLegSums(const SearchSpace& space)
{
    SumTable table;
    const PartSpace& waist = partOf(space, BodyPart::Waist);
    const PartSpace& legs = partOf(space, BodyPart::Legs);
    std::array<Reach, 4> rest;
    for (int multiplier = 1; multiplier <= 3; ++multiplier)
        rest[static_cast<size_t>(multiplier)]
            = reachOf(space, { BodyPart::Head, BodyPart::Body, BodyPart::Arms }, multiplier);
    for (const PieceClass& w : waist.classes)
        for (const PieceClass& l : legs.classes) {
            const int multiplier = bodyMultiplier(w, l);
            WidePoints sum {};
            for (size_t t = 0; t < MaxTargets; ++t)
                sum[t] = std::int64_t { w.points[t] } + l.points[t];
            Points settled;
            if (!settle(space, sum, rest[static_cast<size_t>(multiplier)], settled))
                continue;
            merge(table, settled, GroupKey { { w.pool, l.pool, 0 }, multiplier }, w.size * l.size,
                w.bestDefence + l.bestDefence);
        }
    return entriesOf(table);
}

// The (waist, legs) sums with every arms class, merged.
std::vector<MergedSum> armsWaistLegSums(
    const SearchSpace& space, const std::vector<MergedSum>& waistLegs, const SearchControl& control)
{
    SumTable table(waistLegs.size() * 4);
    const PartSpace& arms = partOf(space, BodyPart::Arms);
    std::array<Reach, 4> rest;
    for (int multiplier = 1; multiplier <= 3; ++multiplier)
        rest[static_cast<size_t>(multiplier)]
            = reachOf(space, { BodyPart::Head, BodyPart::Body }, multiplier);
    for (size_t i = 0; i < waistLegs.size(); ++i) {
        if (i % 256 == 0 && raised(control))
            break;
        const MergedSum& wl = waistLegs[i];
        for (const PieceClass& a : arms.classes) {
            WidePoints sum {};
            for (size_t t = 0; t < MaxTargets; ++t)
                sum[t] = std::int64_t { wl.points[t] } + a.points[t];
            Points settled;
            if (!settle(space, sum, rest[static_cast<size_t>(wl.group.multiplier)], settled))
                continue;
            // A (waist, legs) group's pools are sorted with the unused 0 first.
            merge(table, settled,
                GroupKey { { wl.group.pools[1], wl.group.pools[2], a.pool }, wl.group.multiplier },
                wl.merged.count * a.size, wl.merged.bestDefence + a.bestDefence);
        }
    }
    return entriesOf(table);
}

// Queries the (arms, waist, legs) groups for (head, body) class pairs handed out by `next`.
class PairWorker {
public:
    PairWorker(const SearchSpace& space, const std::vector<SumGroup>& groups, CountResult& result,
        std::atomic<size_t>& next, std::atomic<bool>& found, const SearchControl& control, bool firstOnly)
        : space_(space)
        , groups_(groups)
        , result_(result)
        , next_(next)
        , found_(found)
        , control_(control)
        , firstOnly_(firstOnly)
        , oracle_(space, 1 << 18)
    {
        oracle_.watch(control.stop);
    }

    // Works until every pair is taken; `report` (on the searching thread only) after each pair.
    template <typename Report> void run(Report&& report)
    {
        const size_t pairs = result_.pairCount.size();
        for (;;) {
            if (raised(control_) || (firstOnly_ && found_.load(std::memory_order_relaxed)))
                return;
            const size_t pair = next_.fetch_add(1, std::memory_order_relaxed);
            if (pair >= pairs)
                return;
            countPair(pair);
            report();
        }
    }

private:
    void countPair(size_t pair)
    {
        const int bodies = result_.bodyClasses;
        const PieceClass& head = partOf(space_, BodyPart::Head).classes[pair / static_cast<size_t>(bodies)];
        const PieceClass& body = partOf(space_, BodyPart::Body).classes[pair % static_cast<size_t>(bodies)];
        VectorTree::Tally total;
        for (const SumGroup& group : groups_) {
            WidePoints base {};
            for (size_t t = 0; t < MaxTargets; ++t)
                base[t]
                    = std::int64_t { head.points[t] } + std::int64_t { group.multiplier } * body.points[t];
            const int key = planKey(
                { head.pool, body.pool, group.pools[0], group.pools[1], group.pools[2], space_.weaponPool },
                group.multiplier);
            auto passes = [&](const Points& rest) {
                WidePoints sum = base;
                for (size_t t = 0; t < MaxTargets; ++t)
                    sum[t] += rest[t];
                return oracle_.canMeet(sum, key);
            };
            if (firstOnly_) {
                if (group.tree.any(passes)) {
                    total.count = 1;
                    found_.store(true);
                    break;
                }
                continue;
            }
            const VectorTree::Tally tally = group.tree.tally(passes);
            total.count += tally.count;
            total.bestDefence = std::max(total.bestDefence, tally.bestDefence);
        }
        result_.pairCount[pair] = total.count;
        result_.pairBest[pair] = total.bestDefence;
    }

    const SearchSpace& space_;
    const std::vector<SumGroup>& groups_;
    CountResult& result_;
    std::atomic<size_t>& next_;
    std::atomic<bool>& found_;
    const SearchControl& control_;
    bool firstOnly_;
    PlacementOracle oracle_;
};

void queryPairs(const SearchSpace& space, const std::vector<SumGroup>& groups, CountResult& result,
    const SearchControl& control, bool firstOnly)
{
    std::atomic<size_t> next { 0 };
    std::atomic<size_t> done { 0 };
    std::atomic<bool> found { false };
    const size_t pairs = result.pairCount.size();
    const unsigned helpers = std::clamp(std::thread::hardware_concurrency(), 1u, 8u) - 1;
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < helpers; ++i)
        threads.emplace_back(
            [&] { PairWorker(space, groups, result, next, found, control, firstOnly).run([&] { ++done; }); });
    size_t reported = 0;
    PairWorker(space, groups, result, next, found, control, firstOnly).run([&] {
        const size_t finished = ++done;
        if (control.progress && (finished - reported) * 100 >= pairs) {
            reported = finished;
            control.progress(0.1 + 0.9 * static_cast<double>(finished) / static_cast<double>(pairs));
        }
    });
    for (std::thread& thread : threads)
        thread.join();
}

} // namespace

CountResult countSets(const SearchSpace& space, const SearchControl& control, bool firstOnly)
{
    CountResult result;
    const PartSpace& heads = partOf(space, BodyPart::Head);
    const PartSpace& bodies = partOf(space, BodyPart::Body);
    result.bodyClasses = static_cast<int>(bodies.classes.size());
    const size_t pairs = heads.classes.size() * bodies.classes.size();
    result.pairCount.assign(pairs, 0);
    result.pairBest.assign(pairs, NoDefence);
    result.headBest.assign(heads.classes.size(), NoDefence);

    const std::vector<MergedSum> waistLegs = waistLegSums(space);
    result.waistLegs = groupsOf(waistLegs, space.targetCount);
    const std::vector<SumGroup> armsWaistLegs
        = groupsOf(armsWaistLegSums(space, waistLegs, control), space.targetCount);
    if (control.progress)
        control.progress(0.1);
    if (pairs > 0 && !armsWaistLegs.empty())
        queryPairs(space, armsWaistLegs, result, control, firstOnly);

    for (size_t pair = 0; pair < pairs; ++pair) {
        const std::uint64_t completions = result.pairCount[pair];
        if (completions == 0)
            continue;
        const PieceClass& head = heads.classes[pair / bodies.classes.size()];
        const PieceClass& body = bodies.classes[pair % bodies.classes.size()];
        result.count += head.size * body.size * completions;
        std::int64_t& best = result.headBest[pair / bodies.classes.size()];
        best = std::max(best, body.bestDefence + result.pairBest[pair]);
    }
    result.stopped = raised(control);
    if (control.progress && !result.stopped)
        control.progress(1.0);
    return result;
}

} // namespace varn::finder::detail

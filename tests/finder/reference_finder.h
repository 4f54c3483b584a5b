#pragma once

// A brute-force set finder to check the real one against: every row tuple of the working
// catalogues, its piece points taken from the normal evaluation, and for its decorations an
// exhaustive search over every filling of every slot pool (memoised, pruned only where the answer
// is plain: every target met, a target out of reach of all the pools left, or a filling that
// another one matches everywhere for no more slots and decorations). Slow, so only for small
// catalogues, and written to share nothing with the finder but the rules.

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "catalogue/decorations.h"
#include "catalogue/filters.h"
#include "evaluation/build_evaluation.h"
#include "finder/finder.h"

namespace varn::testing {

struct ReferenceSet {
    std::int64_t defence = 0;
    std::array<int, PartCount> rows {};
    int slots = 0; // of the cheapest placement: fewest slots,
    int decorations = 0; // then fewest decorations
};

class ReferenceFinder {
public:
    // Derives the working catalogues of `catalogue` for the options' filters.
    ReferenceFinder(GameCatalogue& catalogue, const finder::SearchOptions& options)
        : options_(options)
        , working_(catalogue)
    {
        applyFilterPasses(working_, options.gender, options.fightingClass);
        collectFillings();
    }

    const GameCatalogue& working() const { return working_; }

    // Per part, the working rows the options allow.
    std::array<std::vector<int>, PartCount> allowedRows() const
    {
        std::array<std::vector<int>, PartCount> rows;
        for (size_t p = 0; p < PartCount; ++p) {
            const std::vector<bool>& allowed = options_.allowedRows[p];
            for (int row = 0; row < working_.working[p].count; ++row)
                if (allowed.empty()
                    || (static_cast<size_t>(row) < allowed.size() && allowed[static_cast<size_t>(row)]))
                    rows[p].push_back(row);
        }
        return rows;
    }

    // Every set that can meet the targets, in the finder's order.
    std::vector<ReferenceSet> find()
    {
        std::vector<ReferenceSet> sets;
        const std::array<std::vector<int>, PartCount> rows = allowedRows();
        for (int h : rows[0])
            for (int b : rows[1])
                for (int a : rows[2])
                    for (int w : rows[3])
                        for (int l : rows[4])
                            if (std::optional<ReferenceSet> set = check({ h, b, a, w, l }))
                                sets.push_back(*set);
        std::sort(sets.begin(), sets.end(), [](const ReferenceSet& x, const ReferenceSet& y) {
            return x.defence != y.defence ? x.defence > y.defence : x.rows < y.rows;
        });
        return sets;
    }

    // The cheapest placement's cost for the tuple, if some placement meets every target.
    std::optional<ReferenceSet> check(const std::array<int, PartCount>& rows)
    {
        BuildState build;
        ReferenceSet set;
        set.rows = rows;
        std::array<int, PartCount + 1> pools {};
        for (size_t p = 0; p < PartCount; ++p) {
            build.parts[p].pieceIndex = rows[p];
            build.parts[p].level = options_.level - 1;
            const ArmorPiece& piece = working_.working[p].records[static_cast<size_t>(rows[p])];
            set.defence += piece.defence[static_cast<size_t>(options_.level - 1)];
            // A marked piece anywhere but on the body counts none of its decorations.
            const bool counts = !piece.isBodyRepeat() || p == static_cast<size_t>(partSlot(BodyPart::Body));
            pools[p]
                = counts ? std::clamp(piece.slotCount[static_cast<size_t>(options_.level - 1)], 0, 3) : 0;
        }
        pools[PartCount] = options_.weaponSlots;
        if (set.defence < options_.minDefence)
            return std::nullopt;
        for (size_t k = 0; k < ResistanceCount; ++k) {
            int sum = 0;
            for (size_t p = 0; p < PartCount; ++p)
                sum += working_.working[p].records[static_cast<size_t>(rows[p])].resistance[k];
            if (options_.minResistance[k] && sum < *options_.minResistance[k])
                return std::nullopt;
        }
        evaluateBuild(build, working_);
        Need missing {};
        for (size_t t = 0; t < options_.targets.size(); ++t)
            missing[t] = options_.targets[t].points
                - build.points(PointRow::Total)[static_cast<size_t>(options_.targets[t].system)];
        const int multiplier = build.bodyMultiplier();
        const Cost best = cheapest(pools, multiplier, 0, missing);
        int usable = 0;
        for (int pool : pools)
            usable += pool;
        // The cheapest placement leaves the most slots free.
        if (best.slots == Impossible || usable - best.slots < options_.minFreeSlots)
            return std::nullopt;
        set.slots = best.slots;
        set.decorations = best.count;
        return set;
    }

    // The least total shortfall over the targets that any allowed tuple keeps with its best
    // placement (-1 when no tuple is allowed), and every tuple that keeps it, in the finder's
    // order, with the cheapest placement that does. The conditions of the options hold throughout
    // (no negative skills aside).
    int closest(std::vector<ReferenceSet>& sets)
    {
        sets.clear();
        int least = INT_MAX;
        std::vector<std::pair<const Tuple*, int>> shortOf;
        for (const Tuple& tuple : tuples()) {
            if (!tuple.qualifies)
                continue;
            const Need missing = missingOf(tuple);
            const int slack = leastShortfall(tuple.pools, tuple.multiplier, 0, missing, tuple.slotBudget);
            shortOf.emplace_back(&tuple, slack);
            least = std::min(least, slack);
        }
        if (shortOf.empty())
            return -1;
        for (const auto& [tuple, slack] : shortOf) {
            if (slack != least)
                continue;
            const Cost cost = cheapest(tuple->pools, tuple->multiplier, 0, missingOf(*tuple), least);
            sets.push_back(ReferenceSet { tuple->defence, tuple->rows, cost.slots, cost.count });
        }
        std::sort(sets.begin(), sets.end(), [](const ReferenceSet& x, const ReferenceSet& y) {
            return x.defence != y.defence ? x.defence > y.defence : x.rows < y.rows;
        });
        return least;
    }

    // The most points `system` reaches in a set that meets every target, over every tuple and
    // every placement of every decoration that touches a target or the system (at most 99);
    // nullopt when no set meets the targets. The conditions hold as for closest().
    std::optional<int> mostPoints(int system)
    {
        finder::SearchOptions widened = options_;
        widened.targets.push_back(finder::Target { system, 0 });
        ReferenceFinder wide(widened, working_, tuples_);
        std::optional<int> best;
        const size_t extra = options_.targets.size();
        for (const Tuple& tuple : tuples()) {
            if (!tuple.qualifies)
                continue;
            Need missing = wide.missingOf(tuple);
            missing[extra] = 0;
            const std::optional<int> added
                = wide.mostAdded(tuple.pools, tuple.multiplier, 0, missing, extra, tuple.slotBudget);
            if (added)
                best = std::max(best.value_or(INT_MIN), tuple.totals[static_cast<size_t>(system)] + *added);
        }
        if (best)
            best = std::min(*best, finder::MaxTargetPoints);
        return best;
    }

private:
    using Need = std::array<int, finder::MaxTargets + 1>; // room for one system beside the targets

    // An allowed row tuple, evaluated once.
    struct Tuple {
        std::array<int, PartCount> rows {};
        std::int64_t defence = 0;
        std::array<int, PartCount + 1> pools {};
        int multiplier = 1;
        std::array<int, SkillSystemCount> totals {};
        bool qualifies = true; // the least defence and resistances hold
        int slotBudget = 0; // the slots a placement may take and still leave the free ones asked
    };

    ReferenceFinder(const finder::SearchOptions& options, GameCatalogue& working,
        std::shared_ptr<std::vector<Tuple>> tuples)
        : options_(options)
        , working_(working)
        , tuples_(std::move(tuples))
    {
        collectFillings();
    }

    const std::vector<Tuple>& tuples()
    {
        if (tuples_)
            return *tuples_;
        tuples_ = std::make_shared<std::vector<Tuple>>();
        const std::array<std::vector<int>, PartCount> rows = allowedRows();
        for (int h : rows[0])
            for (int b : rows[1])
                for (int a : rows[2])
                    for (int w : rows[3])
                        for (int l : rows[4]) {
                            Tuple tuple;
                            tuple.rows = { h, b, a, w, l };
                            BuildState build;
                            for (size_t p = 0; p < PartCount; ++p) {
                                build.parts[p].pieceIndex = tuple.rows[p];
                                build.parts[p].level = options_.level - 1;
                                const ArmorPiece& piece
                                    = working_.working[p].records[static_cast<size_t>(tuple.rows[p])];
                                tuple.defence += piece.defence[static_cast<size_t>(options_.level - 1)];
                                const bool counts = !piece.isBodyRepeat()
                                    || p == static_cast<size_t>(partSlot(BodyPart::Body));
                                tuple.pools[p] = counts
                                    ? std::clamp(
                                        piece.slotCount[static_cast<size_t>(options_.level - 1)], 0, 3)
                                    : 0;
                            }
                            tuple.pools[PartCount] = options_.weaponSlots;
                            tuple.qualifies = tuple.defence >= options_.minDefence;
                            for (size_t k = 0; k < ResistanceCount; ++k) {
                                int sum = 0;
                                for (size_t p = 0; p < PartCount; ++p)
                                    sum += working_.working[p]
                                               .records[static_cast<size_t>(tuple.rows[p])]
                                               .resistance[k];
                                if (options_.minResistance[k] && sum < *options_.minResistance[k])
                                    tuple.qualifies = false;
                            }
                            for (int pool : tuple.pools)
                                tuple.slotBudget += pool;
                            tuple.slotBudget -= options_.minFreeSlots;
                            tuple.qualifies = tuple.qualifies && tuple.slotBudget >= 0;
                            evaluateBuild(build, working_);
                            tuple.totals = build.points(PointRow::Total);
                            tuple.multiplier = build.bodyMultiplier();
                            tuples_->push_back(tuple);
                        }
        return *tuples_;
    }

    Need missingOf(const Tuple& tuple) const
    {
        Need missing {};
        for (size_t t = 0; t < options_.targets.size(); ++t)
            missing[t]
                = options_.targets[t].points - tuple.totals[static_cast<size_t>(options_.targets[t].system)];
        return missing;
    }

    // The least shortfall over the targets that a placement from pool `at` on leaves.
    // At most `budget` slots taken; INT_MAX when nothing fits.
    int leastShortfall(const std::array<int, PartCount + 1>& pools, int multiplier, size_t at,
        const Need& missing, int budget)
    {
        if (at > PartCount)
            return shortfall(missing);
        std::string key(reinterpret_cast<const char*>(pools.data()), sizeof pools);
        key.append(reinterpret_cast<const char*>(missing.data()), sizeof missing);
        key.append(reinterpret_cast<const char*>(&budget), sizeof budget);
        key += static_cast<char>(multiplier * 8 + static_cast<int>(at));
        if (const auto known = least_memo_.find(key); known != least_memo_.end())
            return known->second;
        int least = INT_MAX;
        const int times = at == 1 ? multiplier : 1;
        for (const Filling& filling : fillings_[static_cast<size_t>(pools[at])]) {
            if (filling.cost.slots > budget)
                continue;
            Need rest = missing;
            for (size_t t = 0; t < options_.targets.size(); ++t)
                rest[t] -= times * filling.points[t];
            least = std::min(
                least, leastShortfall(pools, multiplier, at + 1, rest, budget - filling.cost.slots));
        }
        least_memo_.emplace(key, least);
        return least;
    }

    // The most a placement from pool `at` on adds to target `extra` while every other target is
    // met; nullopt when none meets them. Every filling is tried (not only the cheapest per points).
    std::optional<int> mostAdded(const std::array<int, PartCount + 1>& pools, int multiplier, size_t at,
        Need missing, size_t extra, int budget)
    {
        if (at > PartCount) {
            for (size_t t = 0; t < options_.targets.size(); ++t)
                if (t != extra && missing[t] > 0)
                    return std::nullopt;
            return 0;
        }
        // Plainly out of reach, or plainly met whatever comes: states that differ only there
        // answer alike.
        int room = 0;
        for (size_t p = at; p <= PartCount; ++p)
            room += pools[p];
        budget = std::min(budget, room);
        for (size_t t = 0; t < options_.targets.size(); ++t) {
            if (t == extra)
                continue;
            int most = 0;
            int least = 0;
            for (size_t p = at; p <= PartCount; ++p) {
                most += (p == 1 ? multiplier : 1) * most_[static_cast<size_t>(pools[p])][t];
                least += (p == 1 ? multiplier : 1) * least_[static_cast<size_t>(pools[p])][t];
            }
            if (missing[t] > most)
                return std::nullopt;
            missing[t] = std::max(missing[t], least);
        }
        std::string key(reinterpret_cast<const char*>(pools.data()), sizeof pools);
        key.append(reinterpret_cast<const char*>(missing.data()), sizeof missing);
        key.append(reinterpret_cast<const char*>(&budget), sizeof budget);
        key += static_cast<char>(multiplier * 8 + static_cast<int>(at));
        if (const auto known = most_memo_.find(key); known != most_memo_.end())
            return known->second;
        std::optional<int> best;
        const int times = at == 1 ? multiplier : 1;
        for (const Filling& filling : fillings_[static_cast<size_t>(pools[at])]) {
            if (filling.cost.slots > budget)
                continue;
            Need rest = missing;
            for (size_t t = 0; t < options_.targets.size(); ++t)
                rest[t] -= times * filling.points[t];
            rest[extra] = 0; // what the extra system gets is summed on the way back
            if (const std::optional<int> after
                = mostAdded(pools, multiplier, at + 1, rest, extra, budget - filling.cost.slots))
                best = std::max(best.value_or(INT_MIN), times * filling.points[extra] + *after);
        }
        most_memo_.emplace(key, best);
        return best;
    }
    static constexpr int Impossible = INT_MAX;

    struct Cost {
        int slots = Impossible;
        int count = 0;
        bool operator<(const Cost& other) const
        {
            return std::tie(slots, count) < std::tie(other.slots, other.count);
        }
    };
    struct Filling {
        Need points {};
        Cost cost;
    };

    // Every filling of a pool of each size with decorations that touch a target, one per distinct
    // point vector (the cheapest).
    void collectFillings()
    {
        std::vector<int> touching;
        const DecorationTable& table = decorationTable();
        for (int row = 1; row < DecorationCount; ++row)
            for (const finder::Target& target : options_.targets)
                if (table[static_cast<size_t>(row)].system1 == target.system
                    || table[static_cast<size_t>(row)].system2 == target.system) {
                    touching.push_back(row);
                    break;
                }
        for (int size = 0; size <= 3; ++size) {
            std::map<Need, Cost> cheapestFor;
            std::vector<int> chosen;
            addFillings(touching, 0, size, chosen, cheapestFor);
            // A filling that another one matches everywhere at no higher cost never makes a
            // placement possible or cheaper: swapping it for the other keeps every total as high.
            for (const auto& [points, cost] : cheapestFor) {
                bool beaten = false;
                for (const auto& [other, otherCost] : cheapestFor)
                    beaten = beaten || (other != points && !(cost < otherCost) && covers(other, points));
                if (!beaten)
                    fillings_[static_cast<size_t>(size)].push_back(Filling { points, cost });
            }
            for (const Filling& filling : fillings_[static_cast<size_t>(size)])
                for (size_t t = 0; t < options_.targets.size(); ++t) {
                    most_[static_cast<size_t>(size)][t]
                        = std::max(most_[static_cast<size_t>(size)][t], filling.points[t]);
                    least_[static_cast<size_t>(size)][t]
                        = std::min(least_[static_cast<size_t>(size)][t], filling.points[t]);
                }
        }
    }

    bool covers(const Need& a, const Need& b) const
    {
        for (size_t t = 0; t < options_.targets.size(); ++t)
            if (a[t] < b[t])
                return false;
        return true;
    }

    void addFillings(const std::vector<int>& touching, size_t from, int room, std::vector<int>& chosen,
        std::map<Need, Cost>& cheapestFor)
    {
        Filling filling;
        filling.cost = Cost { 0, static_cast<int>(chosen.size()) };
        const DecorationTable& table = decorationTable();
        for (int row : chosen) {
            const Decoration& decoration = table[static_cast<size_t>(row)];
            filling.cost.slots += decoration.slotSize;
            for (size_t t = 0; t < options_.targets.size(); ++t) {
                if (decoration.system1 == options_.targets[t].system)
                    filling.points[t] += decoration.points1;
                if (decoration.system2 == options_.targets[t].system)
                    filling.points[t] += decoration.points2;
            }
        }
        auto [at, added] = cheapestFor.try_emplace(filling.points, filling.cost);
        if (!added && filling.cost < at->second)
            at->second = filling.cost;
        for (size_t i = from; i < touching.size(); ++i) {
            const int size = table[static_cast<size_t>(touching[i])].slotSize;
            if (size > room)
                continue;
            chosen.push_back(touching[i]);
            addFillings(touching, i, room - size, chosen, cheapestFor);
            chosen.pop_back();
        }
    }

    int shortfall(const Need& missing) const
    {
        int total = 0;
        for (size_t t = 0; t < options_.targets.size(); ++t)
            total += std::max(missing[t], 0);
        return total;
    }

    // The cheapest placement that leaves at most `slack` missing over the targets.
    Cost cheapest(const std::array<int, PartCount + 1>& pools, int multiplier, size_t at, const Need& missing,
        int slack = 0)
    {
        if (shortfall(missing) <= slack)
            return Cost { 0, 0 };
        if (at > PartCount)
            return Cost {};
        int beyond = 0;
        for (size_t t = 0; t < options_.targets.size(); ++t) {
            int reachable = 0;
            for (size_t p = at; p <= PartCount; ++p)
                reachable += (p == 1 ? multiplier : 1) * most_[static_cast<size_t>(pools[p])][t];
            beyond += std::max(missing[t] - reachable, 0);
        }
        if (beyond > slack)
            return Cost {};
        std::string key(reinterpret_cast<const char*>(pools.data()), sizeof pools);
        key.append(reinterpret_cast<const char*>(missing.data()), sizeof missing);
        key.append(reinterpret_cast<const char*>(&slack), sizeof slack);
        key += static_cast<char>(multiplier * 8 + static_cast<int>(at));
        if (const auto known = memo_.find(key); known != memo_.end())
            return known->second;
        Cost best;
        const int times = at == 1 ? multiplier : 1;
        for (const Filling& filling : fillings_[static_cast<size_t>(pools[at])]) {
            Need rest = missing;
            for (size_t t = 0; t < options_.targets.size(); ++t)
                rest[t] -= times * filling.points[t];
            const Cost after = cheapest(pools, multiplier, at + 1, rest, slack);
            if (after.slots == Impossible)
                continue;
            const Cost total { filling.cost.slots + after.slots, filling.cost.count + after.count };
            if (total < best)
                best = total;
        }
        memo_.emplace(key, best);
        return best;
    }

    finder::SearchOptions options_;
    GameCatalogue& working_;
    std::array<std::vector<Filling>, 4> fillings_;
    std::array<Need, 4> most_ {};
    std::array<Need, 4> least_ {}; // the least (at most 0) a filling of each size gives
    std::unordered_map<std::string, Cost> memo_; // by pools, missing points, slack, multiplier and pool
    std::unordered_map<std::string, std::optional<int>> most_memo_;
    std::unordered_map<std::string, int> least_memo_;
    std::shared_ptr<std::vector<Tuple>> tuples_; // shared with the finders made for mostPoints
};

} // namespace varn::testing

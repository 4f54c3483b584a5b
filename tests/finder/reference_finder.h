#pragma once

// A brute-force set finder to check the real one against: every row tuple of the working
// catalogues, its piece points taken from the normal evaluation, and for its decorations an
// exhaustive search over every filling of every slot pool (memoised, pruned only where the answer
// is plain: every target met, a target out of reach of all the pools left, or a filling that
// another one matches everywhere for no more slots and decorations). With no negative skills, each
// set gets a search of its own (SafeSearch) over every system it could end negative in, and the
// placement it picks is evaluated on all 72 systems. Slow, so only for small catalogues, and
// written to share nothing with the finder but the rules.

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "catalogue/decorations.h"
#include "catalogue/filters.h"
#include "catalogue/skill_effects.h"
#include "evaluation/build_evaluation.h"
#include "finder/finder.h"

namespace varn::testing {

// No negative skills: a set qualifies only with a placement that leaves no skill system in an
// activated negative effect. The search below works on one set at a time and decides for itself
// which decorations can matter; it shares nothing with the finder's own bookkeeping.

// The lowest total of `system` from which on no total activates a negative effect, read from the
// effect table; INT_MIN when no total does. The searches treat a higher total as never worse, so
// a table where a harmless band lies below a harmful one is refused.
inline int harmlessFrom(int system)
{
    static const std::array<int, SkillSystemCount> table = [] {
        std::array<int, SkillSystemCount> from {};
        for (int s = 0; s < SkillSystemCount; ++s) {
            constexpr int Deepest = -60; // every total below -25 reads the lowest band
            auto harmful = [&](int total) { return total <= -10 && lookUpEffect(s, total).has_value(); };
            int highestHarmful = INT_MIN;
            for (int total = Deepest; total <= 0; ++total)
                if (harmful(total))
                    highestHarmful = total;
            for (int total = Deepest; total <= highestHarmful; ++total)
                if (!harmful(total))
                    throw std::logic_error("system " + std::to_string(s) + " is harmless at "
                        + std::to_string(total) + " but harmful higher up");
            from[static_cast<size_t>(s)] = highestHarmful == INT_MIN ? INT_MIN : highestHarmful + 1;
        }
        return from;
    }();
    return table[static_cast<size_t>(system)];
}

// Whether `total` points in `system` activate a negative effect, straight from the table.
inline bool activatesNegative(int system, int total)
{
    return total <= -10 && lookUpEffect(system, total).has_value();
}

inline int pointsIn(const Decoration& decoration, int system)
{
    return (decoration.system1 == system ? decoration.points1 : 0)
        + (decoration.system2 == system ? decoration.points2 : 0);
}

// Decorations per pool: head, body, arms, waist, legs, then the weapon; rows ascending.
using ReferencePlacement = std::array<std::vector<int>, PartCount + 1>;

// One set's pieces as the normal evaluation totals them, and the room its slots give.
struct PiecesOfSet {
    std::array<int, SkillSystemCount> totals {};
    std::array<int, PartCount + 1> pools {}; // usable slots; 0 for a marked piece but the body
    int multiplier = 1; // how often the body (and its decorations) counts
    int budget = 0; // the slots a placement may take
    bool decorationsFirst = false; // placements weigh decorations before slots
};

// The exhaustive search over one set's placements with no negative skill left.
//
// Which decorations can matter: a placement that meets every demand keeps meeting it when every
// decoration is taken out that adds to no target, to the system maximised, or to a system some
// placement of the decorations that matter could drag into a negative effect (taking one out only
// lowers systems none of those can harm, and raises the others) -- and it then costs less. So the
// search places only those, closed under that rule per set, and tracks the targets and the
// systems at risk; every other system stays harmless whatever it places.
class SafeSearch {
public:
    static constexpr int Impossible = INT_MAX;
    struct Cost {
        int slots = Impossible;
        int count = 0;
        // Fewer slots first, then fewer decorations; or decorations first.
        static bool before(const Cost& a, const Cost& b, bool decorationsFirst)
        {
            if (a.slots == Impossible || b.slots == Impossible)
                return a.slots != Impossible && b.slots == Impossible;
            return decorationsFirst ? std::tie(a.count, a.slots) < std::tie(b.count, b.slots)
                                    : std::tie(a.slots, a.count) < std::tie(b.slots, b.count);
        }
        bool operator==(const Cost& other) const = default;
    };
    struct Filling {
        std::vector<int> points; // per tracked system
        Cost cost;
        std::vector<int> rows;
    };
    // Fillings worth trying per pool size, for one choice of decorations and tracked systems.
    struct Fillings {
        std::array<std::vector<Filling>, 4> bySize;
        std::array<std::vector<int>, 4> most; // per size and tracked system
        std::array<std::vector<int>, 4> least;
    };
    // Everything sets with the same decorations that matter and the same tracked systems share:
    // the fillings, and the memos (keyed by the pools as well).
    struct Shared {
        std::shared_ptr<const Fillings> fillings;
        std::unordered_map<std::string, Cost> cheapest;
        std::unordered_map<std::string, int> least;
        std::unordered_map<std::string, std::optional<int>> most;
        // Every filling of each size, the finder's preferred first; filled on first use.
        std::array<std::vector<Filling>, 4> every;
        bool everyListed = false;
    };
    using Cache = std::map<std::tuple<std::vector<int>, std::vector<int>, std::vector<int>, size_t>, Shared>;

    // `extra` names a system to maximise (none: -1); it must be no target's.
    SafeSearch(const std::vector<finder::Target>& targets, int extra, const PiecesOfSet& set, Cache& cache)
        : set_(set)
        , targetCount_(targets.size())
    {
        const DecorationTable& table = decorationTable();
        std::vector<bool> useful(DecorationCount, false);
        auto addUsefulFor = [&](int system) {
            for (int row = 1; row < DecorationCount; ++row)
                if (pointsIn(table[static_cast<size_t>(row)], system) > 0)
                    useful[static_cast<size_t>(row)] = true;
        };
        for (const finder::Target& target : targets) {
            systems_.push_back(target.system);
            soft_.push_back(target.points);
            addUsefulFor(target.system);
        }
        if (extra >= 0) {
            extra_ = systems_.size();
            systems_.push_back(extra);
            soft_.push_back(INT_MIN);
            addUsefulFor(extra);
        }
        std::vector<bool> risky(SkillSystemCount, false);
        for (bool grown = true; grown;) {
            grown = false;
            for (int system = 0; system < SkillSystemCount; ++system) {
                const int harmless = harmlessFrom(system);
                if (risky[static_cast<size_t>(system)] || harmless == INT_MIN)
                    continue;
                const std::array<int, 4> least = leastFillings(useful, system);
                int lowest = set.totals[static_cast<size_t>(system)];
                for (size_t p = 0; p <= PartCount; ++p)
                    lowest += (p == 1 ? set.multiplier : 1) * least[static_cast<size_t>(set.pools[p])];
                if (lowest < harmless) {
                    risky[static_cast<size_t>(system)] = true;
                    addUsefulFor(system);
                    grown = true;
                }
            }
        }
        for (int system = 0; system < SkillSystemCount; ++system)
            if (risky[static_cast<size_t>(system)]
                && std::find(systems_.begin(), systems_.end(), system) == systems_.end()) {
                systems_.push_back(system);
                soft_.push_back(INT_MIN);
            }
        for (int system : systems_) {
            const int harmless = harmlessFrom(system);
            hard_.push_back(risky[static_cast<size_t>(system)] ? harmless : INT_MIN);
        }
        std::vector<int> rows;
        for (int row = 1; row < DecorationCount; ++row)
            if (useful[static_cast<size_t>(row)])
                rows.push_back(row);
        rows_ = rows;
        shared_ = &cache[{ rows, systems_, hard_, extra_ }];
        if (!shared_->fillings)
            shared_->fillings = collect(rows, systems_, set.decorationsFirst);
        fillings_ = shared_->fillings;
        for (int system : systems_)
            start_.push_back(set.totals[static_cast<size_t>(system)]);
        mostAfter_[PartCount + 1].assign(systems_.size(), 0);
        leastAfter_[PartCount + 1].assign(systems_.size(), 0);
        for (size_t at = PartCount + 1; at-- > 0;) {
            mostAfter_[at].assign(systems_.size(), 0);
            leastAfter_[at].assign(systems_.size(), 0);
            const int times = at == 1 ? set.multiplier : 1;
            for (size_t i = 0; i < systems_.size(); ++i) {
                mostAfter_[at][i]
                    = mostAfter_[at + 1][i] + times * fillings_->most[static_cast<size_t>(set.pools[at])][i];
                leastAfter_[at][i] = leastAfter_[at + 1][i]
                    + times * fillings_->least[static_cast<size_t>(set.pools[at])][i];
            }
        }
    }

    // The systems tracked beside the targets (and the one maximised), in order.
    std::vector<int> riskySystems() const
    {
        std::vector<int> risky;
        for (size_t i = 0; i < systems_.size(); ++i)
            if (hard_[i] != INT_MIN)
                risky.push_back(systems_[i]);
        return risky;
    }

    // The placement the finder is to show: the cheapest (fewest slots, then fewest decorations, or
    // the other way round), and among those the head's filling with the most slots, then the most
    // decorations (likewise), then the smallest rows; then the body's likewise, and so on to the
    // weapon.
    std::optional<ReferencePlacement> preferred(int slack = 0)
    {
        std::vector<int> at = start_;
        int budget = set_.budget;
        Cost left = cheapest(0, at, budget, slack);
        if (left.slots == Impossible)
            return std::nullopt;
        if (!shared_->everyListed) {
            for (size_t size = 0; size <= 3; ++size) {
                std::vector<int> chosen;
                listFillings(rows_, 0, static_cast<int>(size), chosen, systems_, shared_->every[size]);
                const bool first = set_.decorationsFirst;
                std::sort(shared_->every[size].begin(), shared_->every[size].end(),
                    [first](const Filling& x, const Filling& y) {
                        return first ? std::tie(y.cost.count, y.cost.slots, x.rows)
                                < std::tie(x.cost.count, x.cost.slots, y.rows)
                                     : std::tie(y.cost.slots, y.cost.count, x.rows)
                                < std::tie(x.cost.slots, x.cost.count, y.rows);
                    });
            }
            shared_->everyListed = true;
        }
        ReferencePlacement placement;
        for (size_t pool = 0; pool <= PartCount; ++pool) {
            const int times = pool == 1 ? set_.multiplier : 1;
            bool found = false;
            for (const Filling& filling : shared_->every[static_cast<size_t>(set_.pools[pool])]) {
                if (filling.cost.slots > budget || filling.cost.slots > left.slots)
                    continue;
                std::vector<int> next = at;
                for (size_t i = 0; i < systems_.size(); ++i)
                    next[i] += times * filling.points[i];
                const Cost after = cheapest(pool + 1, next, budget - filling.cost.slots, slack);
                if (after.slots == Impossible
                    || !(Cost { filling.cost.slots + after.slots, filling.cost.count + after.count } == left))
                    continue;
                placement[pool] = filling.rows;
                at = next;
                budget -= filling.cost.slots;
                left = after;
                found = true;
                break;
            }
            if (!found)
                throw std::logic_error("the preferred placement could not be retraced");
        }
        return placement;
    }

    // The cheapest placement that leaves at most `slack` missing over the targets, and the cost.
    std::optional<std::pair<Cost, ReferencePlacement>> place(int slack = 0)
    {
        std::vector<int> at = start_;
        int budget = set_.budget;
        const Cost best = cheapest(0, at, budget, slack);
        if (best.slots == Impossible)
            return std::nullopt;
        ReferencePlacement placement;
        Cost left = best;
        for (size_t pool = 0; pool <= PartCount && left.slots + left.count > 0; ++pool) {
            const int times = pool == 1 ? set_.multiplier : 1;
            bool found = false;
            for (const Filling& filling : fillings_->bySize[static_cast<size_t>(set_.pools[pool])]) {
                if (filling.cost.slots > budget)
                    continue;
                std::vector<int> next = at;
                for (size_t i = 0; i < systems_.size(); ++i)
                    next[i] += times * filling.points[i];
                const Cost after = cheapest(pool + 1, next, budget - filling.cost.slots, slack);
                if (after.slots == Impossible
                    || !(Cost { filling.cost.slots + after.slots, filling.cost.count + after.count } == left))
                    continue;
                placement[pool] = filling.rows;
                at = next;
                budget -= filling.cost.slots;
                left = after;
                found = true;
                break;
            }
            if (!found)
                throw std::logic_error("the cheapest placement could not be retraced");
        }
        return std::pair { best, placement };
    }

    // The least shortfall over the targets that a placement without a negative skill keeps.
    std::optional<int> leastShortfall()
    {
        const int least = shortfallFrom(0, start_, set_.budget);
        return least == Impossible ? std::nullopt : std::optional<int>(least);
    }

    // The most the maximised system reaches with every target met and nothing negative.
    std::optional<int> most()
    {
        const std::optional<int> added = mostFrom(0, start_, set_.budget);
        if (!added)
            return std::nullopt;
        const int total = start_[extra_] + *added;
        const int harmless = harmlessFrom(systems_[extra_]);
        // The maximised system must itself stay harmless; its best total tells whether it can.
        if (harmless != INT_MIN && total < harmless)
            return std::nullopt;
        return total;
    }

private:
    // The least `system` can get from a pool of each size filled with the useful decorations.
    static std::array<int, 4> leastFillings(const std::vector<bool>& useful, int system)
    {
        static const std::array<std::vector<int>, SkillSystemCount> touching = [] {
            std::array<std::vector<int>, SkillSystemCount> rows;
            for (int row = 1; row < DecorationCount; ++row)
                for (int s : { decorationTable()[static_cast<size_t>(row)].system1,
                         decorationTable()[static_cast<size_t>(row)].system2 })
                    if (s >= 0 && s < SkillSystemCount
                        && (rows[static_cast<size_t>(s)].empty()
                            || rows[static_cast<size_t>(s)].back() != row))
                        rows[static_cast<size_t>(s)].push_back(row);
            return rows;
        }();
        const DecorationTable& table = decorationTable();
        std::array<int, 4> least {};
        for (size_t room = 1; room <= 3; ++room) {
            least[room] = least[room - 1];
            for (int row : touching[static_cast<size_t>(system)]) {
                const Decoration& decoration = table[static_cast<size_t>(row)];
                if (useful[static_cast<size_t>(row)] && static_cast<size_t>(decoration.slotSize) <= room)
                    least[room] = std::min(least[room],
                        least[room - static_cast<size_t>(decoration.slotSize)]
                            + pointsIn(decoration, system));
            }
        }
        return least;
    }

    static void addFillings(const std::vector<int>& rows, size_t from, int room, std::vector<int>& chosen,
        const std::vector<int>& systems, std::map<std::vector<int>, Filling>& cheapestFor,
        bool decorationsFirst)
    {
        const DecorationTable& table = decorationTable();
        Filling filling;
        filling.points.assign(systems.size(), 0);
        filling.cost = Cost { 0, static_cast<int>(chosen.size()) };
        filling.rows = chosen;
        for (int row : chosen) {
            filling.cost.slots += table[static_cast<size_t>(row)].slotSize;
            for (size_t i = 0; i < systems.size(); ++i)
                filling.points[i] += pointsIn(table[static_cast<size_t>(row)], systems[i]);
        }
        auto [at, added] = cheapestFor.try_emplace(filling.points, filling);
        if (!added && Cost::before(filling.cost, at->second.cost, decorationsFirst))
            at->second = filling;
        for (size_t i = from; i < rows.size(); ++i) {
            const int size = table[static_cast<size_t>(rows[i])].slotSize;
            if (size > room)
                continue;
            chosen.push_back(rows[i]);
            addFillings(rows, i, room - size, chosen, systems, cheapestFor, decorationsFirst);
            chosen.pop_back();
        }
    }

    static void listFillings(const std::vector<int>& rows, size_t from, int room, std::vector<int>& chosen,
        const std::vector<int>& systems, std::vector<Filling>& every)
    {
        const DecorationTable& table = decorationTable();
        Filling filling;
        filling.points.assign(systems.size(), 0);
        filling.cost = Cost { 0, static_cast<int>(chosen.size()) };
        filling.rows = chosen;
        for (int row : chosen) {
            filling.cost.slots += table[static_cast<size_t>(row)].slotSize;
            for (size_t i = 0; i < systems.size(); ++i)
                filling.points[i] += pointsIn(table[static_cast<size_t>(row)], systems[i]);
        }
        every.push_back(filling);
        for (size_t i = from; i < rows.size(); ++i) {
            const int size = table[static_cast<size_t>(rows[i])].slotSize;
            if (size > room)
                continue;
            chosen.push_back(rows[i]);
            listFillings(rows, i, room - size, chosen, systems, every);
            chosen.pop_back();
        }
    }

    static std::shared_ptr<const Fillings> collect(
        const std::vector<int>& rows, const std::vector<int>& systems, bool decorationsFirst)
    {
        auto fillings = std::make_shared<Fillings>();
        for (size_t size = 0; size <= 3; ++size) {
            std::map<std::vector<int>, Filling> cheapestFor;
            std::vector<int> chosen;
            addFillings(rows, 0, static_cast<int>(size), chosen, systems, cheapestFor, decorationsFirst);
            // One that another matches everywhere for no more cost never helps: higher totals are
            // never worse for a target nor for a system kept out of its negative effect.
            for (const auto& [points, filling] : cheapestFor) {
                bool beaten = false;
                for (const auto& [other, otherFilling] : cheapestFor) {
                    bool covers = other != points;
                    for (size_t i = 0; i < systems.size() && covers; ++i)
                        covers = other[i] >= points[i];
                    beaten = beaten
                        || (covers && !Cost::before(filling.cost, otherFilling.cost, decorationsFirst));
                }
                if (!beaten)
                    fillings->bySize[size].push_back(filling);
            }
            fillings->most[size].assign(systems.size(), 0);
            fillings->least[size].assign(systems.size(), 0);
            for (const Filling& filling : fillings->bySize[size])
                for (size_t i = 0; i < systems.size(); ++i) {
                    fillings->most[size][i] = std::max(fillings->most[size][i], filling.points[i]);
                    fillings->least[size][i] = std::min(fillings->least[size][i], filling.points[i]);
                }
        }
        return fillings;
    }

    int shortfall(const std::vector<int>& totals) const
    {
        int missing = 0;
        for (size_t t = 0; t < targetCount_; ++t)
            missing += std::max(soft_[t] - totals[t], 0);
        return missing;
    }
    bool harmless(const std::vector<int>& totals, bool withExtra = true) const
    {
        for (size_t i = 0; i < systems_.size(); ++i)
            if (totals[i] < hard_[i] && (withExtra || i != extra_))
                return false;
        return true;
    }

    // Plain bounds over pools `at` on: false when some system kept out of its negative effect can
    // no longer get there; `reach` gets each system's most. Totals that stay high enough whatever
    // comes are clamped, so states that differ only there share a memo entry.
    bool bound(size_t at, std::vector<int>& totals, std::vector<int>& reach, bool withExtra = true) const
    {
        reach = totals;
        for (size_t i = 0; i < systems_.size(); ++i) {
            const int most = mostAfter_[at][i];
            const int least = leastAfter_[at][i];
            reach[i] += most;
            if (reach[i] < hard_[i] && (withExtra || i != extra_))
                return false;
            const int need = std::max(soft_[i], hard_[i]);
            if (need != INT_MIN && i != extra_)
                totals[i] = std::min(totals[i], need - least);
        }
        return true;
    }

    int roomFrom(size_t at) const
    {
        int room = 0;
        for (size_t p = at; p <= PartCount; ++p)
            room += set_.pools[p];
        return room;
    }

    std::string keyOf(size_t at, const std::vector<int>& totals, int budget, int slack) const
    {
        std::string key(reinterpret_cast<const char*>(totals.data()), totals.size() * sizeof(int));
        key.append(reinterpret_cast<const char*>(&budget), sizeof budget);
        key.append(reinterpret_cast<const char*>(&slack), sizeof slack);
        key.append(reinterpret_cast<const char*>(set_.pools.data()), sizeof set_.pools);
        key += static_cast<char>(set_.multiplier * 8 + static_cast<int>(at));
        return key;
    }

    Cost cheapest(size_t at, std::vector<int> totals, int budget, int slack)
    {
        if (shortfall(totals) <= slack && harmless(totals))
            return Cost { 0, 0 };
        if (at > PartCount)
            return Cost {};
        std::vector<int> reach;
        if (!bound(at, totals, reach) || shortfall(reach) > slack)
            return Cost {};
        budget = std::min(budget, roomFrom(at));
        const std::string key = keyOf(at, totals, budget, slack);
        if (const auto known = shared_->cheapest.find(key); known != shared_->cheapest.end())
            return known->second;
        Cost best;
        const int times = at == 1 ? set_.multiplier : 1;
        for (const Filling& filling : fillings_->bySize[static_cast<size_t>(set_.pools[at])]) {
            if (filling.cost.slots > budget)
                continue;
            std::vector<int> next = totals;
            for (size_t i = 0; i < systems_.size(); ++i)
                next[i] += times * filling.points[i];
            const Cost after = cheapest(at + 1, next, budget - filling.cost.slots, slack);
            if (after.slots == Impossible)
                continue;
            const Cost total { filling.cost.slots + after.slots, filling.cost.count + after.count };
            if (Cost::before(total, best, set_.decorationsFirst))
                best = total;
        }
        shared_->cheapest.emplace(key, best);
        return best;
    }

    int shortfallFrom(size_t at, std::vector<int> totals, int budget)
    {
        if (harmless(totals) && shortfall(totals) == 0)
            return 0;
        if (at > PartCount)
            return harmless(totals) ? shortfall(totals) : Impossible;
        std::vector<int> reach;
        if (!bound(at, totals, reach))
            return Impossible;
        // A target that stays short whatever comes lacks what it lacks at its highest such total
        // plus the distance down to it; only a system kept out of a negative effect cares more.
        int below = 0;
        for (size_t t = 0; t < targetCount_; ++t) {
            const int highestShort = soft_[t] - (reach[t] - totals[t]);
            if (hard_[t] == INT_MIN && totals[t] < highestShort) {
                below += highestShort - totals[t];
                totals[t] = highestShort;
            }
        }
        budget = std::min(budget, roomFrom(at));
        const std::string key = keyOf(at, totals, budget, -1);
        if (const auto known = shared_->least.find(key); known != shared_->least.end())
            return known->second == Impossible ? Impossible : known->second + below;
        int least = Impossible;
        const int times = at == 1 ? set_.multiplier : 1;
        for (const Filling& filling : fillings_->bySize[static_cast<size_t>(set_.pools[at])]) {
            if (filling.cost.slots > budget)
                continue;
            std::vector<int> next = totals;
            for (size_t i = 0; i < systems_.size(); ++i)
                next[i] += times * filling.points[i];
            least = std::min(least, shortfallFrom(at + 1, next, budget - filling.cost.slots));
        }
        shared_->least.emplace(key, least);
        return least == Impossible ? Impossible : least + below;
    }

    // The most pools `at` on add to the maximised system with the rest met; what it already has
    // does not change that, so the memo ignores it.
    std::optional<int> mostFrom(size_t at, std::vector<int> totals, int budget)
    {
        if (at > PartCount) {
            if (harmless(totals, false) && shortfall(totals) == 0)
                return 0;
            return std::nullopt;
        }
        std::vector<int> reach;
        if (!bound(at, totals, reach, false) || shortfall(reach) > 0)
            return std::nullopt;
        budget = std::min(budget, roomFrom(at));
        totals[extra_] = 0;
        const std::string key = keyOf(at, totals, budget, -2);
        if (const auto known = shared_->most.find(key); known != shared_->most.end())
            return known->second;
        std::optional<int> best;
        const int times = at == 1 ? set_.multiplier : 1;
        for (const Filling& filling : fillings_->bySize[static_cast<size_t>(set_.pools[at])]) {
            if (filling.cost.slots > budget)
                continue;
            std::vector<int> next = totals;
            for (size_t i = 0; i < systems_.size(); ++i)
                next[i] += times * filling.points[i];
            if (const std::optional<int> after = mostFrom(at + 1, next, budget - filling.cost.slots))
                best = std::max(best.value_or(INT_MIN), times * filling.points[extra_] + *after);
        }
        shared_->most.emplace(key, best);
        return best;
    }

    PiecesOfSet set_;
    size_t targetCount_ = 0; // the first tracked systems are the targets'
    size_t extra_ = SIZE_MAX; // the maximised system's index, if any
    std::vector<int> systems_; // tracked: targets, the maximised one, then those at risk
    std::vector<int> soft_; // per tracked system, the target's points (INT_MIN: none)
    std::vector<int> hard_; // the least harmless total for a system at risk (INT_MIN: none)
    std::vector<int> start_; // the pieces' totals
    std::shared_ptr<const Fillings> fillings_;
    std::vector<int> rows_; // the decorations that matter, ascending
    Shared* shared_ = nullptr; // lives in the cache, which outlives the search
    // What the pools from each one on can add to each tracked system at most and at least.
    std::array<std::vector<int>, PartCount + 2> mostAfter_;
    std::array<std::vector<int>, PartCount + 2> leastAfter_;
};

struct ReferenceSet {
    std::int64_t defence = 0;
    std::array<int, PartCount> rows {};
    int slots = 0; // of the cheapest placement: fewest slots,
    int decorations = 0; // then fewest decorations
    // With no negative skills: that placement, and what its evaluation as the window's found wrong
    // with it (empty when nothing).
    ReferencePlacement placement {};
    std::string fault;
    int freeSlots = 0; // of the usable slots (a marked piece but the body has none), what it leaves
};

// Qualifying sets folded by the classes of their rows (see ReferenceFinder::groups).
struct ReferenceGroup {
    ReferenceSet best; // the first of its sets in the finder's order
    std::uint64_t sets = 0;
    std::array<int, PartCount> pieces {}; // per part, the rows of its class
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
        if (options_.noNegativeSkills) {
            for (const Tuple& tuple : tuples())
                if (tuple.qualifies)
                    if (std::optional<ReferenceSet> set = safelyPlaced(tuple, 0))
                        sets.push_back(*set);
        } else {
            const std::array<std::vector<int>, PartCount> rows = allowedRows();
            for (int h : rows[0])
                for (int b : rows[1])
                    for (int a : rows[2])
                        for (int w : rows[3])
                            for (int l : rows[4])
                                if (std::optional<ReferenceSet> set = check({ h, b, a, w, l }))
                                    sets.push_back(*set);
        }
        std::sort(sets.begin(), sets.end(), [](const ReferenceSet& x, const ReferenceSet& y) {
            return x.defence != y.defence ? x.defence > y.defence : x.rows < y.rows;
        });
        return sets;
    }

    // Every set that can meet the targets, by the decorations of its cheapest placement (fewest
    // first; the options should show the fewest decorations), then in the finder's order.
    std::vector<ReferenceSet> findByDecorations()
    {
        std::vector<ReferenceSet> sets = find();
        std::stable_sort(sets.begin(), sets.end(),
            [](const ReferenceSet& x, const ReferenceSet& y) { return x.decorations < y.decorations; });
        return sets;
    }

    // Every set that can meet the targets, by the slots its cheapest placement leaves free (most
    // first), then in the finder's order.
    std::vector<ReferenceSet> findByFreeSlots()
    {
        std::vector<ReferenceSet> sets = find();
        std::stable_sort(sets.begin(), sets.end(),
            [](const ReferenceSet& x, const ReferenceSet& y) { return x.freeSlots > y.freeSlots; });
        return sets;
    }

    // The qualifying sets grouped by the classes of their rows, in the order of the groups' best
    // sets. Rows of a part are in one class when they have the same points in `systems` (none for a
    // marked piece but the body), the same usable slots, the same mark on the waist or legs and the
    // same resistances in the elements asked for. Every tuple of a group's classes must qualify or
    // none, the least defence aside; `fault` names a group where that fails.
    std::vector<ReferenceGroup> groups(const std::vector<int>& systems, std::string& fault)
    {
        using Likeness = std::tuple<std::vector<int>, int, bool, std::array<int, ResistanceCount>>;
        const std::array<std::vector<int>, PartCount> rows = allowedRows();
        std::array<std::map<int, int>, PartCount> classOf; // by row
        std::array<std::map<int, int>, PartCount> classSize;
        for (size_t p = 0; p < PartCount; ++p) {
            std::map<Likeness, int> known;
            for (int row : rows[p]) {
                const ArmorPiece& piece = working_.working[p].records[static_cast<size_t>(row)];
                const bool silenced
                    = piece.isBodyRepeat() && p != static_cast<size_t>(partSlot(BodyPart::Body));
                Likeness likeness;
                std::get<0>(likeness).assign(systems.size(), 0);
                if (!silenced) {
                    for (size_t t = 0; t < systems.size(); ++t)
                        std::get<0>(likeness)[t] = piece.skillPoints[static_cast<size_t>(systems[t])];
                    std::get<1>(likeness)
                        = std::clamp(piece.slotCount[static_cast<size_t>(options_.level - 1)], 0, 3);
                }
                std::get<2>(likeness) = silenced && p >= static_cast<size_t>(partSlot(BodyPart::Waist));
                for (size_t k = 0; k < ResistanceCount; ++k)
                    if (options_.minResistance[k])
                        std::get<3>(likeness)[k] = piece.resistance[k];
                const int c = known.try_emplace(likeness, static_cast<int>(known.size())).first->second;
                classOf[p][row] = c;
                ++classSize[p][c];
            }
        }
        auto classesOf = [&](const std::array<int, PartCount>& tuple) {
            std::array<int, PartCount> classes {};
            for (size_t p = 0; p < PartCount; ++p)
                classes[p] = classOf[p].at(tuple[p]);
            return classes;
        };
        finder::SearchOptions anyDefence = options_;
        anyDefence.minDefence = 0;
        const std::vector<ReferenceSet> qualifying = ReferenceFinder(working_, anyDefence).find();
        std::map<std::array<int, PartCount>, std::uint64_t> qualifyingIn;
        for (const ReferenceSet& set : qualifying)
            ++qualifyingIn[classesOf(set.rows)];
        for (const auto& [classes, count] : qualifyingIn) {
            std::uint64_t tuples = 1;
            for (size_t p = 0; p < PartCount; ++p)
                tuples *= static_cast<std::uint64_t>(classSize[p][classes[p]]);
            if (count != tuples)
                fault = std::to_string(count) + " of the " + std::to_string(tuples)
                    + " sets of a group qualify, starting at class " + std::to_string(classes[0]);
        }
        std::map<std::array<int, PartCount>, size_t> groupOf;
        std::vector<ReferenceGroup> groups;
        for (const ReferenceSet& set : qualifying) { // in the finder's order: the best come first
            if (set.defence < options_.minDefence)
                continue;
            const std::array<int, PartCount> classes = classesOf(set.rows);
            const auto [at, added] = groupOf.try_emplace(classes, groups.size());
            if (added) {
                ReferenceGroup group;
                group.best = set;
                for (size_t p = 0; p < PartCount; ++p)
                    group.pieces[p] = classSize[p][classes[p]];
                groups.push_back(group);
            }
            ++groups[at->second].sets;
        }
        return groups;
    }

    // The cheapest placement's cost for the tuple, if some placement meets every target (no
    // negative skills aside: find() takes SafeSearch for that).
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
        int usable = 0;
        for (int pool : pools)
            usable += pool;
        if (usable < options_.minFreeSlots)
            return std::nullopt;
        // Where slots weigh first the cheapest placement leaves the most slots free; else the
        // placement keeps to the free slots asked for itself.
        const Cost best = cheapest(pools, multiplier, 0, missing, 0,
            decorationsFirst() && options_.minFreeSlots > 0 ? usable - options_.minFreeSlots : INT_MAX);
        if (best.slots == Impossible || usable - best.slots < options_.minFreeSlots
            || best.count > options_.mostDecorations)
            return std::nullopt;
        set.slots = best.slots;
        set.decorations = best.count;
        set.freeSlots = usable - best.slots;
        return set;
    }

    // With no negative skills: the placement the finder is to show for the tuple `rows` (which
    // must qualify), leaving at most `slack` missing over the targets.
    std::optional<ReferencePlacement> preferredPlacement(
        const std::array<int, PartCount>& rows, int slack = 0)
    {
        for (const Tuple& tuple : tuples())
            if (tuple.rows == rows)
                return SafeSearch(options_.targets, -1, piecesOf(tuple), cache_).preferred(slack);
        return std::nullopt;
    }

    // The least total shortfall over the targets that any allowed tuple keeps with its best
    // placement (-1 when no tuple is allowed), and every tuple that keeps it, in the finder's
    // order, with the cheapest placement that does. The conditions of the options hold throughout,
    // no negative skills included: a target may fall short, no system may turn negative.
    int closest(std::vector<ReferenceSet>& sets)
    {
        sets.clear();
        if (options_.noNegativeSkills)
            return safelyClosest(sets);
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
            sets.push_back(ReferenceSet { tuple->defence, tuple->rows, cost.slots, cost.count, {}, {} });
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
        if (options_.noNegativeSkills) {
            std::optional<int> best;
            for (const Tuple& tuple : tuples())
                if (tuple.qualifies)
                    if (const std::optional<int> most
                        = SafeSearch(options_.targets, system, piecesOf(tuple), cache_).most())
                        best = std::max(best.value_or(INT_MIN), std::min(*most, finder::MaxTargetPoints));
            return best;
        }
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

    PiecesOfSet piecesOf(const Tuple& tuple) const
    {
        PiecesOfSet pieces;
        pieces.totals = tuple.totals;
        pieces.pools = tuple.pools;
        pieces.multiplier = tuple.multiplier;
        pieces.budget = tuple.slotBudget;
        pieces.decorationsFirst = decorationsFirst();
        return pieces;
    }

    // The tuple's cheapest placement without a negative skill that leaves at most `slack` missing
    // over the targets, checked by evaluating the set as the window does.
    std::optional<ReferenceSet> safelyPlaced(const Tuple& tuple, int slack)
    {
        SafeSearch search(options_.targets, -1, piecesOf(tuple), cache_);
        const auto placed = search.place(slack);
        if (!placed || placed->first.count > options_.mostDecorations)
            return std::nullopt;
        ReferenceSet set { tuple.defence, tuple.rows, placed->first.slots, placed->first.count,
            placed->second, {} };
        set.fault = faultOf(tuple, set.placement, slack);
        for (int pool : tuple.pools)
            set.freeSlots += pool;
        set.freeSlots -= set.slots;
        return set;
    }

    int safelyClosest(std::vector<ReferenceSet>& sets)
    {
        int least = INT_MAX;
        std::vector<std::pair<const Tuple*, int>> shortOf;
        for (const Tuple& tuple : tuples()) {
            if (!tuple.qualifies)
                continue;
            if (const std::optional<int> slack
                = SafeSearch(options_.targets, -1, piecesOf(tuple), cache_).leastShortfall()) {
                shortOf.emplace_back(&tuple, *slack);
                least = std::min(least, *slack);
            }
        }
        if (shortOf.empty())
            return -1;
        for (const auto& [tuple, slack] : shortOf)
            if (slack == least)
                sets.push_back(*safelyPlaced(*tuple, least));
        std::sort(sets.begin(), sets.end(), [](const ReferenceSet& x, const ReferenceSet& y) {
            return x.defence != y.defence ? x.defence > y.defence : x.rows < y.rows;
        });
        return least;
    }

    // What the normal evaluation of the tuple with `placement` shows wrong: a system in an
    // activated negative effect, more than `slack` missing over the targets, or a placement that
    // does not fit the slots.
    std::string faultOf(const Tuple& tuple, const ReferencePlacement& placement, int slack) const
    {
        BuildState build;
        std::string fault;
        for (size_t pool = 0; pool <= PartCount; ++pool) {
            int slots = 0;
            for (int row : placement[pool])
                slots += decorationTable()[static_cast<size_t>(row)].slotSize;
            if (slots > tuple.pools[pool])
                fault += " pool " + std::to_string(pool) + " overfull;";
            std::array<int, SlotsPerPiece>& choice
                = pool < PartCount ? build.parts[pool].slotChoice : build.weaponSlotChoice;
            for (size_t k = 0; k < placement[pool].size() && k < SlotsPerPiece; ++k)
                choice[k] = placement[pool][k];
            if (pool < PartCount) {
                build.parts[pool].pieceIndex = tuple.rows[pool];
                build.parts[pool].level = options_.level - 1;
            }
        }
        evaluateBuild(build, working_);
        const SkillPoints& totals = build.points(PointRow::Total);
        for (int system = 0; system < SkillSystemCount; ++system)
            if (activatesNegative(system, totals[static_cast<size_t>(system)]))
                fault += " system " + std::to_string(system) + " at "
                    + std::to_string(totals[static_cast<size_t>(system)]) + ";";
        int missing = 0;
        for (const finder::Target& target : options_.targets)
            missing += std::max(target.points - totals[static_cast<size_t>(target.system)], 0);
        if (missing > slack)
            fault += " " + std::to_string(missing) + " missing;";
        return fault;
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
    };
    // Fewer slots first, then fewer decorations; or decorations first, as the options show them.
    bool before(const Cost& a, const Cost& b) const
    {
        if (a.slots == Impossible || b.slots == Impossible)
            return a.slots != Impossible && b.slots == Impossible;
        return decorationsFirst() ? std::tie(a.count, a.slots) < std::tie(b.count, b.slots)
                                  : std::tie(a.slots, a.count) < std::tie(b.slots, b.count);
    }
    bool decorationsFirst() const
    {
        return options_.placementShown == finder::SearchOptions::Shown::FewestDecorations;
    }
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
                    beaten = beaten || (other != points && !before(cost, otherCost) && covers(other, points));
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
        if (!added && before(filling.cost, at->second))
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

    // The cheapest placement that leaves at most `slack` missing over the targets, taking at most
    // `budget` slots.
    Cost cheapest(const std::array<int, PartCount + 1>& pools, int multiplier, size_t at, const Need& missing,
        int slack = 0, int budget = INT_MAX)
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
        key.append(reinterpret_cast<const char*>(&budget), sizeof budget);
        key += static_cast<char>(multiplier * 8 + static_cast<int>(at));
        if (const auto known = memo_.find(key); known != memo_.end())
            return known->second;
        Cost best;
        const int times = at == 1 ? multiplier : 1;
        for (const Filling& filling : fillings_[static_cast<size_t>(pools[at])]) {
            if (filling.cost.slots > budget)
                continue;
            Need rest = missing;
            for (size_t t = 0; t < options_.targets.size(); ++t)
                rest[t] -= times * filling.points[t];
            const Cost after = cheapest(pools, multiplier, at + 1, rest, slack,
                budget == INT_MAX ? budget : budget - filling.cost.slots);
            if (after.slots == Impossible)
                continue;
            const Cost total { filling.cost.slots + after.slots, filling.cost.count + after.count };
            if (before(total, best))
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
    SafeSearch::Cache cache_; // fillings by the decorations that matter and the systems tracked
};

} // namespace varn::testing

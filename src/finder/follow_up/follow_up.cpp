// What a player asks after a search: how close the sets come when none meets every target, and
// which other skills a qualifying set can still carry. Both are searches of the finder's own kind
// (the same predicate, so every condition holds), asked with a total shortfall allowed or with one
// more target.

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <tuple>
#include <utility>

#include "catalogue/decorations.h"
#include "finder/count/defence_count.h"
#include "finder/count/set_count.h"
#include "finder/finder.h"
#include "finder/follow_up/follow_up.h"
#include "finder/space/harmless_guards.h"
#include "finder/space/search_space.h"

#include "finder/support/build_bridge.h"
#include "finder/support/threads.h"
#include "finder/support/tuning.h"

namespace varn::finder::VARN_FINDER_BUILD {
namespace {

bool raised(const SearchControl& control)
{
    return control.stop && control.stop->load(std::memory_order_relaxed);
}

} // namespace

// Whether some set qualifies with at most `slack` missing over the targets; false once stopped. Asked
// of the narrowest build with room for the systems it tracks.
bool anySetWithin(
    const GameCatalogue& catalogue, const SearchOptions& options, int slack, const SearchControl& control)
{
    if (noSetEvenWithNegativeSkills(catalogue, options, slack, control))
        return false;
#ifdef VARN_FINDER_WIDER
    if (detail::trackedSystems(catalogue, options, slack) > detail::MaxTracked)
        return VARN_FINDER_WIDER::anySetWithin(catalogue, options, slack, control);
#endif
    const std::shared_ptr<detail::SearchSpace> space = detail::buildSearchSpace(catalogue, options, slack);
    const SearchControl quiet { control.stop, {}, control.threads };
    const detail::CountResult counted = detail::countSets(*space, quiet, true);
    return counted.count > 0 && counted.bestDefence >= space->minDefence && !counted.stopped;
}

namespace detail {

// The most points of `system` any allowed set can hold: per part the best allowed row with its
// slots filled with the system's best decorations (the body as often as marked pieces can repeat
// it), and the weapon's slots likewise. Cheap, and often met, so it settles many systems at once.
int pointsCeiling(const GameCatalogue& catalogue, const SearchOptions& options, int system)
{
    return pointsCeiling(catalogue, options, std::vector<int> { system });
}

// The same for the sum of several systems' points: each piece and decoration counts what it
// gives them together.
int pointsCeiling(
    const GameCatalogue& catalogue, const SearchOptions& options, const std::vector<int>& systems)
{
    auto pointsIn = [&](int system, int points) {
        return std::count(systems.begin(), systems.end(), system) > 0 ? points : 0;
    };
    // The most a pool of n slots can give the systems.
    std::array<int, 4> fill {};
    const DecorationTable& table = decorationTable();
    for (int n = 1; n <= 3; ++n) {
        fill[static_cast<size_t>(n)] = fill[static_cast<size_t>(n - 1)];
        for (int row = 1; row < DecorationCount; ++row) {
            const Decoration& decoration = table[static_cast<size_t>(row)];
            const int points = pointsIn(decoration.system1, decoration.points1)
                + pointsIn(decoration.system2, decoration.points2);
            if (points > 0 && decoration.slotSize >= 1 && decoration.slotSize <= n)
                fill[static_cast<size_t>(n)] = std::max(fill[static_cast<size_t>(n)],
                    points + fill[static_cast<size_t>(n - decoration.slotSize)]);
        }
    }
    const size_t level = static_cast<size_t>(options.level - 1);
    std::int64_t ceiling = fill[static_cast<size_t>(std::clamp(options.weaponSlots, 0, 3))];
    for (BodyPart part : AllParts) {
        const size_t p = static_cast<size_t>(partSlot(part));
        const PartCatalogue& master = catalogue.master[p];
        std::int64_t best = INT64_MIN;
        detail::forEachAllowedRow(master, part, options, [&](int, const ArmorPiece& piece) {
            if (piece.isBodyRepeat() && part != BodyPart::Body) {
                best = std::max<std::int64_t>(best, 0);
                return;
            }
            const int pool = std::clamp(piece.slotCount[level], 0, 3);
            std::int64_t value = fill[static_cast<size_t>(pool)];
            for (int system : systems)
                value += piece.skillPoints[static_cast<size_t>(system)];
            if (part == BodyPart::Body)
                value = std::max(value, detail::MostBodyMultiplier * value);
            best = std::max(best, value);
        });
        if (best == INT64_MIN)
            return INT_MIN; // a part without any allowed row: no set at all
        ceiling += best;
    }
    return static_cast<int>(std::clamp<std::int64_t>(ceiling, INT_MIN + 1, INT_MAX));
}

void requireSearchable(const SearchOptions& options)
{
    if (const std::string reason = checkOptions(options); !reason.empty())
        throw std::invalid_argument(reason);
}

} // namespace detail

using detail::pointsCeiling;
using detail::requireSearchable;

SearchOptions onlySet(const SearchOptions& options, const FoundSet& set)
{
    SearchOptions fixed = options;
    for (size_t p = 0; p < PartCount; ++p) {
        fixed.allowedRows[p].assign(static_cast<size_t>(set.rows[p]) + 1, false);
        fixed.allowedRows[p].back() = true;
    }
    return fixed;
}

namespace {

// The skill systems that are not targets.
std::vector<int> systemsBesides(const SearchOptions& options)
{
    std::vector<int> systems;
    for (int system = 0; system < SkillSystemCount; ++system) {
        const bool isTarget = std::any_of(options.targets.begin(), options.targets.end(),
            [&](const Target& target) { return target.system == system; });
        if (!isTarget)
            systems.push_back(system);
    }
    return systems;
}

// Up to three decorations that fit a pool of `slots` slots, and what they give every system.
struct Filling {
    int slots = 0;
    int points = 0; // in the system they are for
    std::array<int, 3> rows {};
    int count = 0;
};

// Per system and pool size (1..3), the fillings adding to the system, most points first.
using FillingsBySystem = std::array<std::array<std::vector<Filling>, detail::MaxPool + 1>, SkillSystemCount>;

int pointsOf(const Decoration& decoration, int system)
{
    return (decoration.system1 == system ? decoration.points1 : 0)
        + (decoration.system2 == system ? decoration.points2 : 0);
}

FillingsBySystem fillingsBySystem(const std::vector<int>& systems)
{
    FillingsBySystem fillings;
    const DecorationTable& table = decorationTable();
    for (int system : systems) {
        std::vector<int> adding;
        for (int row = 1; row < DecorationCount; ++row) {
            const Decoration& decoration = table[static_cast<size_t>(row)];
            if (pointsOf(decoration, system) > 0 && decoration.slotSize >= 1
                && decoration.slotSize <= detail::MaxPool)
                adding.push_back(row);
        }
        std::vector<Filling> all;
        auto add = [&](std::initializer_list<int> rows) {
            Filling filling;
            for (int row : rows) {
                const Decoration& decoration = table[static_cast<size_t>(row)];
                filling.slots += decoration.slotSize;
                filling.points += pointsOf(decoration, system);
                filling.rows[static_cast<size_t>(filling.count++)] = row;
            }
            if (filling.slots <= detail::MaxPool)
                all.push_back(filling);
        };
        for (size_t a = 0; a < adding.size(); ++a) {
            add({ adding[a] });
            for (size_t b = a; b < adding.size(); ++b) {
                add({ adding[a], adding[b] });
                for (size_t c = b; c < adding.size(); ++c)
                    add({ adding[a], adding[b], adding[c] });
            }
        }
        std::stable_sort(all.begin(), all.end(), [](const Filling& x, const Filling& y) {
            return x.points != y.points ? x.points > y.points : x.slots < y.slots;
        });
        for (int size = 1; size <= detail::MaxPool; ++size)
            for (const Filling& filling : all)
                if (filling.slots <= size)
                    fillings[static_cast<size_t>(system)][static_cast<size_t>(size)].push_back(filling);
    }
    return fillings;
}

// What a found set reaches in a system: its points with the placement shown, and what its free
// slots add when filled for the system, pool by pool, where the set still qualifies with them:
// every target met, no system brought into a negative effect when none may be, the free slots asked
// for still free (the placement shown uses the fewest slots, so it often leaves some).
class SetReach {
public:
    SetReach(const GameCatalogue& catalogue, const SearchOptions& options, const std::vector<int>& systems)
        : options_(options)
        , describer_(catalogue, options)
        , fillings_(fillingsBySystem(systems))
    {
        least_.fill(INT_MIN);
        for (const Target& target : options.targets)
            least_[static_cast<size_t>(target.system)] = target.points;
        if (options.noNegativeSkills)
            for (int system = 0; system < SkillSystemCount; ++system)
                if (const std::optional<int> harmless = detail::lowestHarmlessTotal(system))
                    least_[static_cast<size_t>(system)]
                        = std::max(least_[static_cast<size_t>(system)], *harmless);
        // Working rows by part, for the marks of the pieces.
        for (size_t p = 0; p < PartCount; ++p) {
            const PartCatalogue& master = catalogue.master[p];
            for (int m = 0; m < master.count; ++m)
                if (keptByFilters(
                        master.records[static_cast<size_t>(m)], options.gender, options.fightingClass))
                    pieceOfRow_[p].push_back(&master.records[static_cast<size_t>(m)]);
        }
    }

    // Takes `set` for the questions below.
    void look(const FoundSet& set)
    {
        const SetDescription description = describer_.describe(set);
        totals_ = description.skillTotals;
        auto marked = [&](BodyPart part) {
            const size_t p = static_cast<size_t>(partSlot(part));
            return part != BodyPart::Body
                && pieceOfRow_[p].at(static_cast<size_t>(set.rows[p]))->isBodyRepeat();
        };
        freeSlots_ = 0;
        for (BodyPart part : AllParts) {
            const size_t p = static_cast<size_t>(partSlot(part));
            pools_[p] = Pool { marked(part) ? 0 : description.freeSlots[p], 1 };
            freeSlots_ += pools_[p].free;
        }
        pools_[static_cast<size_t>(partSlot(BodyPart::Body))].times
            = detail::bodyMultiplier(marked(BodyPart::Waist), marked(BodyPart::Legs));
        pools_[PartCount] = Pool { description.freeSlots[PartCount], 1 };
        freeSlots_ += pools_[PartCount].free;
    }

    // What the set taken reaches in `system` (one of those given).
    int reach(int system) const
    {
        const DecorationTable& table = decorationTable();
        std::array<int, SkillSystemCount> totals = totals_;
        int left = freeSlots_;
        for (const Pool& pool : pools_) {
            if (pool.free <= 0 || pool.free > detail::MaxPool)
                continue;
            for (const Filling& filling :
                fillings_[static_cast<size_t>(system)][static_cast<size_t>(pool.free)]) {
                if (left - filling.slots < options_.minFreeSlots)
                    continue;
                std::array<int, SkillSystemCount> filled = totals;
                for (int i = 0; i < filling.count; ++i) {
                    const Decoration& decoration
                        = table[static_cast<size_t>(filling.rows[static_cast<size_t>(i)])];
                    for (auto [other, points] : { std::pair { decoration.system1, decoration.points1 },
                             std::pair { decoration.system2, decoration.points2 } })
                        if (other >= 0 && other < SkillSystemCount)
                            filled[static_cast<size_t>(other)] += pool.times * points;
                }
                // Only systems the filling lowers can fall below what they must keep.
                bool qualifies = true;
                for (int i = 0; i < filling.count && qualifies; ++i) {
                    const Decoration& decoration
                        = table[static_cast<size_t>(filling.rows[static_cast<size_t>(i)])];
                    for (int other : { decoration.system1, decoration.system2 })
                        if (other >= 0 && other < SkillSystemCount
                            && filled[static_cast<size_t>(other)] < totals[static_cast<size_t>(other)]
                            && filled[static_cast<size_t>(other)] < least_[static_cast<size_t>(other)])
                            qualifies = false;
                }
                if (!qualifies)
                    continue;
                totals = filled;
                left -= filling.slots;
                break;
            }
        }
        return totals[static_cast<size_t>(system)];
    }

private:
    // A pool's free slots and how often what it holds counts.
    struct Pool {
        int free = 0;
        int times = 1;
    };
    const SearchOptions& options_;
    SetDescriber describer_;
    FillingsBySystem fillings_;
    std::array<int, SkillSystemCount> least_; // what each system must keep
    std::array<std::vector<const ArmorPiece*>, PartCount> pieceOfRow_;
    std::array<int, SkillSystemCount> totals_ {};
    std::array<Pool, PartCount + 1> pools_ {};
    int freeSlots_ = 0;
};

// What the first sets listed reach (SetReach): a floor for every system, and often the answer,
// since the ceiling below is then met.
std::array<int, SkillSystemCount> floorsOfFirstSets(const GameCatalogue& catalogue,
    const SearchOptions& options, const SearchResult& found, const std::vector<int>& systems)
{
    std::array<int, SkillSystemCount> floor;
    floor.fill(INT_MIN);
    SetReach reach(catalogue, options, systems);
    SearchResult::Stream stream = found.stream();
    FoundSet set;
    for (int taken = 0; taken < detail::ExtraFloorSets && stream.next(set); ++taken) {
        reach.look(set);
        for (int system : systems)
            floor[static_cast<size_t>(system)]
                = std::max(floor[static_cast<size_t>(system)], reach.reach(system));
    }
    return floor;
}

// Settles a probe of the extra skills (`points` in `system`, with no negative skills) where it can
// by searches that watch only some of its guards, each far cheaper than the probe: fewer guards
// keep fewer prefixes apart, and most often the narrow build takes them. Watching fewer systems
// only lets more sets through, so where such a search finds no set the probe fails too; where one
// of its first sets keeps every system out of its negative effect with the placement shown, that
// set qualifies with the condition too and the probe meets. Otherwise the guards those sets fall
// into are watched in the next round; `watched` keeps them for the system's next probe, which most
// often falls into the same. The first round, watching none, is the search without the condition.
// `asking` gives how many rounds and how many sets each (SearchControl::extraFewerGuardRounds).
ProbeHint probeWithFewerGuards(const GameCatalogue& catalogue, const SearchOptions& options, int system,
    int points, std::array<bool, SkillSystemCount>& watched, const SearchControl& asking,
    const SearchControl& control)
{
    // Only what a player's search may ask (a target of 1 point or more, eight at most).
    if (points < 1 || options.targets.size() >= MaxTargets)
        return {};
    SearchOptions probe = options;
    probe.targets.push_back(Target { system, points });
    const std::vector<Target> guards = detail::negativeGuards(catalogue, probe, 0);
    std::array<int, SkillSystemCount> least;
    for (int s = 0; s < SkillSystemCount; ++s)
        least[static_cast<size_t>(s)] = detail::lowestHarmlessTotal(s).value_or(INT_MIN);
    for (int round = 0; round < asking.extraFewerGuardRounds; ++round) {
        SearchOptions fewer = probe;
        bool watching = false;
        for (const Target& guard : guards) {
            const size_t g = static_cast<size_t>(guard.system);
            fewer.provenHarmless[g] = fewer.provenHarmless[g] || !watched[g];
            watching = watching || watched[g];
        }
        if (!watching) {
            fewer.noNegativeSkills = false;
            fewer.provenHarmless = {};
        }
        const SearchResult found = findSets(catalogue, fewer, control);
        if (found.stopped())
            return {};
        if (found.count() == 0)
            return { ProbeHint::Kind::Refuted, points };
        SetDescriber describer(catalogue, fewer);
        SearchResult::Stream stream = found.stream();
        FoundSet set;
        int most = INT_MIN;
        std::array<bool, SkillSystemCount> fallen {};
        for (int taken = 0; taken < asking.extraLookedAtSets && stream.next(set); ++taken) {
            const std::array<int, SkillSystemCount> totals = describer.describe(set).skillTotals;
            bool harmless = true;
            for (size_t s = 0; s < SkillSystemCount; ++s)
                if (totals[s] < least[s]) {
                    harmless = false;
                    fallen[s] = true;
                }
            if (harmless)
                most = std::max(most, totals[static_cast<size_t>(system)]);
        }
        if (most != INT_MIN)
            return { ProbeHint::Kind::Met, most };
        // The placement shown keeps every watched guard out, so a set falls into others only.
        bool more = false;
        for (const Target& guard : guards) {
            const size_t g = static_cast<size_t>(guard.system);
            if (fallen[g] && !watched[g])
                watched[g] = more = true;
        }
        if (!more)
            return {};
    }
    return {};
}

// The most points `system` reaches in some qualifying set, searched up from `floor` (what a set is
// known to reach); nothing once stopped. One probe alone is too short to gain from the count's own
// threads, so it counts on one.
// With no negative skills, `plainMost` (the answer without the condition, which no set passes with
// it) is the ceiling, and most often the answer or close below it; nearly every probe there fails,
// and a failing probe counts everything with the guards. So each probe is first asked of searches
// watching fewer guards (probeWithFewerGuards), which most often settle it either way: from the
// ceiling down a few points, then before each probe. A probe that meets ends at its first set. Every
// probe asks at least one point more than the floor, so the guards that no set reaching that needs
// are left out of all of them: fewer guards, far fewer prefixes kept apart.
// Both only for a search of many sets (`many`): a search of one set probes in a few milliseconds,
// less than the searches beside it and the guards proved would take.
std::optional<int> mostPoints(const GameCatalogue& catalogue, const SearchOptions& options, int system,
    int floor, int plainMost, bool many, const SearchControl& control)
{
    int reached = std::clamp(floor, -MaxTargetPoints, MaxTargetPoints);
    int ceiling = std::min({ pointsCeiling(catalogue, options, system), MaxTargetPoints, plainMost });
    if (reached >= ceiling)
        return reached;
    SearchControl single { control.stop, {}, 1 };
    single.memoShare = control.memoShare;
    std::function<ProbeHint(int)> settle;
    std::array<bool, SkillSystemCount> watched {};
    std::optional<int> leftOpen; // not asked twice
    if (options.noNegativeSkills && many) {
        settle = [&](int points) {
            if (leftOpen == points)
                return ProbeHint {};
            const ProbeHint hint
                = probeWithFewerGuards(catalogue, options, system, points, watched, control, single);
            if (hint.kind == ProbeHint::Kind::Open)
                leftOpen = points;
            return hint;
        };
        const int top = ceiling;
        for (int points = ceiling; points > reached && points > top - detail::ExtraWitnessSteps; --points) {
            const ProbeHint hint = settle(points);
            if (hint.kind == ProbeHint::Kind::Refuted) {
                ceiling = points - 1;
                continue;
            }
            if (hint.kind == ProbeHint::Kind::Met)
                reached = std::min(hint.points, ceiling);
            break;
        }
        if (reached >= ceiling)
            return reached;
        if (raised(control))
            return std::nullopt;
    }
    SearchOptions asked = options;
    asked.targets.push_back(Target { system, reached + 1 });
    if (many)
        asked = withHarmlessProven(catalogue, asked, single);
    return mostPointsWithin(catalogue, asked, reached, ceiling, options.noNegativeSkills, settle, single);
}

// Into `extra`, the most each system reaches over the found sets, each asked alone (onlySet, every
// part fixed) on a thread of its own; every system Unknown and `extra.stopped` once stopped.
// Progress tells the systems done of all, as elsewhere: none is known before every set is, so it
// goes from 0 to 1 at the end (these sets are few and each quick).
void mostOverEachSet(const GameCatalogue& catalogue, const SearchOptions& options, const SearchResult& found,
    const SearchControl& control, ExtraSkills& extra)
{
    std::vector<FoundSet> sets;
    SearchResult::Stream stream = found.stream();
    for (FoundSet set; stream.next(set);)
        sets.push_back(set);
    const unsigned threads = detail::threadsFor(control.threads, detail::ExtraSkillThreadsCap);
    SearchControl single { control.stop, {}, 1 };
    single.memoShare = std::max(control.memoShare, 1u) * threads;
    std::vector<ExtraSkills> each(sets.size());
    std::atomic<size_t> next { 0 };
    std::atomic<size_t> done { 0 };
    std::atomic<bool> halted { false };
    auto ask = [&] {
        for (size_t at = next++; at < sets.size() && !halted; at = next++) {
            each[at] = findExtraSkills(catalogue, onlySet(options, sets[at]), single);
            if (each[at].stopped)
                halted = true;
            ++done;
        }
    };
    if (control.progress)
        control.progress(0.0);
    const detail::FanOut plan { threads, true, "for the search", control.beforeThread, control.threadStarted,
        [&] { halted = true; } };
    detail::fanOut(plan, {}, [&](unsigned, const std::function<void()>&) { ask(); });
    if (halted || raised(control) || done < sets.size()) {
        extra.stopped = true;
        return;
    }
    for (const ExtraSkills& one : each)
        for (size_t s = 0; s < SkillSystemCount; ++s)
            extra.most[s] = std::max(extra.most[s], one.most[s]); // Unknown is the least
    if (control.progress)
        control.progress(1.0);
}

} // namespace

ExtraSkills findExtraSkills(
    const GameCatalogue& catalogue, const SearchOptions& options, SearchControl control)
{
    requireSearchable(options);
    // Each probe is asked of the narrowest build with room for it (anySetWithin), so the probes of
    // a search without room for one more system are too.
    ExtraSkills extra;
    extra.most.fill(ExtraSkills::Unknown);

    const SearchControl quiet { control.stop, {}, control.threads };
    // What the condition need not watch holds for every probe, each of which asks one target more,
    // as long as it holds for every decoration such a probe may place.
    const SearchOptions searched = withHarmlessProven(catalogue, options, quiet, true);
    SearchResult found = findSets(catalogue, searched, quiet);
    extra.count = found.count();
    extra.stopped = found.stopped();
    if (extra.count == 0 || extra.stopped)
        return extra;
    // A search of few sets asks each of them alone: a search of one set is over in milliseconds,
    // where the probes of the whole search walk its prefixes, guards and all, system by system. A
    // search of one set goes on below.
    static_assert(ExtraSkills::Unknown == INT_MIN, "the most over the sets takes Unknown as the least");
    if (control.extraWay == SearchControl::ExtraWay::Chosen && extra.count > 1
        && extra.count <= detail::ExtraFewSets) {
        mostOverEachSet(catalogue, searched, found, control, extra);
        return extra;
    }

    // No negative skills only takes sets away, so no system reaches more with it than without; the
    // search without it is the far cheaper one.
    std::array<int, SkillSystemCount> plainMost;
    plainMost.fill(MaxTargetPoints);
    if (options.noNegativeSkills) {
        SearchOptions plain = options;
        plain.noNegativeSkills = false;
        SearchControl alike = quiet;
        alike.memoShare = control.memoShare;
        alike.extraWay = control.extraWay;
        const ExtraSkills without = findExtraSkills(catalogue, plain, alike);
        if (raised(control)) {
            extra.stopped = true;
            return extra;
        }
        if (!without.stopped)
            for (size_t s = 0; s < SkillSystemCount; ++s)
                if (without.most[s] != ExtraSkills::Unknown)
                    plainMost[s] = without.most[s];
    }

    const bool many
        = extra.count > detail::ExtraFewSets || control.extraWay == SearchControl::ExtraWay::ByProbes;
    const std::vector<int> systems = systemsBesides(options);
    const std::array<int, SkillSystemCount> floor = floorsOfFirstSets(catalogue, options, found, systems);
    found = SearchResult(); // its memos go before the probes' come

    // Systems are shared out among threads, each asking its own one at a time: one probe alone is
    // too short to gain from the count's own threads. The probes side by side share the memory one
    // search takes.
    const unsigned threads = detail::threadsFor(control.threads, detail::ExtraSkillThreadsCap);
    SearchControl probing = control;
    probing.memoShare = std::max(control.memoShare, 1u) * threads;
    std::atomic<size_t> next { 0 };
    std::atomic<size_t> done { 0 };
    std::atomic<bool> halted { false };
    auto probe = [&](bool reports) {
        for (;;) {
            const size_t at = next.fetch_add(1);
            if (at >= systems.size() || halted)
                return;
            const int system = systems[at];
            const std::optional<int> reached = mostPoints(catalogue, searched, system,
                floor[static_cast<size_t>(system)], plainMost[static_cast<size_t>(system)], many, probing);
            if (!reached) {
                halted = true;
                return;
            }
            extra.most[static_cast<size_t>(system)] = *reached;
            ++done;
            if (reports && control.progress)
                control.progress(static_cast<double>(done) / static_cast<double>(systems.size()));
        }
    };
    if (control.progress)
        control.progress(0.0);
    const detail::FanOut plan { threads, true, "for the search", control.beforeThread, control.threadStarted,
        [&] { halted = true; } };
    detail::fanOut(plan, {}, [&](unsigned thread, const std::function<void()>&) { probe(thread == 0); });
    // Systems not settled when the search stopped stay Unknown.
    extra.stopped = halted || raised(control);
    if (control.progress && !extra.stopped)
        control.progress(1.0);
    return extra;
}

namespace {

bool sameGuards(const std::vector<Target>& a, const std::vector<Target>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
        [](const Target& x, const Target& y) { return x.system == y.system && x.points == y.points; });
}

// The classes of each part ordered by their points in tracked system `t`, most first: a probe that
// meets ends at its first set, which the count, walking classes in order, then meets sooner. Nothing
// else of the space refers to a class by its place.
void preferPointsIn(detail::SearchSpace& space, size_t t)
{
    for (detail::PartSpace& part : space.parts) {
        std::vector<int> order(part.classes.size());
        for (size_t c = 0; c < order.size(); ++c)
            order[c] = static_cast<int>(c);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return part.classes[static_cast<size_t>(a)].points[t]
                > part.classes[static_cast<size_t>(b)].points[t];
        });
        std::vector<int> placeOf(order.size());
        std::vector<detail::PieceClass> classes;
        for (size_t i = 0; i < order.size(); ++i) {
            placeOf[static_cast<size_t>(order[i])] = static_cast<int>(i);
            classes.push_back(part.classes[static_cast<size_t>(order[i])]);
        }
        part.classes = std::move(classes);
        for (detail::PieceRow& row : part.rows)
            row.pieceClass = placeOf[static_cast<size_t>(row.pieceClass)];
        for (int& pieceClass : part.classOfRow)
            if (pieceClass >= 0)
                pieceClass = placeOf[static_cast<size_t>(pieceClass)];
    }
}

} // namespace

// The probes of one system share one space while they track the same systems (the guards change
// only where a low probe lets the system itself into its negative effect): between probes only
// what the system asks changes. The plain search's answer bounds every probe, so none needs the
// count without the condition that anySetWithin asks first.
std::optional<int> mostPointsWithin(const GameCatalogue& catalogue, const SearchOptions& asked, int reached,
    int ceiling, bool ceilingFirst, const std::function<ProbeHint(int)>& settle, const SearchControl& control)
{
    // The least probe tracks the most guards.
#ifdef VARN_FINDER_WIDER
    if (detail::trackedSystems(catalogue, asked) > detail::MaxTracked)
        return VARN_FINDER_WIDER::mostPointsWithin(
            catalogue, asked, reached, ceiling, ceilingFirst, settle, control);
#endif
    const size_t system = asked.targets.size() - 1;
    SearchOptions probe = asked;
    std::shared_ptr<detail::SearchSpace> space;
    std::vector<Target> spaceGuards;
    // Without the ceiling first, one point more than the floor first: for one set, or a system few
    // pieces carry, the floor is often the answer already.
    for (bool first = true; reached < ceiling; first = false) {
        const int trial = !first ? reached + (ceiling - reached + 1) / 2
            : ceilingFirst       ? ceiling
                                 : reached + 1;
        if (const ProbeHint hint = settle ? settle(trial) : ProbeHint {}; hint.kind == ProbeHint::Kind::Met) {
            reached = std::min(hint.points, ceiling);
            continue;
        } else if (hint.kind == ProbeHint::Kind::Refuted) {
            ceiling = trial - 1;
            continue;
        }
        probe.targets[system].points = trial;
        std::vector<Target> guards;
        if (probe.noNegativeSkills)
            guards = detail::negativeGuards(catalogue, probe, 0);
        if (space && sameGuards(guards, spaceGuards)) {
            detail::retargetSearchSpace(*space, system, trial);
        } else {
            space = detail::buildSearchSpace(catalogue, probe);
            preferPointsIn(*space, system);
            spaceGuards = std::move(guards);
        }
        const detail::CountResult counted = detail::countSets(*space, control, true);
        if (counted.count > 0 && counted.bestDefence >= space->minDefence && !counted.stopped)
            reached = trial;
        else if (raised(control))
            return std::nullopt;
        else
            ceiling = trial - 1;
    }
    return reached;
}

} // namespace varn::finder::VARN_FINDER_BUILD

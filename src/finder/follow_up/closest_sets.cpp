// The closest sets, when no set meets every target: the least total shortfall B, then every row
// tuple that keeps it, counted and listed as a search with B missing allowed.
//
// 0. With no negative skills, when the search without the condition has no set either: the least
//    shortfall B0 without it, with its sets (steps 2 to 4 in the narrow build). No set comes closer
//    with the condition, and a set that keeps a shortfall with it keeps it without, so the sets
//    with it that keep B0 are among the rows of those sets: a search with the condition over those
//    rows alone, quick where they are few, answers at B0, or proves B0 out of reach and the same
//    is asked at B0 + 1 (findClosestSets). Where those sets grow many, the rest starts from the
//    shortfall reached (closestSetsFrom, in the build with room for the guards).
// 1. findSets: the search itself; when it has sets, they are the answer (B = 0).
// 2. The conditions alone, no target: whether any set is possible at all.
// 3. A lower bound on B (leastShortfallBound): what even the best rows and decorations leave
//    each group of targets lacking together.
// 4. The least B (leastShortfall): probes of anySetWithin, each a search with a shortfall allowed
//    that ends at its first set, going up from the bound with strides that grow (with no
//    negative skills while failing probes are quick), then halving the range left. A probe that
//    fails visits everything its bounds leave; the slot search's bound on what the pools add to
//    the targets together (placement.h, jointlyLeavesTooMuch) is what keeps that short where much
//    shortfall is allowed.
// 5. The count of the search with B allowed (SearchResult::countedIn), which lists the sets; a
//    shortfall one past one out of reach is counted in step 4 rather than probed, so that where
//    it is B its count is this one.
//
// Progress goes through the phases in turn (ClosestProgress), never reaching 1 before the count
// of step 5 has ended.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "finder/finder.h"
#include "finder/follow_up/follow_up.h"
#include "finder/listing/set_listing.h"
#include "finder/space/search_space.h"
#include "finder/support/build_bridge.h"

namespace varn::finder::VARN_FINDER_BUILD {
namespace {

bool raised(const SearchControl& control)
{
    return control.stop && control.stop->load(std::memory_order_relaxed);
}

// The phases' share of the bar: the search itself, then the bounds, the probes and the counts. Within
// the probes the bar shows how much of the range of B is closed.
class ClosestProgress {
public:
    explicit ClosestProgress(const SearchControl& control)
        : report_(control.progress)
    {
    }
    // A control whose progress fills [from, to) of the bar.
    SearchControl within(const SearchControl& control, double from, double to)
    {
        SearchControl scaled = control;
        if (!report_) {
            scaled.progress = {};
            return scaled;
        }
        scaled.progress = [this, from, to](double fraction) {
            show(from + (to - from) * std::clamp(fraction, 0.0, 1.0) * Below);
        };
        return scaled;
    }
    // `fraction` of [from, to), short of its end.
    void at(double from, double to, double fraction)
    {
        if (report_)
            show(from + (to - from) * std::clamp(fraction, 0.0, 1.0) * Below);
    }
    void done()
    {
        if (report_)
            report_(1.0);
    }

private:
    static constexpr double Below = 0.999; // a phase never shows its end: the next follows
    void show(double fraction)
    {
        // Never back: a phase's own count may report less as it learns more.
        std::lock_guard<std::mutex> lock(mutex_);
        if (fraction <= shown_)
            return;
        shown_ = fraction;
        report_(fraction);
    }
    std::function<void(double)> report_;
    std::mutex mutex_;
    double shown_ = -1;
};

inline constexpr double SearchShare = 0.1;
// With no negative skills, the least shortfall without the condition first.
inline constexpr double PlainShare = 0.3;
// The probes going up after which the bar stands halfway to where they end.
inline constexpr int ProbesHalfway = 8;
// A failing probe quicker than this lets the next stride double.
inline constexpr auto QuickProbe = std::chrono::milliseconds(20);

// What a set lacks over some of the targets is at least what they ask together less the most
// points any set holds in them together (pointsCeiling of their systems), since a target's
// shortfall is never below what it asks less what it has; so no set lacks less than the largest
// such difference over every group of targets. One target alone is the ceiling of its system;
// many together catch what no piece gives all of them at once.
int leastShortfallBound(const GameCatalogue& catalogue, const SearchOptions& options)
{
    static_assert(MaxTargets <= 8, "every group of targets is tried");
    const size_t targets = options.targets.size();
    std::int64_t least = 0;
    for (unsigned group = 1; group < (1u << targets); ++group) {
        std::vector<int> systems;
        std::int64_t asked = 0;
        for (size_t t = 0; t < targets; ++t)
            if ((group >> t & 1) != 0) {
                systems.push_back(options.targets[t].system);
                asked += options.targets[t].points;
            }
        least = std::max(least, asked - detail::pointsCeiling(catalogue, options, systems));
    }
    return static_cast<int>(std::clamp<std::int64_t>(least, 0, 1'000'000));
}

// The sets within a shortfall, counted for the answer.
using CountWithin = std::function<SearchResult(int slack)>;

// The least shortfall, known to be `least` or more (1 or more), with its sets counted, when no set
// meets every target but some set is possible: probes going up from there, with strides that grow
// (with no negative skills only while the probes that fail are quick: there a probe with more
// slack than the least is the dear kind, its bounds pruning little), then halving the range left;
// nothing once stopped. A shortfall one past one out of reach is counted rather than probed: where
// it is reached its count is the answer, where not the count cost what a probe would. The bar fills
// [from, to): half of it while B is not yet known, nearing its middle as the probes go on, then the
// share of the range that is closed.
std::optional<ClosestSets> leastShortfall(const GameCatalogue& catalogue, const SearchOptions& options,
    int least, const SearchControl& quiet, ClosestProgress& progress, double from, double to,
    const CountWithin& countWithin)
{
    least = std::max(least, leastShortfallBound(catalogue, options));
    using Clock = std::chrono::steady_clock;
    // Every shortfall up to `failed` is out of reach, `reached` is not.
    int failed = least - 1;
    int step = 1;
    int reached = least;
    int probes = 0;
    const double halfway = (from + to) / 2;
    // Without guards a probe past the least ends soon at its first set, and the dearer it grows
    // the nearer the least it is: the strides keep growing.
    const bool gallops = !options.noNegativeSkills;
    ClosestSets closest;
    bool counted = false; // closest holds the sets of `reached`
    auto reaches = [&](int trial) {
        if (trial != failed + 1)
            return anySetWithin(catalogue, options, trial, quiet);
        closest.sets = countWithin(trial);
        counted = closest.sets.count() > 0 && !closest.sets.stopped() && !raised(quiet);
        if (!counted)
            closest.sets = SearchResult(); // its memos, while the next probes run
        return counted;
    };
    for (;;) {
        progress.at(from, halfway, static_cast<double>(probes) / (probes + ProbesHalfway));
        ++probes;
        const Clock::time_point begun = Clock::now();
        if (reaches(reached))
            break;
        if (raised(quiet))
            return std::nullopt;
        failed = reached;
        step = gallops || Clock::now() - begun < QuickProbe ? step * 2 : 1;
        reached = failed + step;
    }
    const int range = reached - failed;
    while (!counted && reached - failed > 1) {
        progress.at(halfway, to, 1.0 - static_cast<double>(reached - failed) / range);
        const int trial = failed + (reached - failed) / 2;
        if (reaches(trial))
            reached = trial;
        else if (raised(quiet))
            return std::nullopt;
        else
            failed = trial;
    }
    if (!counted) {
        progress.at(halfway, to, 1.0 - 1.0 / range);
        closest.sets = countWithin(reached);
        if (closest.sets.stopped() || raised(quiet))
            return std::nullopt;
    }
    closest.shortfall = reached;
    return closest;
}

// Whether some set is possible at all: the conditions alone, no target.
bool anySetAtAll(const GameCatalogue& catalogue, const SearchOptions& options, const SearchControl& quiet)
{
    SearchOptions anything = options;
    anything.targets.clear();
    return anySetWithin(catalogue, anything, 0, quiet);
}

} // namespace

// 0 for `atLeast` when nothing is known (then whether some set meets every target is not known
// either).
ClosestSets detail::closestSetsFrom(const GameCatalogue& catalogue, const SearchOptions& options,
    SearchControl control, int atLeast, bool onlyThere)
{
    ClosestProgress progress(control);
    ClosestSets closest;
    if (onlyThere) {
        closest.sets = SearchResult::countedIn(
            detail::buildSearchSpace(catalogue, options, atLeast), progress.within(control, 0.0, 1.0));
        if (!closest.sets.stopped() && closest.sets.count() > 0) {
            closest.shortfall = atLeast;
            progress.done();
        }
        return closest;
    }
    if (atLeast == 0) {
        closest.sets = findSets(catalogue, options, progress.within(control, 0, SearchShare));
        if (closest.sets.count() > 0) {
            closest.shortfall = 0;
            progress.done();
            return closest;
        }
        if (closest.sets.stopped())
            return closest;
    }
    const SearchControl quiet { control.stop, {}, control.threads };
    if (!anySetAtAll(catalogue, options, quiet)) {
        if (!raised(control.stop))
            progress.done();
        return closest;
    }
    // The search itself found no set, so nothing lacks less than 1.
    std::optional<ClosestSets> found = leastShortfall(catalogue, options, std::max(atLeast, 1), quiet,
        progress, atLeast == 0 ? SearchShare : 0.0, 1.0, [&](int slack) {
            return SearchResult::countedIn(detail::buildSearchSpace(catalogue, options, slack), quiet);
        });
    if (!found) {
        closest.sets.stopped_ = true;
        return closest;
    }
    progress.done();
    return std::move(*found);
}

namespace {

// closestSetsFrom in the narrowest build with room for the systems the options track with `atLeast`
// missing allowed.
ClosestSets closestSetsIn(const GameCatalogue& catalogue, const SearchOptions& options, SearchControl control,
    int atLeast, bool onlyThere)
{
#ifdef VARN_FINDER_WIDER
    // Targets that may fall short may need guards of their own (negativeGuards).
    if (detail::trackedSystems(catalogue, options, std::max(atLeast, 1)) > detail::MaxTracked) {
        const OtherBuildAnswer answer = VARN_FINDER_WIDER::closestSetsForNarrower(
            catalogue, options, std::move(control), atLeast, onlyThere);
        return ClosestSets { answer.shortfall, BuildBridge::fromOtherBuild(answer) };
    }
#endif
    return detail::closestSetsFrom(catalogue, options, std::move(control), atLeast, onlyThere);
}

// The options with each part's rows cut down to those of the sets `walk` lists.
SearchOptions onlyRowsOf(const SearchOptions& options, detail::ListingWalk& walk)
{
    SearchOptions among = options;
    for (std::vector<bool>& rows : among.allowedRows)
        rows.clear();
    FoundSet set;
    while (walk.next(set))
        for (size_t p = 0; p < PartCount; ++p) {
            std::vector<bool>& rows = among.allowedRows[p];
            const size_t row = static_cast<size_t>(set.rows[p]);
            if (rows.size() <= row)
                rows.resize(row + 1, false);
            rows[row] = true;
        }
    return among;
}

} // namespace

ClosestSets findClosestSets(
    const GameCatalogue& catalogue, const SearchOptions& options, SearchControl control)
{
    detail::requireSearchable(options);
    ClosestProgress progress(control);
    auto stopped = [] {
        ClosestSets none;
        none.sets.stopped_ = true;
        return none;
    };
    // No negative skills only takes sets away, so no set comes closer with it than the closest
    // without it, which the narrow search finds far sooner. That first search keeps the caller's
    // seams: it is the search's first count.
    int atLeast = 0;
    if (noSetEvenWithNegativeSkills(catalogue, options, 0, control)) {
        SearchOptions plain = options;
        plain.noNegativeSkills = false;
        const SearchControl quiet { control.stop, {}, control.threads };
        auto countPlain = [&](int slack) {
            return SearchResult::countedIn(detail::buildSearchSpace(catalogue, plain, slack), quiet);
        };
        std::optional<ClosestSets> least;
        if (anySetAtAll(catalogue, plain, quiet))
            least = leastShortfall(catalogue, plain, 1, quiet, progress, 0, PlainShare, countPlain);
        if (raised(control))
            return stopped();
        if (!least) {
            progress.done(); // no set at all
            return ClosestSets {};
        }
        // A set keeping a shortfall with the condition keeps it without, so the sets without it
        // that keep as little name every row the search with it needs: over those rows alone it
        // is quick, as long as they are few.
        atLeast = least->shortfall;
        SearchResult plainSets = std::move(least->sets);
        detail::ListingLimits rowsOnly;
        rowsOnly.placements = false;
        const int mostSteps = std::max(control.closestAmongSteps, 0);
        for (int steps = 0; steps < mostSteps && plainSets.count() <= control.closestAmongSets; ++steps) {
            progress.at(PlainShare, 1.0, static_cast<double>(steps) / mostSteps);
            SearchOptions among;
            {
                detail::ListingWalk walk(plainSets.space_, plainSets.counted_, INT64_MAX, plainSets.count_,
                    rowsOnly, plainSets.defences_);
                among = onlyRowsOf(options, walk);
            }
            plainSets = SearchResult(); // its memos, while the search with the condition runs
            ClosestSets closest = closestSetsIn(catalogue, among, quiet, atLeast, true);
            if (raised(control))
                return stopped();
            if (closest.sets.count() > 0) {
                progress.done();
                return closest;
            }
            plainSets = countPlain(++atLeast);
            if (raised(control))
                return stopped();
        }
    }
    // The rest of the bar, where the plain search took its start.
    SearchControl rest = atLeast > 0 ? progress.within(control, PlainShare, 1.0) : control;
    ClosestSets closest = closestSetsIn(catalogue, options, std::move(rest), atLeast, false);
    if (atLeast > 0 && !closest.sets.stopped() && !raised(control))
        progress.done();
    return closest;
}

OtherBuildAnswer closestSetsForNarrower(const GameCatalogue& catalogue, const SearchOptions& options,
    SearchControl control, int atLeast, bool onlyThere)
{
    const ClosestSets closest = closestSetsIn(catalogue, options, std::move(control), atLeast, onlyThere);
    OtherBuildAnswer answer = BuildBridge::toOtherBuild(closest.sets);
    answer.shortfall = closest.shortfall;
    return answer;
}

} // namespace varn::finder::VARN_FINDER_BUILD

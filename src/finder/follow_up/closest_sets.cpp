// The closest sets, when no set meets every target: the least total shortfall B, then every row
// tuple that keeps it, counted and listed as a search with B missing allowed.
//
// 1. findSets: the search itself; when it has sets, they are the answer (B = 0).
// 2. The conditions alone, no target: whether any set is possible at all.
// 3. A lower bound on B (leastShortfallBound): what even the best rows and decorations leave
//    each group of targets lacking together.
// 4. The least B: probes of anySetWithin, each a search with a shortfall allowed that ends at its
//    first set, going up from the bound by steps that double until one meets, then halving the
//    range left. A probe that fails must visit everything its bounds leave, and near B they
//    leave much: those probes, and the count of step 5, are where the time goes.
// 5. The count of the search with B allowed (SearchResult::countedIn), which lists the sets.
//
// Progress goes through the phases in turn (ClosestProgress), never reaching 1 before the count
// of step 5 has ended.

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "finder/finder.h"
#include "finder/follow_up/follow_up.h"
#include "finder/space/search_space.h"
#include "finder/support/build_bridge.h"

namespace varn::finder::VARN_FINDER_BUILD {
namespace {

bool raised(const SearchControl& control)
{
    return control.stop && control.stop->load(std::memory_order_relaxed);
}

// The phases' share of the bar: the search itself, the bounds and probes, the count of the closest
// sets. Within the probes the bar shows how much of the range of B is closed.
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
inline constexpr double ProbesShare = 0.6;
// The step of the probes going up at which the bar stands halfway to where they end.
inline constexpr int ProbeStepsHalfway = 16;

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

} // namespace

ClosestSets findClosestSets(
    const GameCatalogue& catalogue, const SearchOptions& options, SearchControl control)
{
    detail::requireSearchable(options);
#ifdef VARN_FINDER_WIDER
    // Targets that may fall short may need guards of their own (negativeGuards).
    if (detail::trackedSystems(catalogue, options, 1) > detail::MaxTracked) {
        const OtherBuildAnswer answer
            = VARN_FINDER_WIDER::closestSetsForNarrower(catalogue, options, control);
        return ClosestSets { answer.shortfall, BuildBridge::fromOtherBuild(answer) };
    }
#endif
    ClosestProgress progress(control);
    ClosestSets closest;
    closest.sets = findSets(catalogue, options, progress.within(control, 0, SearchShare));
    if (closest.sets.count() > 0) {
        closest.shortfall = 0;
        progress.done();
        return closest;
    }
    if (closest.sets.stopped())
        return closest;

    const SearchControl quiet { control.stop, {}, control.threads };
    SearchOptions anything = options;
    anything.targets.clear();
    if (!anySetWithin(catalogue, anything, 0, quiet)) {
        if (!raised(control))
            progress.done();
        return closest;
    }

    // The search itself found no set, so nothing lacks less than 1.
    const int least = std::max(1, leastShortfallBound(catalogue, options));
    // Every shortfall up to `failed` is out of reach, `reached` is not.
    int failed = least - 1;
    int step = 1;
    int reached = least;
    // Going up, how far B lies is not known: the bar takes half the probes' share, nearing it as
    // the step grows; coming down, the share of the range that is closed.
    const double probesEnd = SearchShare + ProbesShare;
    const double halfway = SearchShare + ProbesShare / 2;
    for (;;) {
        progress.at(SearchShare, halfway, static_cast<double>(step - 1) / (step + ProbeStepsHalfway));
        const bool met = anySetWithin(catalogue, options, reached, quiet);
        if (met)
            break;
        if (raised(control))
            return closest;
        failed = reached;
        step *= 2;
        reached = failed + step;
    }
    const int range = reached - failed;
    while (reached - failed > 1) {
        progress.at(halfway, probesEnd, 1.0 - static_cast<double>(reached - failed) / range);
        const int trial = failed + (reached - failed) / 2;
        const bool met = anySetWithin(catalogue, options, trial, quiet);
        if (met)
            reached = trial;
        else if (raised(control))
            return closest;
        else
            failed = trial;
    }

    closest.sets = SearchResult::countedIn(
        detail::buildSearchSpace(catalogue, options, reached), progress.within(control, probesEnd, 1.0));
    closest.shortfall = closest.sets.stopped() ? -1 : reached;
    if (!closest.sets.stopped())
        progress.done();
    return closest;
}

OtherBuildAnswer closestSetsForNarrower(
    const GameCatalogue& catalogue, const SearchOptions& options, SearchControl control)
{
    const ClosestSets closest = findClosestSets(catalogue, options, std::move(control));
    OtherBuildAnswer answer = BuildBridge::toOtherBuild(closest.sets);
    answer.shortfall = closest.shortfall;
    return answer;
}

} // namespace varn::finder::VARN_FINDER_BUILD

// The closest sets, when no set meets every target: the least total shortfall B, then every row
// tuple that keeps it, counted and listed as a search with B missing allowed.
//
// 1. findSets: the search itself; when it has sets, they are the answer (B = 0).
// 2. The conditions alone, no target: whether any set is possible at all.
// 3. A lower bound on B (leastShortfallBound): what even the best rows and decorations leave
//    each group of targets lacking together.
// 4. The least B (leastShortfall): probes of anySetWithin, each a search with a shortfall allowed
//    that ends at its first set, going up from the bound by steps that double until one meets,
//    then halving the range left. With no negative skills, the least B without the condition
//    first: it bounds B from below and most often is B. A probe that fails visits everything its
//    bounds leave; the slot search's bound on what the pools add to the targets together
//    (placement.h, jointlyLeavesTooMuch) is what keeps that short where much shortfall is allowed.
// 5. The count of the search with B allowed (SearchResult::countedIn), which lists the sets.
//
// Progress goes through the phases in turn (ClosestProgress), never reaching 1 before the count
// of step 5 has ended.

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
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

// The least shortfall, known to be `least` or more: probes going up from there by steps that
// double until one meets, then halving the range left; nothing once stopped. The bar fills
// [from, to): half of it while B is not yet known, nearing its middle as the step grows, then the
// share of the range that is closed.
std::optional<int> leastShortfall(const GameCatalogue& catalogue, const SearchOptions& options, int least,
    const SearchControl& quiet, ClosestProgress& progress, double from, double to)
{
    // Every shortfall up to `failed` is out of reach, `reached` is not.
    int failed = least - 1;
    int step = 1;
    int reached = least;
    const double halfway = (from + to) / 2;
    for (;;) {
        progress.at(from, halfway, static_cast<double>(step - 1) / (step + ProbeStepsHalfway));
        if (anySetWithin(catalogue, options, reached, quiet))
            break;
        if (raised(quiet))
            return std::nullopt;
        failed = reached;
        step *= 2;
        reached = failed + step;
    }
    const int range = reached - failed;
    while (reached - failed > 1) {
        progress.at(halfway, to, 1.0 - static_cast<double>(reached - failed) / range);
        const int trial = failed + (reached - failed) / 2;
        if (anySetWithin(catalogue, options, trial, quiet))
            reached = trial;
        else if (raised(quiet))
            return std::nullopt;
        else
            failed = trial;
    }
    return reached;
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
    int least = std::max(1, leastShortfallBound(catalogue, options));
    const double probesEnd = SearchShare + ProbesShare;
    double probesFrom = SearchShare;
    if (options.noNegativeSkills) {
        // No negative skills only takes sets away, so none lacks less than the least without the
        // condition, which is far cheaper to find and most often the answer.
        SearchOptions plain = options;
        plain.noNegativeSkills = false;
        probesFrom = SearchShare + ProbesShare / 2;
        if (!anySetWithin(catalogue, plain, 0, quiet)) {
            const std::optional<int> plainLeast
                = leastShortfall(catalogue, plain, least, quiet, progress, SearchShare, probesFrom);
            if (!plainLeast)
                return closest;
            least = std::max(least, *plainLeast);
        } else if (raised(control)) {
            return closest;
        }
    }
    const std::optional<int> reached
        = leastShortfall(catalogue, options, least, quiet, progress, probesFrom, probesEnd);
    if (!reached)
        return closest;

    closest.sets = SearchResult::countedIn(
        detail::buildSearchSpace(catalogue, options, *reached), progress.within(control, probesEnd, 1.0));
    closest.shortfall = closest.sets.stopped() ? -1 : *reached;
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

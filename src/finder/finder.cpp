/*
 * Runs a search from its options to a result that can be listed, and answers how far one target
 * can be raised. findSets checks the options, tries to prove cheaply that nothing qualifies, drops
 * guards proved harmless, and then either counts here or hands over to a wider build when too many
 * systems are tracked. The result keeps the search space, the count and a defence cache, from
 * which streams and later counts are served. A raised stop flag can end any count early, so a "no
 * set" is taken as proof only while the flag is down.
 */
#include "finder/finder.h"

#include <algorithm>
#include <climits>
#include <new>
#include <stdexcept>

#include "finder/count/defence_count.h"
#include "finder/count/set_count.h"
#include "finder/listing/set_listing.h"
#include "finder/space/harmless_guards.h"
#include "finder/space/search_space.h"
#include "finder/support/build_bridge.h"

namespace varn::finder::VARN_FINDER_BUILD {
namespace {

// Relaxed order is enough, as the flag is only polled and no other data is read on the strength of
// it. Without a flag a search is never stopped.
bool raised(const SearchControl& control)
{
    return control.stop && control.stop->load(std::memory_order_relaxed);
}

// Memory that runs out on the caller's thread ends the search as it does on a counting thread.
template <typename Work> auto outOfMemoryFails(Work&& work)
{
    // Only bad_alloc is translated; a SearchFailed or any other exception from `work` passes
    // through as it is.
    try {
        return work();
    } catch (const std::bad_alloc&) {
        throw SearchFailed(SearchFailed::Cause::OutOfMemory, "not enough memory for the search");
    }
}

// Runs before anything else in the public searches, since the code after it indexes by target and
// system without checking again.
void requireSearchable(const SearchOptions& options)
{
    if (const std::string reason = checkOptions(options); !reason.empty())
        throw std::invalid_argument(reason);
}

// Whether some set meets the targets; also false once stopped.
bool anySet(const GameCatalogue& catalogue, const SearchOptions& options, const SearchControl& control)
{
    const std::shared_ptr<detail::SearchSpace> space = detail::buildSearchSpace(catalogue, options);
    SearchControl quiet = control;
    // A caller may run many of these probes, each of which would report its own 0 to 1; the stop
    // flag and the thread settings stay in force.
    quiet.progress = {};
    const detail::CountResult counted = detail::countSets(*space, quiet, true);
    // The count does not apply the least defence, so the best defence found has to reach it too.
    return counted.count > 0 && counted.bestDefence >= space->minDefence && !counted.stopped;
}

} // namespace

// True is a proof that the search with no negative skills finds nothing: lifting that condition
// can only add sets, so if none is left without it, none is left with it. False only means that
// nothing was proved, and the full search must go on.
bool noSetEvenWithNegativeSkills(
    const GameCatalogue& catalogue, const SearchOptions& options, int slack, const SearchControl& control)
{
    // Only the narrow build asks: the wider ones are reached through it, and it tracks the targets
    // alone for the least.
#if VARN_FINDER_WIDTH == 8
    if (!options.noNegativeSkills)
        return false;
    SearchOptions plain = options;
    plain.noNegativeSkills = false;
    if (detail::trackedSystems(catalogue, plain, slack) > detail::MaxTracked)
        return !anySetWithin(catalogue, plain, slack, control) && !raised(control);
    // The caller's seams stay on: this is the search's first count.
    const std::shared_ptr<detail::SearchSpace> space = detail::buildSearchSpace(catalogue, plain, slack);
    SearchControl quiet = control;
    quiet.progress = {};
    const detail::CountResult counted = detail::countSets(*space, quiet, true);
    // A count cut short may have missed sets, so it must not pass for a proof.
    return !counted.stopped && !raised(control)
        && !(counted.count > 0 && counted.bestDefence >= space->minDefence);
#else
    (void)catalogue;
    (void)options;
    (void)slack;
    (void)control;
    // Not proved, which is right for any input and merely leaves the work to the search itself.
    return false;
#endif
}

namespace {

// No set can give target `index` more points than the best rows and the best decorations in every
// slot together.
int pointsCeiling(const GameCatalogue& catalogue, const SearchOptions& options, size_t index)
{
    // With this target alone, asked for 0 points, index 0 below is its system.
    SearchOptions alone = options;
    alone.targets = { Target { options.targets[index].system, 0 } };
    const std::shared_ptr<detail::SearchSpace> space = detail::buildSearchSpace(catalogue, alone);
    std::int64_t ceiling = space->high[0] - space->low[0]; // the most any placement adds, plus 1
    // The body's best row counts at its highest multiplier, and a negative best as 0, which keeps
    // the bound from falling too low. Best rows of 2, 3, 1, 1 and 2 points, head to legs, add 2 +
    // 9 + 1 + 1 + 2 = 15.
    for (BodyPart part : AllParts) {
        const std::int64_t best = space->parts[static_cast<size_t>(partSlot(part))].highestPoints[0];
        ceiling
            += part == BodyPart::Body ? detail::MostBodyMultiplier * std::max<std::int64_t>(best, 0) : best;
    }
    // Clamped before the cast, so the value fits an int and the halving in reachablePoints cannot
    // overflow.
    return static_cast<int>(std::clamp<std::int64_t>(ceiling, 0, 1'000'000'000));
}

// maxReachablePoints once its arguments are known to be sound.
int reachablePoints(
    const GameCatalogue& catalogue, const SearchOptions& options, size_t index, const SearchControl& control)
{
    // The others alone; with no other target, only a part without any allowed row leaves no set.
    SearchOptions asked = options;
    asked.targets.erase(asked.targets.begin() + static_cast<std::ptrdiff_t>(index));
    // -1 claims that the others cannot be met together, which a stopped probe has not shown; it
    // answers 0 instead.
    if (!anySet(catalogue, asked, control))
        return raised(control) ? 0 : -1;

    asked = options;
    int reached = 0;
    int ceiling = pointsCeiling(catalogue, options, index);
    // Some set is known to reach `reached` and none to pass `ceiling`; a set that gives a number
    // of points also meets any lower target, so halving the gap is sound. From 0 and 10 the first
    // trial is 5; if it is met the next is 8, and if that fails the ceiling drops to 7.
    while (reached < ceiling && !raised(control)) {
        // Rounded up so that the trial is above `reached`: at 4 and 5 it is 5, where rounding down
        // would try 4 for ever.
        const int trial = reached + (ceiling - reached + 1) / 2;
        asked.targets[index].points = trial;
        if (anySet(catalogue, asked, control))
            reached = trial;
        else if (!raised(control))
            ceiling = trial - 1;
    }
    return reached;
}

} // namespace

// Reports the first fault in the order tested, so a later one shows only once the earlier is
// mended.
std::string checkOptions(const SearchOptions& options)
{
    if (options.targets.empty())
        return "no target given";
    if (options.targets.size() > MaxTargets)
        return "at most " + std::to_string(MaxTargets) + " targets";
    for (size_t i = 0; i < options.targets.size(); ++i) {
        const Target& target = options.targets[i];
        if (target.system < 0 || target.system >= SkillSystemCount)
            return "skill system " + std::to_string(target.system) + " is out of range (0..71)";
        if (target.points < 1 || target.points > MaxTargetPoints)
            return "points " + std::to_string(target.points) + " are out of range (1..99)";
        for (size_t j = 0; j < i; ++j)
            if (options.targets[j].system == target.system)
                return "skill system " + std::to_string(target.system) + " is asked twice";
    }
    if (options.gender < AnyGender || options.gender > Female)
        return "gender filter " + std::to_string(options.gender) + " is out of range (0..2)";
    if (options.fightingClass < AnyClass || options.fightingClass > Gunner)
        return "class filter " + std::to_string(options.fightingClass) + " is out of range (0..2)";
    if (options.level < 1 || options.level > LevelCount)
        return "level " + std::to_string(options.level) + " is out of range (1..7)";
    if (options.weaponSlots < 0 || options.weaponSlots > detail::MaxPool)
        return "weapon slots " + std::to_string(options.weaponSlots) + " are out of range (0..3)";
    if (options.minDefence < 0 || options.minDefence > MaxMinDefence)
        return "least defence " + std::to_string(options.minDefence) + " is out of range (0.."
            + std::to_string(MaxMinDefence) + ")";
    for (const std::optional<int>& least : options.minResistance)
        if (least && (*least < -ResistanceConditionBound || *least > ResistanceConditionBound))
            return "least resistance " + std::to_string(*least) + " is out of range (-"
                + std::to_string(ResistanceConditionBound) + ".." + std::to_string(ResistanceConditionBound)
                + ")";
    if (options.minFreeSlots < 0 || options.minFreeSlots > MaxFreeSlots)
        return "free slots " + std::to_string(options.minFreeSlots) + " are out of range (0.."
            + std::to_string(MaxFreeSlots) + ")";
    if (options.mostDecorations < 0 || options.mostDecorations > MaxDecorations)
        return "most decorations " + std::to_string(options.mostDecorations) + " are out of range (0.."
            + std::to_string(MaxDecorations) + ")";
    // Showing the fewest slots could break the cap: two one-slot decorations take 2 slots and win
    // over a single three-slot one, though the cap may be 1.
    if (options.mostDecorations < MaxDecorations
        && options.placementShown != SearchOptions::Shown::FewestDecorations)
        return "a most of decorations asks for the placement with the fewest decorations shown";
    return {};
}

std::vector<int> trackedSystems(const GameCatalogue& catalogue, const SearchOptions& options)
{
    std::vector<int> systems;
    for (const Target& target : options.targets)
        systems.push_back(target.system);
    // Guards follow the targets, so the first entries match `options.targets` index by index.
    if (options.noNegativeSkills)
        for (const Target& guard : detail::negativeGuards(catalogue, options, 0))
            systems.push_back(guard.system);
    return systems;
}

SearchResult::SearchResult() = default;

SearchResult::Stream::Stream(std::unique_ptr<detail::ListingWalk> walk)
    : walk_(std::move(walk))
{
}
SearchResult::Stream::Stream(std::unique_ptr<OtherBuildStream> other)
    : other_(std::move(other))
{
}
// The header only declares the walk and the other build's stream, and unique_ptr needs the whole
// types to delete them, so these members are defined here.
SearchResult::Stream::Stream(Stream&&) noexcept = default;
SearchResult::Stream& SearchResult::Stream::operator=(Stream&&) noexcept = default;
SearchResult::Stream::~Stream() = default;

bool SearchResult::Stream::next(FoundSet& set)
{
    if (other_)
        return other_->next(set);
    // An empty result has no walk, and neither has a stream that ran out of memory: both simply
    // end.
    if (!walk_)
        return false;
    try {
        return walk_->next(set);
    } catch (const std::bad_alloc&) {
        walk_.reset(); // half way through a window it could not go on in order
        throw SearchFailed(SearchFailed::Cause::OutOfMemory, "not enough memory to list the sets");
    }
}

std::uint64_t SearchResult::Stream::skip(std::uint64_t count)
{
    if (other_)
        return other_->skip(count);
    return walk_ ? walk_->skip(count) : 0;
}

SearchResult::Stream SearchResult::stream() const
{
    // No defence is above this, so the stream starts at the first set.
    return streamFrom(INT64_MAX);
}

SearchResult::Stream SearchResult::streamFrom(std::int64_t defence) const
{
    if (other_)
        return Stream(other_->streamFrom(defence));
    // A default result, as findSets returns when it has proved that nothing qualifies, has no
    // space to walk and gives a stream that ends at once.
    if (!space_ || !counted_)
        return Stream(std::unique_ptr<detail::ListingWalk>());
    return Stream(std::make_unique<detail::ListingWalk>(
        space_, counted_, defence, count_, detail::ListingLimits {}, defences_));
}

std::uint64_t SearchResult::countAtLeast(std::int64_t defence, SearchControl control) const
{
    if (other_)
        return other_->countAtLeast(defence, control);
    if (!space_ || !counted_)
        return 0;
    // `count_` already holds just the sets at or above the least defence: with a least of 300,
    // asking for 250 changes nothing and needs no new count.
    if (defence <= space_->minDefence)
        return count_;
    return defences_->countAtLeast(*space_, *counted_, defence, control.stop);
}

SearchResult findSets(const GameCatalogue& catalogue, const SearchOptions& options, SearchControl control)
{
    requireSearchable(options);
    if (noSetEvenWithNegativeSkills(catalogue, options, 0, control))
        return SearchResult();
    const SearchOptions searched = withHarmlessProven(catalogue, options, control);
    // Proofs cut short leave nothing counted, so the result is marked stopped and has no space;
    // its stream is empty.
    if (options.noNegativeSkills && raised(control)) {
        if (control.progress)
            control.progress(0.0);
        SearchResult stopped;
        stopped.stopped_ = true;
        return stopped;
    }
#ifdef VARN_FINDER_WIDER
    // Asked of `searched`, not `options`: guards proved harmless need no tracking, which can keep
    // the search in this build.
    if (detail::trackedSystems(catalogue, searched) > detail::MaxTracked)
        return BuildBridge::fromOtherBuild(
            VARN_FINDER_WIDER::findSetsForNarrower(catalogue, searched, control));
#endif
    // Building the space is inside the wrapper too, so running out of memory there also ends as
    // SearchFailed.
    return outOfMemoryFails(
        [&] { return SearchResult::countedIn(detail::buildSearchSpace(catalogue, searched), control); });
}

SearchResult SearchResult::countedIn(
    std::shared_ptr<const detail::SearchSpace> space, const SearchControl& control)
{
    SearchResult result;
    auto counted = std::make_shared<detail::CountResult>(detail::countSets(*space, control));
    result.count_ = counted->count;
    result.defences_ = std::make_shared<detail::DefenceCache>();
    // countSets counts sets of any defence, so a least defence takes a second count. A stopped
    // first count is left as it stands, and the cache stays with the result for later calls of
    // countAtLeast.
    if (space->minDefence > 0 && !counted->stopped)
        result.count_ = result.defences_->countOnce(*space, *counted, space->minDefence, control.stop);
    // The flag is read again because a stop during the second count does not show in `counted`.
    result.stopped_ = counted->stopped || raised(control);
    // Moved only now, as both counts above still read through these pointers.
    result.space_ = std::move(space);
    result.counted_ = std::move(counted);
    return result;
}

int maxReachablePoints(
    const GameCatalogue& catalogue, const SearchOptions& options, size_t index, SearchControl control)
{
    requireSearchable(options);
    if (index >= options.targets.size())
        throw std::invalid_argument("no target " + std::to_string(index));
#ifdef VARN_FINDER_WIDER
    // The whole question goes to the wider build, so each probe of the halving runs where its
    // systems have room.
    if (detail::trackedSystems(catalogue, options) > detail::MaxTracked)
        return VARN_FINDER_WIDER::maxReachablePoints(catalogue, options, index, std::move(control));
#endif
    return outOfMemoryFails([&] { return reachablePoints(catalogue, options, index, control); });
}

} // namespace varn::finder::VARN_FINDER_BUILD

#pragma once

// The bridge between the finder's builds (width.h): a search that tracks more systems than this
// build has room for is asked of the next wider build, and its result passed on through this
// build's SearchResult. Only types that every build shares cross between them.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "finder/finder.h"
#include "finder/support/width.h"

namespace varn::finder {

// A result of another build, as a SearchResult of this one holds it.
class OtherBuildStream {
public:
    virtual ~OtherBuildStream() = default;
    virtual bool next(FoundSet& set) = 0;
    virtual std::uint64_t skip(std::uint64_t count) = 0;
};
class OtherBuildResult {
public:
    virtual ~OtherBuildResult() = default;
    virtual std::unique_ptr<OtherBuildStream> streamFrom(std::int64_t defence) const = 0;
    virtual std::uint64_t countAtLeast(std::int64_t defence, SearchControl control) const = 0;
};
struct OtherBuildAnswer {
    std::shared_ptr<const OtherBuildResult> result;
    std::uint64_t count = 0;
    bool stopped = false;
    int shortfall = -1; // of the closest sets
};

// What a cheaper search settled about a probe of the extra skills before it is counted: nothing,
// that some qualifying set gives the system `points` (at least the probe's), or that none reaches
// the probe's.
struct ProbeHint {
    enum class Kind { Open, Met, Refuted };
    Kind kind = Kind::Open;
    int points = 0;
};

} // namespace varn::finder

namespace varn::finder::VARN_FINDER_BUILD {

// Passes on a wider build's answer; and this build's result to a narrower one.
struct BuildBridge {
    static SearchResult fromOtherBuild(const OtherBuildAnswer& answer);
    static OtherBuildAnswer toOtherBuild(const SearchResult& result);
};

// What findSets and findClosestSets answer, for a narrower build that passes it on.
OtherBuildAnswer findSetsForNarrower(
    const GameCatalogue& catalogue, const SearchOptions& options, SearchControl control);
// The closest sets knowing that no set keeps a shortfall below `atLeast` (0: nothing known, and
// then whether some set meets every target is not known either); with `onlyThere`, those that
// keep `atLeast` alone.
OtherBuildAnswer closestSetsForNarrower(const GameCatalogue& catalogue, const SearchOptions& options,
    SearchControl control, int atLeast, bool onlyThere);

// Whether some set qualifies with at most `slack` missing over the targets (false once stopped), for
// the follow-up searches of a narrower build.
bool anySetWithin(
    const GameCatalogue& catalogue, const SearchOptions& options, int slack, const SearchControl& control);

// The most points the system of the last target of `asked` reaches in a set that meets the others,
// searched between `reached` (what a set is known to reach) and `ceiling` (what none passes), the
// ceiling asked first with `ceilingFirst`; nothing once stopped. `asked` gives that target the
// least it is asked (reached + 1). `settle`, when given, is asked before each probe, which is
// counted only where it leaves the probe open. For the extra skills of a narrower build.
std::optional<int> mostPointsWithin(const GameCatalogue& catalogue, const SearchOptions& asked, int reached,
    int ceiling, bool ceilingFirst, const std::function<ProbeHint(int)>& settle,
    const SearchControl& control);

// No negative skills only takes sets away, and a search of the targets alone is the cheaper one, so
// it goes first, in the narrow build before any wider one is asked: true when even without the
// condition no set qualifies with at most `slack` missing (false when the options do not ask for
// the condition, or once stopped). It keeps the caller's seams: it is the search's first count.
bool noSetEvenWithNegativeSkills(
    const GameCatalogue& catalogue, const SearchOptions& options, int slack, const SearchControl& control);

} // namespace varn::finder::VARN_FINDER_BUILD

#ifdef VARN_FINDER_WIDER
// The next wider build's entries, as its own files declare them above.
namespace varn::finder::VARN_FINDER_WIDER {
OtherBuildAnswer findSetsForNarrower(
    const GameCatalogue& catalogue, const SearchOptions& options, SearchControl control);
OtherBuildAnswer closestSetsForNarrower(const GameCatalogue& catalogue, const SearchOptions& options,
    SearchControl control, int atLeast, bool onlyThere);
bool anySetWithin(
    const GameCatalogue& catalogue, const SearchOptions& options, int slack, const SearchControl& control);
std::optional<int> mostPointsWithin(const GameCatalogue& catalogue, const SearchOptions& asked, int reached,
    int ceiling, bool ceilingFirst, const std::function<ProbeHint(int)>& settle,
    const SearchControl& control);
int maxReachablePoints(
    const GameCatalogue& catalogue, const SearchOptions& options, size_t index, SearchControl control);
ExtraSkills findExtraSkills(
    const GameCatalogue& catalogue, const SearchOptions& options, SearchControl control);
} // namespace varn::finder::VARN_FINDER_WIDER
#endif

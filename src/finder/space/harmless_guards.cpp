// Which systems no negative skills need not watch for a search: those that no set meeting the
// targets can bring into a negative effect. Each is asked of a search without the condition, which
// tracks only the targets and one system more, and is far cheaper than watching the system in the
// search itself, where every piece's penalty in it splits the prefixes that would merge.

#include "finder/space/harmless_guards.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "catalogue/decorations.h"
#include "finder/space/search_space.h"
#include "finder/support/build_bridge.h"
#include "finder/support/threads.h"
#include "finder/support/tuning.h"

namespace varn::finder::VARN_FINDER_BUILD {
namespace {

// A system to stand for "how far into its negative effect a guard can go" in the scratch
// catalogue: not a target, and if it can be, one no decoration adds to, so that the probe's sets
// come by their pieces alone (one with decorations only lets more sets through, so proves less).
int standInSystem(const SearchOptions& options)
{
    std::array<bool, SkillSystemCount> decorated {};
    for (const Decoration& decoration : decorationTable())
        for (int system : { decoration.system1, decoration.system2 })
            if (system >= 0 && system < SkillSystemCount)
                decorated[static_cast<size_t>(system)] = true;
    int chosen = -1;
    for (int system = 0; system < SkillSystemCount; ++system) {
        const bool target = std::any_of(options.targets.begin(), options.targets.end(),
            [&](const Target& t) { return t.system == system; });
        if (target)
            continue;
        if (!decorated[static_cast<size_t>(system)])
            return system;
        if (chosen < 0)
            chosen = system;
    }
    return chosen;
}

} // namespace

SearchOptions withHarmlessProven(const GameCatalogue& catalogue, const SearchOptions& options,
    const SearchControl& control, bool forMoreTargets)
{
    // The narrow build proves, before it hands a search on to a wider one.
    if (NarrowWidth != VARN_FINDER_WIDTH || !options.noNegativeSkills)
        return options;
    std::vector<double> drag;
    const std::vector<Target> guards = detail::negativeGuards(catalogue, options, 0, &drag, forMoreTargets);
    const int standIn = standInSystem(options);
    if (guards.empty() || standIn < 0)
        return options;

    // A set comes into guard g's negative effect only if its pieces' points in g, less what its
    // decorations can take from g (at most `drag` a slot, the body's as often as it counts, the
    // weapon's once), fall below the lowest harmless total h. The stand-in system takes, per
    // piece, minus its points in g plus the most its slots can take away, so such a set has at
    // least 1 - h - (the weapon's share) of it: where no set meeting the targets under every other
    // condition has that much, no qualifying set can come into g's negative effect.
    const size_t level = static_cast<size_t>(options.level - 1);
    std::vector<bool> harmless(guards.size(), false);
    std::atomic<size_t> next { 0 };
    std::atomic<bool> stopped { false };
    // The probes are short and independent, so each thread asks its own, one thread each.
    auto prove = [&] {
        auto scratch = std::make_unique<GameCatalogue>(catalogue);
        SearchOptions probe = options;
        probe.noNegativeSkills = false;
        probe.targets.push_back(Target { standIn, 0 });
        const SearchControl single { control.stop, {}, 1 };
        for (size_t i = next++; i < guards.size() && !stopped; i = next++) {
            const size_t g = static_cast<size_t>(guards[i].system);
            auto dragOf = [&](int slots) { return static_cast<int>(std::ceil(drag[i] * slots - 1e-9)); };
            const int need
                = 1 - guards[i].points - dragOf(std::clamp(options.weaponSlots, 0, detail::MaxPool));
            if (need < 1)
                continue; // every set might; nothing to prove
            for (size_t p = 0; p < PartCount; ++p)
                for (int row = 1; row < catalogue.master[p].count; ++row) {
                    const ArmorPiece& piece = catalogue.master[p].records[static_cast<size_t>(row)];
                    scratch->master[p]
                        .records[static_cast<size_t>(row)]
                        .skillPoints[static_cast<size_t>(standIn)]
                        = -piece.skillPoints[g]
                        + dragOf(std::clamp(piece.slotCount[level], 0, detail::MaxPool));
                }
            probe.targets.back().points = need;
            const bool some = anySetWithin(*scratch, probe, 0, single);
            if (control.stop && control.stop->load(std::memory_order_relaxed))
                stopped = true;
            else
                harmless[i] = !some;
        }
    };
    const detail::FanOut plan { std::min<unsigned>(
                                    detail::threadsFor(control.threads, detail::CountingThreadsCap),
                                    static_cast<unsigned>(guards.size())),
        true, "for the search", {}, {}, [&] { stopped = true; } };
    detail::fanOut(plan, {}, [&](unsigned, const std::function<void()>&) { prove(); });
    if (stopped)
        return options;
    SearchOptions proved = options;
    for (size_t i = 0; i < guards.size(); ++i)
        if (harmless[i])
            proved.provenHarmless[static_cast<size_t>(guards[i].system)] = true;
    return proved;
}

} // namespace varn::finder::VARN_FINDER_BUILD

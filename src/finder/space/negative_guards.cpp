// The guards of no negative skills: which systems a set meeting the targets could bring into a
// negative effect, with the pieces' least totals and the most the placed decorations can take away,
// so that the search tracks them beside the targets.

#include <algorithm>
#include <climits>
#include <cstdint>
#include <optional>
#include <vector>

#include "catalogue/decorations.h"
#include "catalogue/skill_effects.h"
#include "finder/space/search_space.h"
#include "finder/support/tuning.h"

namespace varn::finder::VARN_FINDER_BUILD::detail {
namespace {

// What one part's allowed rows can do to a system's total, for telling which systems a set may
// drag into a negative effect.
struct PartReach {
    bool any = false; // some row is allowed
    bool marked = false; // some allowed row is a marked waist or legs piece (counts nothing)
    bool unmarked = false;
    int mostSlots = 0;
    std::array<int, SkillSystemCount> least {}; // over the rows that count, 0 for a marked one
};

PartReach reachOf(const PartCatalogue& master, BodyPart part, const SearchOptions& options)
{
    PartReach reach;
    reach.least.fill(INT_MAX);
    const size_t level = static_cast<size_t>(options.level - 1);
    forEachAllowedRow(master, part, options, [&](int, const ArmorPiece& piece) {
        reach.any = true;
        if (piece.isBodyRepeat() && part != BodyPart::Body) {
            reach.marked = true;
            return;
        }
        reach.unmarked = true;
        reach.mostSlots = std::max(reach.mostSlots, std::clamp(piece.slotCount[level], 0, MaxPool));
        for (size_t s = 0; s < SkillSystemCount; ++s)
            reach.least[s] = std::min(reach.least[s], piece.skillPoints[s]);
    });
    return reach;
}

// What a decoration gives `system` (either of its two systems, or both).
int pointsIn(const Decoration& decoration, int system)
{
    return (decoration.system1 == system ? decoration.points1 : 0)
        + (decoration.system2 == system ? decoration.points2 : 0);
}

// Whether the search would place the decoration for `system`: it adds to a system it tracks.
bool addsToTracked(
    const Decoration& decoration, const std::array<bool, SkillSystemCount>& tracked, int system)
{
    return system >= 0 && system < SkillSystemCount && tracked[static_cast<size_t>(system)]
        && pointsIn(decoration, system) > 0;
}

bool fitsAPool(const Decoration& decoration)
{
    return decoration.slotSize >= 1 && decoration.slotSize <= MaxPool;
}

// The least the pieces can total in each system, over every way the body may repeat.
std::array<std::int64_t, SkillSystemCount> leastPieceTotals(const std::array<PartReach, PartCount>& parts)
{
    const PartReach& head = parts[static_cast<size_t>(partSlot(BodyPart::Head))];
    const PartReach& body = parts[static_cast<size_t>(partSlot(BodyPart::Body))];
    const PartReach& arms = parts[static_cast<size_t>(partSlot(BodyPart::Arms))];
    const PartReach& waist = parts[static_cast<size_t>(partSlot(BodyPart::Waist))];
    const PartReach& legs = parts[static_cast<size_t>(partSlot(BodyPart::Legs))];
    std::array<std::int64_t, SkillSystemCount> leastPieces {};
    for (size_t s = 0; s < SkillSystemCount; ++s) {
        auto least = [&](const PartReach& part, bool marked) -> std::int64_t {
            if (marked)
                return part.marked ? 0 : INT32_MAX;
            return part.unmarked ? part.least[s] : INT32_MAX;
        };
        std::int64_t lowest = INT64_MAX;
        for (bool waistMarked : { false, true })
            for (bool legsMarked : { false, true }) {
                const std::int64_t w = least(waist, waistMarked);
                const std::int64_t l = least(legs, legsMarked);
                if (w == INT32_MAX || l == INT32_MAX)
                    continue;
                const std::int64_t h
                    = head.unmarked ? std::min<std::int64_t>(head.least[s], head.marked ? 0 : INT32_MAX) : 0;
                const std::int64_t a
                    = arms.unmarked ? std::min<std::int64_t>(arms.least[s], arms.marked ? 0 : INT32_MAX) : 0;
                lowest = std::min(lowest,
                    h + a + w + l + bodyMultiplier(waistMarked, legsMarked) * std::int64_t { body.least[s] });
            }
        leastPieces[s] = lowest;
    }
    return leastPieces;
}

// The most slots a set's decorations count in, the body's as often as it may repeat.
int mostSlotsCounted(const std::array<PartReach, PartCount>& parts, int weaponSlots)
{
    auto of = [&](BodyPart part) -> const PartReach& { return parts[static_cast<size_t>(partSlot(part))]; };
    return of(BodyPart::Head).mostSlots + of(BodyPart::Arms).mostSlots + of(BodyPart::Waist).mostSlots
        + of(BodyPart::Legs).mostSlots + std::clamp(weaponSlots, 0, MaxPool)
        + bodyMultiplier(of(BodyPart::Waist).marked, of(BodyPart::Legs).marked)
        * of(BodyPart::Body).mostSlots;
}

// Per system, the most a slot of the decorations the search would place can take away (<= 0).
std::array<double, SkillSystemCount> mostTakenPerSlot(const std::array<bool, SkillSystemCount>& tracked)
{
    std::array<double, SkillSystemCount> perSlot {};
    const DecorationTable& table = decorationTable();
    for (int row = 1; row < DecorationCount; ++row) {
        const Decoration& decoration = table[static_cast<size_t>(row)];
        if (!fitsAPool(decoration))
            continue;
        if (!addsToTracked(decoration, tracked, decoration.system1)
            && !addsToTracked(decoration, tracked, decoration.system2))
            continue;
        for (int system : { decoration.system1, decoration.system2 })
            if (system >= 0 && system < SkillSystemCount && pointsIn(decoration, system) < 0)
                perSlot[static_cast<size_t>(system)] = std::min(perSlot[static_cast<size_t>(system)],
                    static_cast<double>(pointsIn(decoration, system)) / decoration.slotSize);
    }
    return perSlot;
}

// Per guard, the most a slot takes from it, with every guard tracked as the search places them (or
// of any decoration at all).
std::vector<double> dragOfGuards(
    const std::vector<Target>& guards, const std::array<bool, SkillSystemCount>& tracked, bool anyDecoration)
{
    std::vector<double> drag(guards.size(), 0.0);
    const DecorationTable& table = decorationTable();
    for (int row = 1; row < DecorationCount; ++row) {
        const Decoration& decoration = table[static_cast<size_t>(row)];
        if (!fitsAPool(decoration))
            continue;
        if (!anyDecoration && !addsToTracked(decoration, tracked, decoration.system1)
            && !addsToTracked(decoration, tracked, decoration.system2))
            continue;
        for (size_t g = 0; g < guards.size(); ++g)
            drag[g] = std::max(
                drag[g], -static_cast<double>(pointsIn(decoration, guards[g].system)) / decoration.slotSize);
    }
    return drag;
}

} // namespace

std::optional<int> lowestHarmlessTotal(int system)
{
    // The negative bands reach down to this; below it every total has the lowest band's effect.
    constexpr int Deepest = -25;
    for (int total = -10; total >= Deepest; --total)
        if (lookUpEffect(system, total))
            return total + 1;
    return std::nullopt;
}

int trackedSystems(const GameCatalogue& catalogue, const SearchOptions& options, int slack)
{
    const int targets = static_cast<int>(options.targets.size());
    return options.noNegativeSkills
        ? targets + static_cast<int>(negativeGuards(catalogue, options, std::max(slack, 0)).size())
        : targets;
}

std::vector<Target> negativeGuards(const GameCatalogue& catalogue, const SearchOptions& options, int slack,
    std::vector<double>* dragPerSlot, bool anyDecoration)
{
    std::array<PartReach, PartCount> parts;
    for (BodyPart part : AllParts) {
        const size_t p = static_cast<size_t>(partSlot(part));
        parts[p] = reachOf(catalogue.master[p], part, options);
        if (!parts[p].any)
            return {}; // no set at all
    }
    const std::array<std::int64_t, SkillSystemCount> leastPieces = leastPieceTotals(parts);
    const int slotsCounted = mostSlotsCounted(parts, options.weaponSlots);

    // The search places only decorations that add to a system it tracks; a system that those can
    // lower, with the pieces, into a negative effect is tracked too, and so on until none is added.
    std::vector<Target> guards;
    std::array<bool, SkillSystemCount> tracked {};
    for (const Target& target : options.targets)
        tracked[static_cast<size_t>(target.system)] = true;
    std::array<bool, SkillSystemCount> guarded {};
    for (bool added = true; added;) {
        added = false;
        const std::array<double, SkillSystemCount> perSlot = mostTakenPerSlot(tracked);
        for (int system = 0; system < SkillSystemCount; ++system) {
            const size_t s = static_cast<size_t>(system);
            const std::optional<int> harmless = lowestHarmlessTotal(system);
            if (guarded[s] || !harmless || options.provenHarmless[s])
                continue;
            // A target that asks at least the harmless total keeps the system out, unless the
            // search lets targets fall short.
            const bool kept = slack == 0
                && std::any_of(options.targets.begin(), options.targets.end(), [&](const Target& target) {
                       return target.system == system && target.points >= *harmless;
                   });
            if (kept)
                continue;
            const double lowest = static_cast<double>(leastPieces[s]) + perSlot[s] * slotsCounted;
            if (lowest < *harmless - WorthTie) {
                guards.push_back(Target { system, *harmless });
                guarded[s] = tracked[s] = added = true;
            }
        }
    }
    std::sort(
        guards.begin(), guards.end(), [](const Target& a, const Target& b) { return a.system < b.system; });
    if (dragPerSlot)
        *dragPerSlot = dragOfGuards(guards, tracked, anyDecoration);
    return guards;
}

} // namespace varn::finder::VARN_FINDER_BUILD::detail

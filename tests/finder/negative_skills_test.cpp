// No negative skills against the brute-force reference: random small catalogues whose pieces carry
// penalties and whose target decorations drag other systems down, compared on the count, the whole
// order and every shown placement (evaluated as the window does, all 72 systems); then hand-made
// sets that only a lifting decoration saves, that need another placement than the cheapest one for
// the targets, or that their pieces doom.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "catalogue/decorations.h"
#include "catalogue/skill_effects.h"
#include "finder/finder.h"
#include "finder/listing/orders.h"
#include "finder/listing/first_sets.h"
#include "finder/space/harmless_guards.h"
#include "finder/space/search_space.h"
#include "finder_checks.h"
#include "reference_finder.h"
#include "support/catalogue_builder.h"
#include "support/dice.h"

namespace varn {
namespace {

using testing::activatesNegative;
using testing::CatalogueRow;
using testing::Dice;

// Target systems, most with decorations that lower another system that has negative effects:
// 31 lowers 32, 2 lowers 65, 39 lowers 40, 53 lowers 6, 46 lowers 51, 41 lowers 42, 9 lowers 61,
// 36 lowers 2 (itself a target here); two of 7's decorations lift 65 and 32, one of 48's lifts 50.
constexpr int TargetSystems[] = { 31, 2, 39, 53, 46, 41, 9, 36, 7, 48 };
// Systems the pieces' penalties fall in: the ones above, and a few that only their own decorations
// lift (59 is harmless from -14 to -10 and harmful below); now and then any system at all.
constexpr int PenaltySystems[] = { 32, 65, 40, 6, 51, 42, 61, 2, 59, 33, 50 };

// How many systems a catalogue's penalties fall in, and how often one is any system at all.
struct Penalties {
    int fewest = 2;
    int most = 4;
    int anySystem = 15; // per cent
    int perPiece = 2; // at most
    int deepest = -6; // the lowest penalty
    int fewestPerPiece = 0;
    int mostPieces = 3; // per part
    std::span<const int> targets = TargetSystems; // what the searches ask for
    std::span<const int> systems = PenaltySystems; // and where the penalties mostly fall
};

int pickFrom(Dice& dice, std::span<const int> systems)
{
    return systems[static_cast<size_t>(dice.between(0, static_cast<int>(systems.size()) - 1))];
}

std::vector<CatalogueRow> penaltyCatalogue(Dice& dice, bool resistances, const Penalties& spread = {})
{
    // A few penalty systems per catalogue, so that sets pile their penalties up.
    std::vector<int> penalties;
    const int count = dice.between(spread.fewest, spread.most);
    while (static_cast<int>(penalties.size()) < count) {
        const int system = dice.chance(100 - spread.anySystem) ? pickFrom(dice, spread.systems)
                                                               : dice.between(0, SkillSystemCount - 1);
        if (std::find(penalties.begin(), penalties.end(), system) == penalties.end())
            penalties.push_back(system);
    }
    std::vector<CatalogueRow> rows;
    for (BodyPart part : AllParts) {
        const int pieces = dice.between(1, spread.mostPieces);
        for (int i = 0; i < pieces; ++i) {
            CatalogueRow row = CatalogueRow::piece(partNameUtf8(part), "p");
            for (int level = 0; level < LevelCount; ++level) {
                row.defence(level, dice.between(0, 6) + level);
                constexpr int SlotCounts[] = { 0, 1, 1, 2, 2, 3, 3, 3, 4, -1 };
                row.slots(level, dice.pick(SlotCounts));
            }
            for (int element = 0; element < ResistanceCount && resistances; ++element)
                if (dice.chance(60))
                    row.resistance(element, dice.between(-5, 5));
            // Distinct systems per piece: a later value for the same column would replace one.
            std::vector<int> used;
            auto add = [&](int system, int points) {
                if (std::find(used.begin(), used.end(), system) != used.end())
                    return;
                used.push_back(system);
                row.skill(system, points);
            };
            for (int k = dice.between(0, 2); k > 0; --k)
                add(pickFrom(dice, spread.targets), dice.between(-2, 6));
            for (int k = dice.between(spread.fewestPerPiece, spread.perPiece); k > 0; --k)
                add(penalties[static_cast<size_t>(dice.between(0, count - 1))],
                    dice.chance(80) ? dice.between(spread.deepest, -2) : dice.between(1, 3));
            if (dice.chance(75))
                row.marks("*", "*", "*", "*");
            else
                row.marks(dice.chance(70) ? "*" : "0", dice.chance(70) ? "*" : "0",
                    dice.chance(70) ? "*" : "0", dice.chance(70) ? "*" : "0");
            if (dice.chance(25))
                row.bodyRepeat();
            rows.push_back(row);
        }
    }
    return rows;
}

finder::SearchOptions penaltyOptions(Dice& dice, const GameCatalogue& catalogue, bool conditions,
    int most = 3, std::span<const int> targetSystems = TargetSystems)
{
    finder::SearchOptions options;
    options.noNegativeSkills = true;
    const int targets = dice.between(1, most);
    while (static_cast<int>(options.targets.size()) < targets) {
        const int system = pickFrom(dice, targetSystems);
        if (std::none_of(options.targets.begin(), options.targets.end(),
                [&](const finder::Target& target) { return target.system == system; }))
            options.targets.push_back({ system, dice.chance(75) ? dice.between(1, 8) : dice.between(9, 16) });
    }
    options.gender = static_cast<GenderFilter>(dice.between(0, 2));
    options.fightingClass = static_cast<ClassFilter>(dice.between(0, 2));
    options.level = dice.between(1, 7);
    options.weaponSlots = dice.between(0, 3);
    if (!conditions)
        return options;
    for (size_t p = 0; p < PartCount; ++p) {
        const int rows = filteredCount(catalogue.master[p], options.gender, options.fightingClass);
        if (dice.chance(15)) {
            options.allowedRows[p].assign(static_cast<size_t>(rows), false); // fixed to one row
            options.allowedRows[p][static_cast<size_t>(dice.between(0, rows - 1))] = true;
        } else if (dice.chance(15)) {
            options.allowedRows[p].assign(static_cast<size_t>(rows), true); // a row excluded
            options.allowedRows[p][static_cast<size_t>(dice.between(0, rows - 1))] = false;
        }
    }
    if (dice.chance(40))
        options.minDefence = dice.between(1, 5 * (6 + options.level));
    if (dice.chance(40))
        options.minFreeSlots = dice.between(1, 6);
    for (std::optional<int>& least : options.minResistance)
        if (dice.chance(20))
            least = dice.between(-12, 8);
    return options;
}

std::string describe(const finder::SearchOptions& options)
{
    std::string text = "targets";
    for (const finder::Target& target : options.targets)
        text += " " + std::to_string(target.system) + ":" + std::to_string(target.points);
    if (options.minDefence > 0)
        text += " defence >= " + std::to_string(options.minDefence);
    if (options.minFreeSlots > 0)
        text += " free >= " + std::to_string(options.minFreeSlots);
    for (size_t k = 0; k < ResistanceCount; ++k)
        if (options.minResistance[k])
            text += " resistance " + std::to_string(k) + " >= " + std::to_string(*options.minResistance[k]);
    for (size_t p = 0; p < PartCount; ++p)
        if (!options.allowedRows[p].empty())
            text += " part " + std::to_string(p) + " limited";
    return text + " gender " + std::to_string(options.gender) + " class "
        + std::to_string(options.fightingClass) + " level " + std::to_string(options.level) + " weapon "
        + std::to_string(options.weaponSlots);
}

// The systems a described set leaves in an activated negative effect, as text ("" when none).
std::string negativesOf(const finder::SetDescription& description)
{
    std::string text;
    for (int system = 0; system < SkillSystemCount; ++system)
        if (activatesNegative(system, description.skillTotals[static_cast<size_t>(system)]))
            text += " " + std::to_string(system) + ":"
                + std::to_string(description.skillTotals[static_cast<size_t>(system)]);
    return text;
}

// Whether a placement holds a decoration that adds to no target: one placed only to lift a system
// out of its negative effect.
bool holdsLifter(const testing::ReferencePlacement& placement, const finder::SearchOptions& options)
{
    for (const std::vector<int>& pool : placement)
        for (int row : pool)
            if (std::none_of(
                    options.targets.begin(), options.targets.end(), [&](const finder::Target& target) {
                        return testing::pointsIn(decorationTable()[static_cast<size_t>(row)], target.system)
                            > 0;
                    }))
                return true;
    return false;
}

// What a run of random comparisons met, so a test can require that the cases were not trivial.
struct Tally {
    int searches = 0;
    int withSets = 0;
    int excluded = 0; // searches where no negative skills drops sets the targets alone allow
    int lifted = 0; // sets whose cheapest safe placement holds a lifting decoration
    int dearer = 0; // sets whose cheapest safe placement costs more than the cheapest for the targets
    int rerouted = 0; // dearer ones whose placement adds to the targets only (another way, no lift)
    int overEight = 0; // searches that watch more systems than the narrowest build holds
    int overSixteen = 0;
    int early = 0; // first sets found before the count, short of the whole answer
};

// The same sets by the free slots their placement leaves, or by the decorations it holds (each
// shown with the fewest), blocks searched one by one (nothing taken whole), in whichever build the
// searches need.
void compareBlockOrder(GameCatalogue& catalogue, const finder::SearchOptions& options, bool byDecorations)
{
    finder::SearchOptions shown = options;
    if (byDecorations)
        shown.placementShown = finder::SearchOptions::Shown::FewestDecorations;
    testing::ReferenceFinder reference(catalogue, shown);
    const std::vector<testing::ReferenceSet> expected
        = byDecorations ? reference.findByDecorations() : reference.findByFreeSlots();
    const auto keyOf = [&](const testing::ReferenceSet& set) {
        return byDecorations ? finder::decorationKey(set.decorations) : set.freeSlots;
    };
    const finder::BlockOrderedSets ordered = byDecorations
        ? finder::findSetsByDecorations(catalogue, options, {}, { 0, 1, 0, 4, 1 })
        : finder::findSetsByFreeSlots(catalogue, options, {}, { 0, 1, 0, 4, 1 });
    EXPECT_EQ(ordered.count(), expected.size());
    std::vector<finder::FoundSet> found;
    finder::BlockOrderedSets::Stream stream = ordered.stream();
    for (finder::FoundSet set; stream.next(set);)
        found.push_back(set);
    ASSERT_EQ(found.size(), expected.size());
    for (size_t i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i].rows, expected[i].rows) << "set " << i;
        EXPECT_EQ(ordered.keyOf(found[i]), keyOf(expected[i])) << "set " << i;
        EXPECT_EQ(found[i].decorations, reference.preferredPlacement(found[i].rows)) << "set " << i;
    }
    for (int f = 0; f <= finder::MostBlockKey; ++f)
        EXPECT_EQ(ordered.countAtLeast(f),
            static_cast<std::uint64_t>(std::count_if(expected.begin(), expected.end(),
                [&](const testing::ReferenceSet& set) { return keyOf(set) >= f; })))
            << f;
    if (!found.empty()) {
        const size_t middle = found.size() / 2;
        finder::FoundSet set;
        ASSERT_TRUE(ordered.streamAt(middle).next(set));
        EXPECT_EQ(set.rows, found[middle].rows);
    }
}

// The first sets found from the search allowing negative skills are the answer's own first sets,
// with its placements; asked for pages of one and of a few sets, walking few loose sets or enough
// for all of them (the whole answer then comes).
void expectFirstSetsOfAnswer(const GameCatalogue& catalogue, const finder::SearchOptions& options,
    const std::vector<finder::FoundSet>& whole, std::uint64_t loose, Tally& tally)
{
    struct Ask {
        std::uint64_t rows;
        std::uint64_t mostWalked;
    };
    for (const Ask ask : { Ask { 1, 4 }, Ask { 5, 16 }, Ask { 3, loose + 1 } }) {
        SCOPED_TRACE("first " + std::to_string(ask.rows) + ", walking " + std::to_string(ask.mostWalked));
        const std::optional<finder::SearchResult> first
            = finder::firstSetsWithoutNegativeSkills(catalogue, options, ask.rows, {}, ask.mostWalked);
        if (ask.mostWalked > loose) {
            EXPECT_EQ(first.has_value(), !whole.empty()) << "every loose set walked holds the whole answer";
        }
        if (!first)
            continue;
        const std::vector<finder::FoundSet> sets = testing::listAll(*first);
        ASSERT_EQ(sets.size(), first->count());
        ASSERT_LE(sets.size(), whole.size());
        EXPECT_TRUE(sets.size() >= ask.rows || sets.size() == whole.size());
        tally.early += sets.size() < whole.size() ? 1 : 0;
        for (size_t i = 0; i < sets.size(); ++i) {
            EXPECT_EQ(sets[i].rows, whole[i].rows) << "set " << i;
            EXPECT_EQ(sets[i].defence, whole[i].defence) << "set " << i;
            EXPECT_EQ(sets[i].decorations, whole[i].decorations) << "set " << i;
        }
        if (!sets.empty()) {
            const std::int64_t last = sets.back().defence;
            EXPECT_EQ(first->countAtLeast(last + 1),
                static_cast<std::uint64_t>(std::count_if(
                    sets.begin(), sets.end(), [&](const auto& s) { return s.defence > last; })));
            finder::FoundSet from;
            ASSERT_TRUE(first->streamFrom(last).next(from));
            EXPECT_EQ(from.defence, last);
        }
    }
}

void compareWithReference(
    std::uint64_t first, std::uint64_t last, bool conditions, Tally& tally, const Penalties& spread = {})
{
    for (std::uint64_t seed = first; seed <= last; ++seed) {
        Dice dice(seed);
        const auto catalogue = testing::loadedCatalogue(penaltyCatalogue(dice, conditions, spread));
        const finder::SearchOptions options = penaltyOptions(dice, *catalogue, conditions, 3, spread.targets);
        SCOPED_TRACE("seed " + std::to_string(seed) + ": " + describe(options));
        ++tally.searches;
        const int tracked = finder::detail::trackedSystems(*catalogue, options);
        tally.overEight += tracked > 8 ? 1 : 0;
        tally.overSixteen += tracked > 16 ? 1 : 0;

        testing::ReferenceFinder reference(*catalogue, options);
        const std::vector<testing::ReferenceSet> expected = reference.find();
        finder::SearchOptions plainOptions = options;
        plainOptions.noNegativeSkills = false;
        const std::vector<testing::ReferenceSet> plain
            = testing::ReferenceFinder(*catalogue, plainOptions).find();
        tally.withSets += expected.empty() ? 0 : 1;
        tally.excluded += plain.size() > expected.size() ? 1 : 0;
        for (const testing::ReferenceSet& set : expected) {
            EXPECT_EQ(set.fault, "") << "the reference's own placement, rows " << set.rows[0] << set.rows[1]
                                     << set.rows[2] << set.rows[3] << set.rows[4];
            const bool lifter = holdsLifter(set.placement, options);
            tally.lifted += lifter ? 1 : 0;
            const auto same = std::find_if(plain.begin(), plain.end(),
                [&](const testing::ReferenceSet& other) { return other.rows == set.rows; });
            if (same == plain.end()) {
                ADD_FAILURE() << "a set without negative skills that cannot meet the targets";
                continue;
            }
            const bool dearer
                = std::tie(set.slots, set.decorations) > std::tie(same->slots, same->decorations);
            tally.dearer += dearer ? 1 : 0;
            tally.rerouted += dearer && !lifter ? 1 : 0;
        }

        const finder::SearchResult result = finder::findSets(*catalogue, options);
        EXPECT_FALSE(result.stopped());
        EXPECT_EQ(result.count(), expected.size());
        const std::vector<finder::FoundSet> found = testing::listAll(result);
        ASSERT_EQ(found.size(), expected.size());
        finder::SetDescriber describer(*catalogue, options);
        for (size_t i = 0; i < found.size(); ++i) {
            SCOPED_TRACE("set " + std::to_string(i));
            EXPECT_EQ(found[i].rows, expected[i].rows);
            EXPECT_EQ(found[i].defence, expected[i].defence);
            const testing::PlacementCost cost
                = testing::expectBuildable(reference.working(), options, found[i]);
            EXPECT_EQ(cost.slots, expected[i].slots);
            EXPECT_EQ(cost.decorations, expected[i].decorations);
            EXPECT_EQ(negativesOf(describer.describe(found[i])), "");
            // The very placement: among the cheapest, the one each piece in turn prefers.
            EXPECT_EQ(found[i].decorations, reference.preferredPlacement(found[i].rows));
        }
        expectFirstSetsOfAnswer(*catalogue, options, found, plain.size(), tally);
        if (::testing::Test::HasFailure())
            return;
    }
}

TEST(NoNegativeSkillsAgainstReference, CountOrderAndPlacementsAgreeOnRandomCatalogues)
{
    Tally tally;
    compareWithReference(1, 300, false, tally);
    // The cases must not be trivial: the condition drops sets, lifting decorations and dearer
    // placements occur, and most searches fit this build.
    EXPECT_GT(tally.withSets, 60);
    EXPECT_GT(tally.excluded, 40);
    EXPECT_GT(tally.lifted, 20);
    EXPECT_GT(tally.dearer, 20);
    EXPECT_GT(tally.rerouted, 3);
    EXPECT_GT(tally.early, 40);
}

// Penalties in many systems at once: the search watches more systems than the narrower builds hold.
TEST(NoNegativeSkillsAgainstReference, AgreeWithPenaltiesInManySystems)
{
    Tally tally;
    compareWithReference(6001, 6100, false, tally, Penalties { 12, 18, 60, 8, -9 });
    EXPECT_GT(tally.withSets, 30);
    EXPECT_GT(tally.excluded, 30);
    EXPECT_GT(tally.overEight, 25);
    EXPECT_GT(tally.overSixteen, 0);
    EXPECT_GT(tally.early, 20);
}

// The orders by free slots and by decorations on the same catalogues, whose searches go to the
// wider builds too.
TEST(NoNegativeSkillsAgainstReference, TheOrdersByBlocksAgreeWithPenaltiesInManySystems)
{
    int withSets = 0;
    int overEight = 0;
    for (std::uint64_t seed = 6001; seed <= 6060; ++seed) {
        Dice dice(seed);
        const auto catalogue
            = testing::loadedCatalogue(penaltyCatalogue(dice, false, Penalties { 12, 18, 60, 8, -9 }));
        const finder::SearchOptions options = penaltyOptions(dice, *catalogue, false);
        SCOPED_TRACE("seed " + std::to_string(seed) + ": " + describe(options));
        overEight += finder::detail::trackedSystems(*catalogue, options) > 8 ? 1 : 0;
        for (const bool byDecorations : { false, true }) {
            SCOPED_TRACE(byDecorations ? "by decorations" : "by free slots");
            compareBlockOrder(*catalogue, options, byDecorations);
        }
        withSets += finder::findSets(*catalogue, options).count() > 0 ? 1 : 0;
        if (::testing::Test::HasFailure())
            return;
    }
    EXPECT_GT(withSets, 15);
    EXPECT_GT(overEight, 15);
}

// Nearly every piece with penalties in two or three of a few systems, which the targets'
// decorations drag down too: guards that many pieces share, kept out by the set's own slots or
// not, and prefixes whose children mostly fall to the bound of what the decorations can add.
TEST(NoNegativeSkillsAgainstReference, AgreeWhereMostPiecesCarryPenaltiesInTwoOrThreeSystems)
{
    Tally tally;
    Penalties crowded;
    crowded.fewest = 3;
    crowded.most = 5;
    crowded.anySystem = 10;
    crowded.perPiece = 3;
    crowded.fewestPerPiece = 2;
    compareWithReference(8001, 8060, false, tally, crowded);
    EXPECT_GT(tally.withSets, 30);
    EXPECT_GT(tally.excluded, 25);
    EXPECT_GT(tally.lifted, 300);
}

// Guards whose lifting decorations drag one another, round a cycle or down a chain, with penalties
// deep enough that many sets sit at the edge of a negative effect: how far decorations may drag
// each guard is narrowed step after step, each guard's drag by what the others may still lack,
// before a prefix counts one as kept out.
TEST(NoNegativeSkillsAgainstReference, AgreeWhereTheGuardsLiftingDecorationsDragOneAnother)
{
    // 41 lowers 42, 42 lowers 43 and 43 lowers 41; 39 and 40 lower each other, as do 61 and 67;
    // 8 lowers 3, 3 lowers 5, 5 lowers 2 and 2 lowers 65.
    constexpr int Cycle[] = { 41, 42, 43 };
    constexpr int CyclePenalties[] = { 41, 42, 43, 40 };
    constexpr int Chain[] = { 8, 3, 5 };
    constexpr int ChainPenalties[] = { 3, 5, 2, 65 };
    constexpr int Pairs[] = { 39, 61, 67 };
    constexpr int PairPenalties[] = { 39, 40, 61, 67 };
    struct Case {
        const char* what;
        std::span<const int> targets;
        std::span<const int> penalties;
        std::uint64_t firstSeed;
    };
    const Case cases[] = {
        { "a cycle of three", Cycle, CyclePenalties, 9001 },
        { "a chain of four", Chain, ChainPenalties, 9101 },
        { "two pairs", Pairs, PairPenalties, 9201 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Penalties spread;
        spread.fewest = 3;
        spread.most = 4;
        spread.anySystem = 0;
        spread.perPiece = 3;
        spread.fewestPerPiece = 1;
        spread.deepest = -7;
        spread.targets = c.targets;
        spread.systems = c.penalties;
        Tally tally;
        compareWithReference(c.firstSeed, c.firstSeed + 59, false, tally, spread);
        EXPECT_GT(tally.withSets, 20);
        EXPECT_GT(tally.excluded, 15);
        EXPECT_GT(tally.lifted, 50);
    }
}

TEST(NoNegativeSkillsAgainstReference, AgreeWithLeastDefenceResistancesFreeSlotsAndFixedRows)
{
    Tally tally;
    compareWithReference(1001, 1300, true, tally);
    EXPECT_GT(tally.withSets, 30);
    EXPECT_GT(tally.excluded, 20);
    // In the wider builds too, where a prefix skips the systems already at their cap: a part fixed
    // to a piece that adds to such a system raises the cap after it.
    Tally wider;
    compareWithReference(7001, 7150, true, wider, Penalties { 12, 18, 60, 8, -9 });
    EXPECT_GT(wider.withSets, 20);
    EXPECT_GT(wider.overEight, 30);
}

// With free slots asked for, the placement holding the fewest decorations may take more slots than
// the fewest: it must still leave them free.
TEST(NoNegativeSkillsAgainstReference, TheOrderByDecorationsAgreesWithTheConditions)
{
    int withSets = 0;
    int freeSlotsAsked = 0;
    for (std::uint64_t seed = 1001; seed <= 1080; ++seed) {
        Dice dice(seed);
        const auto catalogue = testing::loadedCatalogue(penaltyCatalogue(dice, true));
        const finder::SearchOptions options = penaltyOptions(dice, *catalogue, true);
        SCOPED_TRACE("seed " + std::to_string(seed) + ": " + describe(options));
        compareBlockOrder(*catalogue, options, true);
        const bool any = finder::findSets(*catalogue, options).count() > 0;
        withSets += any ? 1 : 0;
        freeSlotsAsked += any && options.minFreeSlots > 0 ? 1 : 0;
        if (::testing::Test::HasFailure())
            return;
    }
    EXPECT_GT(withSets, 15);
    EXPECT_GT(freeSlotsAsked, 3);
}

} // namespace
} // namespace varn

namespace varn {
namespace {

using Rows = std::array<int, PartCount>;
using Decorations = std::array<std::vector<int>, PartCount + 1>;
using testing::piece;

// The first decoration row giving `points` in `system` first.
int decorationRow(int system, int points)
{
    for (int row = 1; row < DecorationCount; ++row)
        if (decorationTable()[static_cast<size_t>(row)].system1 == system
            && decorationTable()[static_cast<size_t>(row)].points1 == points)
            return row;
    throw std::logic_error("no such decoration");
}

// Hand-made sets, each alone in its search (every part fixed to row 1 where it has a piece).
TEST(NoNegativeSkills, LiftingDecorationsOtherPlacementsAndDoomedSets)
{
    const int strength3 = decorationRow(31, 3); // 31 +3, 32 -1, two slots
    const int strength5 = decorationRow(31, 5); // 31 +5, 32 -1, three slots
    const int guard1 = decorationRow(32, 1); // 32 +1, one slot
    const int craft = decorationRow(10, 1); // 10 +1, 59 -1, one slot
    const int crisis = decorationRow(59, 1); // 59 +1, one slot
    ASSERT_EQ(decorationTable()[static_cast<size_t>(strength3)].points2, -1);
    ASSERT_EQ(decorationTable()[static_cast<size_t>(craft)].system2, 59);

    struct Case {
        const char* what;
        std::vector<CatalogueRow> pieces;
        std::vector<finder::Target> targets;
        int weaponSlots;
        std::optional<Decorations> placement; // the one shown, or none when the set is excluded
        Decorations plainPlacement; // the one shown without the condition
    };
    const Case cases[] = {
        { "32 at -10 from the pieces; only a decoration adding to no target lifts it",
            { piece(BodyPart::Head, "h", 5, 1).skill(31, 5).skill(32, -10) }, { { 31, 5 } }, 0,
            Decorations { { { guard1 } } }, Decorations {} },
        { "the same set without a slot to lift it",
            { piece(BodyPart::Head, "h", 5, 0).skill(31, 5).skill(32, -10) }, { { 31, 5 } }, 0, std::nullopt,
            Decorations {} },
        { "the cheapest placement for 31 (body, counted twice) takes 32 to -10; the head's dearer one does "
          "not",
            { piece(BodyPart::Head, "h", 5, 3).skill(32, -8), piece(BodyPart::Body, "b", 5, 2),
                piece(BodyPart::Waist, "w", 5, 0).bodyRepeat() },
            { { 31, 5 } }, 0, Decorations { { { strength5 } } }, Decorations { { {}, { strength3 } } } },
        { "16 has no decoration to lift it: the pieces doom the set",
            { piece(BodyPart::Head, "h", 5, 3).skill(31, 5).skill(16, -10) }, { { 31, 5 } }, 3, std::nullopt,
            Decorations {} },
        { "three times the body's -4 under a marked waist and legs: only the body's slot lifts enough",
            { piece(BodyPart::Head, "h", 5, 1).skill(31, 1), piece(BodyPart::Body, "b", 5, 1).skill(32, -4),
                piece(BodyPart::Waist, "w", 5, 0).bodyRepeat(),
                piece(BodyPart::Legs, "l", 5, 0).bodyRepeat() },
            { { 31, 1 } }, 0, Decorations { { {}, { guard1 } } }, Decorations {} },
        { "59 at -12 activates nothing; three decorations for 10 take it to -15, a fourth lifts it",
            { piece(BodyPart::Head, "h", 5, 3).skill(59, -12), piece(BodyPart::Body, "b", 5, 1) },
            { { 10, 3 } }, 0, Decorations { { { craft, craft, craft }, { crisis } } },
            Decorations { { { craft, craft, craft } } } },
        { "a marked head's slots hold nothing: the weapon lifts 32",
            { piece(BodyPart::Head, "h", 5, 3).bodyRepeat(),
                piece(BodyPart::Arms, "a", 5, 0).skill(31, 5).skill(32, -10) },
            { { 31, 5 } }, 1, Decorations { { {}, {}, {}, {}, {}, { guard1 } } }, Decorations {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto catalogue = testing::loadedCatalogue(c.pieces);
        finder::SearchOptions options = testing::searchFor(c.targets, c.weaponSlots);
        Rows rows {};
        for (size_t p = 0; p < PartCount; ++p)
            if (catalogue->working[p].count > 1) {
                options.allowedRows[p] = { false, true };
                rows[p] = 1;
            }

        const std::vector<finder::FoundSet> plain = testing::listAll(finder::findSets(*catalogue, options));
        ASSERT_EQ(plain.size(), 1u);
        EXPECT_EQ(plain[0].decorations, c.plainPlacement);

        options.noNegativeSkills = true;
        const std::vector<finder::FoundSet> found = testing::listAll(finder::findSets(*catalogue, options));
        const std::vector<testing::ReferenceSet> expected
            = testing::ReferenceFinder(*catalogue, options).find();
        ASSERT_EQ(found.size(), c.placement ? 1u : 0u);
        ASSERT_EQ(expected.size(), found.size()) << "the reference";
        if (!c.placement)
            continue;
        EXPECT_EQ(found[0].rows, rows);
        EXPECT_EQ(found[0].decorations, *c.placement);
        testing::expectBuildable(*catalogue, options, found[0]);
        EXPECT_EQ(negativesOf(finder::describeSet(*catalogue, options, found[0])), "");
        EXPECT_EQ(expected[0].fault, "");
        const testing::PlacementCost cost = testing::costOf(*c.placement);
        EXPECT_EQ(expected[0].slots, cost.slots) << "the reference";
        EXPECT_EQ(expected[0].decorations, cost.decorations) << "the reference";
    }
}

} // namespace
} // namespace varn

namespace varn {
namespace {

// The closest sets: a target may fall short, no system may turn negative; the least shortfall,
// the whole listing and each placement's cost agree with the reference.
// Targets raised by up to `raisedBy` points each; counts the searches with a shortfall, with none
// possible, and with a least shortfall of 40 or more.
struct ClosestTally {
    int withShortfall = 0;
    int none = 0;
    int large = 0;
};
// Each search is asked with each of `controls`, against the one reference.
void compareClosestWithoutNegatives(std::uint64_t first, std::uint64_t last, int raisedBy,
    ClosestTally& tally, const std::vector<finder::SearchControl>& controls = { {} })
{
    int& withShortfall = tally.withShortfall;
    int& none = tally.none;
    for (std::uint64_t seed = first; seed <= last; ++seed) {
        Dice dice(seed);
        const bool conditions = seed % 2 == 0;
        const auto catalogue = testing::loadedCatalogue(penaltyCatalogue(dice, conditions));
        finder::SearchOptions options = penaltyOptions(dice, *catalogue, conditions);
        for (finder::Target& target : options.targets)
            target.points = std::min(target.points + dice.between(0, raisedBy), finder::MaxTargetPoints);
        SCOPED_TRACE("seed " + std::to_string(seed) + ": " + describe(options));

        testing::ReferenceFinder reference(*catalogue, options);
        std::vector<testing::ReferenceSet> expected;
        const int least = reference.closest(expected);
        for (size_t asked = 0; asked < controls.size(); ++asked) {
            SCOPED_TRACE("control " + std::to_string(asked));
            const finder::ClosestSets closest = finder::findClosestSets(*catalogue, options, controls[asked]);
            ASSERT_EQ(closest.shortfall, least);
            EXPECT_EQ(closest.sets.count(), expected.size());
            const std::vector<finder::FoundSet> found = testing::listAll(closest.sets);
            ASSERT_EQ(found.size(), expected.size());
            finder::SetDescriber describer(*catalogue, options);
            for (size_t i = 0; i < found.size(); ++i) {
                SCOPED_TRACE("set " + std::to_string(i));
                EXPECT_EQ(found[i].rows, expected[i].rows);
                EXPECT_EQ(found[i].defence, expected[i].defence);
                EXPECT_EQ(expected[i].fault, "") << "the reference's own placement";
                const finder::SetDescription description = describer.describe(found[i]);
                EXPECT_EQ(negativesOf(description), "");
                int total = 0;
                for (int lacking : description.shortfall)
                    total += lacking;
                EXPECT_EQ(total, least);
                const testing::PlacementCost cost = testing::costOf(found[i].decorations);
                EXPECT_EQ(cost.slots, expected[i].slots);
                EXPECT_EQ(cost.decorations, expected[i].decorations);
                EXPECT_EQ(found[i].decorations, reference.preferredPlacement(found[i].rows, least));
            }
        }
        withShortfall += least > 0 ? 1 : 0;
        none += least < 0 ? 1 : 0;
        tally.large += least >= 40 ? 1 : 0;
        if (::testing::Test::HasFailure())
            return;
    }
}

TEST(NoNegativeSkillsAgainstReference, ClosestSetsAgree)
{
    ClosestTally tally;
    compareClosestWithoutNegatives(2001, 2120, 12, tally); // often out of reach
    EXPECT_GT(tally.withShortfall, 30);
    EXPECT_GT(tally.none, 3); // every set turns negative whatever it places
}

// Far from the targets, where a probe allows much shortfall and the guards must still hold.
TEST(NoNegativeSkillsAgainstReference, ClosestSetsAgreeWhereTheLeastShortfallIsLarge)
{
    ClosestTally tally;
    compareClosestWithoutNegatives(2201, 2230, 40, tally);
    EXPECT_GT(tally.large, 8);
}

// The closest sets are first searched over the rows of those without the condition, one shortfall
// after another while those sets are few, then over every row from the shortfall reached: every
// row at once, after one shortfall, and once those sets are more than three answer the same.
TEST(NoNegativeSkillsAgainstReference, ClosestSetsAgreeHoweverFarTheRowsOfThoseWithoutTheConditionServe)
{
    std::vector<finder::SearchControl> controls(3);
    controls[0].closestAmongSteps = 0;
    controls[1].closestAmongSteps = 1;
    controls[2].closestAmongSets = 3;
    ClosestTally tally;
    compareClosestWithoutNegatives(2001, 2060, 12, tally, controls);
    EXPECT_GT(tally.withShortfall, 15);
}

// The most a target reaches with the other targets met and nothing negative, against a binary
// search over the reference's sets.
TEST(NoNegativeSkillsAgainstReference, TheMostATargetReachesAgrees)
{
    int changed = 0;
    for (std::uint64_t seed = 3001; seed <= 3080; ++seed) {
        Dice dice(seed);
        const bool conditions = seed % 2 == 0;
        const auto catalogue = testing::loadedCatalogue(penaltyCatalogue(dice, conditions));
        const finder::SearchOptions options = penaltyOptions(dice, *catalogue, conditions, 2);
        SCOPED_TRACE("seed " + std::to_string(seed) + ": " + describe(options));
        auto hasSets = [&](const finder::SearchOptions& asked) {
            return !testing::ReferenceFinder(*catalogue, asked).find().empty();
        };
        finder::SearchOptions others = options;
        if (others.targets.size() == 1)
            others.targets[0].points = -1000; // nothing else to meet but the conditions
        else
            others.targets.erase(others.targets.begin());
        int expected = -1;
        if (hasSets(others)) {
            int low = 0;
            int high = 200;
            finder::SearchOptions asked = options;
            while (low < high) {
                asked.targets[0].points = (low + high + 1) / 2;
                if (hasSets(asked))
                    low = asked.targets[0].points;
                else
                    high = asked.targets[0].points - 1;
            }
            expected = low;
        }
        EXPECT_EQ(finder::maxReachablePoints(*catalogue, options, 0), expected);
        finder::SearchOptions plain = options;
        plain.noNegativeSkills = false;
        changed += finder::maxReachablePoints(*catalogue, plain, 0) != expected ? 1 : 0;
        if (::testing::Test::HasFailure())
            return;
    }
    EXPECT_GT(changed, 10); // the condition must often change the answer
}

// Each other system's most points in a qualifying set: for the systems the penalties and the
// targets' decorations drag down (where the condition bites) and a few others.
TEST(NoNegativeSkillsAgainstReference, ExtraSkillsAgree)
{
    int withSets = 0;
    int changed = 0;
    for (std::uint64_t seed = 4001; seed <= 4040; ++seed) {
        Dice dice(seed);
        const bool conditions = seed % 2 == 0;
        const auto catalogue = testing::loadedCatalogue(penaltyCatalogue(dice, conditions));
        const finder::SearchOptions options = penaltyOptions(dice, *catalogue, conditions, 2);
        SCOPED_TRACE("seed " + std::to_string(seed) + ": " + describe(options));
        const finder::ExtraSkills extra = finder::findExtraSkills(*catalogue, options);
        // The other way too: a search of few sets may ask each set alone, which the probes then
        // never see.
        finder::SearchControl byProbes;
        byProbes.extraWay = finder::SearchControl::ExtraWay::ByProbes;
        const finder::ExtraSkills probed = finder::findExtraSkills(*catalogue, options, byProbes);
        testing::ReferenceFinder reference(*catalogue, options);
        EXPECT_FALSE(extra.stopped);
        EXPECT_EQ(extra.count, reference.find().size());
        finder::SearchOptions plainOptions = options;
        plainOptions.noNegativeSkills = false;
        const finder::ExtraSkills plain = finder::findExtraSkills(*catalogue, plainOptions);
        std::vector<int> systems(std::begin(PenaltySystems), std::end(PenaltySystems));
        for (int k = 0; k < 4; ++k)
            systems.push_back(dice.between(0, SkillSystemCount - 1));
        for (int system : systems) {
            if (std::any_of(options.targets.begin(), options.targets.end(),
                    [&](const finder::Target& target) { return target.system == system; }))
                continue;
            const std::optional<int> most = reference.mostPoints(system);
            EXPECT_EQ(extra.most[static_cast<size_t>(system)], most.value_or(finder::ExtraSkills::Unknown))
                << "system " << system;
            EXPECT_EQ(probed.most[static_cast<size_t>(system)], most.value_or(finder::ExtraSkills::Unknown))
                << "system " << system << ", by probes";
            changed
                += plain.most[static_cast<size_t>(system)] != extra.most[static_cast<size_t>(system)] ? 1 : 0;
        }
        withSets += extra.count > 0 ? 1 : 0;
        if (::testing::Test::HasFailure())
            return;
    }
    EXPECT_GT(withSets, 10);
    EXPECT_GT(changed, 20);
}

// Each probe is first asked of searches watching fewer of its guards: one that finds no set fails
// the probe, a set of one that keeps out of every negative effect as placed meets it. However far
// those searches go (none, every probe then counted with all its guards; rounds that look at one
// set or two, so that later rounds and sets decide) the answers are the reference's.
TEST(NoNegativeSkillsAgainstReference, ExtraSkillsAgreeHoweverFarTheSearchesWithFewerGuardsGo)
{
    struct Way {
        const char* name;
        int rounds;
        int sets;
    };
    constexpr Way Ways[] = {
        { "no such search", 0, 16 },
        { "one round of one set", 1, 1 },
        { "rounds of one set", 6, 1 },
        { "rounds of two sets", 6, 2 },
    };
    Penalties spread;
    spread.mostPieces = 4; // more sets than a round looks at
    spread.fewest = 3; // and penalties enough that one guard watched seldom keeps every set out
    spread.most = 6;
    spread.perPiece = 3;
    int withSets = 0;
    int changed = 0;
    for (std::uint64_t seed = 4101; seed <= 4114; ++seed) {
        Dice dice(seed);
        const bool conditions = seed % 3 == 0;
        const auto catalogue = testing::loadedCatalogue(penaltyCatalogue(dice, conditions, spread));
        const finder::SearchOptions options = penaltyOptions(dice, *catalogue, conditions, 2);
        SCOPED_TRACE("seed " + std::to_string(seed) + ": " + describe(options));
        testing::ReferenceFinder reference(*catalogue, options);
        std::vector<int> systems(std::begin(PenaltySystems), std::end(PenaltySystems));
        for (int k = 0; k < 3; ++k)
            systems.push_back(dice.between(0, SkillSystemCount - 1));
        std::vector<std::pair<int, int>> expected; // system, most points
        for (int system : systems)
            if (std::none_of(options.targets.begin(), options.targets.end(),
                    [&](const finder::Target& target) { return target.system == system; }))
                expected.emplace_back(
                    system, reference.mostPoints(system).value_or(finder::ExtraSkills::Unknown));
        finder::SearchOptions plainOptions = options;
        plainOptions.noNegativeSkills = false;
        const finder::ExtraSkills plain = finder::findExtraSkills(*catalogue, plainOptions);
        for (const Way& way : Ways) {
            SCOPED_TRACE(way.name);
            finder::SearchControl control;
            control.extraWay = finder::SearchControl::ExtraWay::ByProbes;
            control.extraFewerGuardRounds = way.rounds;
            control.extraLookedAtSets = way.sets;
            const finder::ExtraSkills extra = finder::findExtraSkills(*catalogue, options, control);
            EXPECT_FALSE(extra.stopped);
            for (const auto& [system, most] : expected)
                EXPECT_EQ(extra.most[static_cast<size_t>(system)], most) << "system " << system;
        }
        for (const auto& [system, most] : expected)
            changed += plain.most[static_cast<size_t>(system)] != most ? 1 : 0;
        withSets += reference.find().empty() ? 0 : 1;
        if (::testing::Test::HasFailure())
            return;
    }
    EXPECT_GT(withSets, 10);
    EXPECT_GT(changed, 15); // the condition must often lower the answer
}

} // namespace
} // namespace varn

namespace varn {
namespace {

// The closest sets may let a target fall short, never a system out of its negative effect: a set
// one point into a negative band is no closer than one whose target misses by two.
TEST(NoNegativeSkills, ClosestSetsNeverTradeANegativeSkillForShortfall)
{
    const auto catalogue = testing::loadedCatalogue({
        testing::piece(BodyPart::Head, "meets 31 with 32 at -10", 9).skill(31, 5).skill(32, -10),
        testing::piece(BodyPart::Head, "31 short by 2", 5).skill(31, 3),
    });
    finder::SearchOptions options = testing::searchFor({ { 31, 5 } });
    options.noNegativeSkills = true;
    const finder::ClosestSets closest = finder::findClosestSets(*catalogue, options);
    EXPECT_EQ(closest.shortfall, 2);
    const std::vector<finder::FoundSet> found = testing::listAll(closest.sets);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].rows, (Rows { 2, 0, 0, 0, 0 }));
    std::vector<testing::ReferenceSet> expected;
    EXPECT_EQ(testing::ReferenceFinder(*catalogue, options).closest(expected), 2);
    // The most 31 reaches without a negative skill is the second piece's 3.
    EXPECT_EQ(finder::maxReachablePoints(*catalogue, options, 0), 3);
}

} // namespace
} // namespace varn

namespace varn {
namespace {

using testing::piece;

// A system no negative skills would watch is left out only where no set that meets the targets
// can come into its negative effect, its decorations' pull included; the count stays the
// reference's either way.
TEST(NoNegativeSkills, AWatchedSystemIsLeftOutOnlyWhereNoQualifyingSetCanTurnNegative)
{
    struct Case {
        const char* what;
        std::vector<CatalogueRow> pieces;
        int weaponSlots;
        bool leftOut; // 32 proved harmless
    };
    const Case cases[] = {
        { "the head at 32 -10 meets 31 itself",
            { piece(BodyPart::Head, "penalty", 5, 0).skill(31, 5).skill(32, -10),
                piece(BodyPart::Head, "plain", 5, 0).skill(31, 5) },
            0, false },
        { "the head at 32 -10 can never meet 31",
            { piece(BodyPart::Head, "penalty", 5, 0).skill(32, -10),
                piece(BodyPart::Head, "plain", 5, 0).skill(31, 5) },
            0, true },
        { "the weapon's slots let the head at 32 -10 meet 31",
            { piece(BodyPart::Head, "penalty", 5, 0).skill(32, -10),
                piece(BodyPart::Head, "plain", 5, 0).skill(31, 5) },
            3, false },
        { "32 -9 is harmless, but the decorations for 31 can pull it lower",
            { piece(BodyPart::Head, "penalty", 5, 3).skill(31, 2).skill(32, -9),
                piece(BodyPart::Head, "plain", 5, 0).skill(31, 5) },
            0, false },
        { "32 -9 with 31 met by the pieces and no slot to pull it lower",
            { piece(BodyPart::Head, "penalty", 5, 0).skill(31, 5).skill(32, -9),
                piece(BodyPart::Head, "plain", 5, 3).skill(31, 2) },
            0, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto catalogue = testing::loadedCatalogue(c.pieces);
        finder::SearchOptions options = testing::searchFor({ { 31, 5 } }, c.weaponSlots);
        options.noNegativeSkills = true;
        const std::vector<finder::Target> watched = finder::detail::negativeGuards(*catalogue, options, 0);
        ASSERT_TRUE(std::any_of(
            watched.begin(), watched.end(), [](const finder::Target& t) { return t.system == 32; }));
        const finder::SearchOptions proved = finder::withHarmlessProven(*catalogue, options, {});
        EXPECT_EQ(proved.provenHarmless[32], c.leftOut);
        const std::vector<finder::FoundSet> found = testing::listAll(finder::findSets(*catalogue, options));
        EXPECT_EQ(found.size(), testing::ReferenceFinder(*catalogue, options).find().size());
    }
}

// The extra skills add a target, and with it decorations that may pull a system the targets alone
// leave harmless: 65 at -9 on the only head that meets 31 is harmless until decorations for 2
// (each taking a point of 65) are placed.
TEST(NoNegativeSkills, ExtraSkillsWatchWhatTheirOwnDecorationsPull)
{
    const auto catalogue = testing::loadedCatalogue({
        piece(BodyPart::Head, "meets 31 at 65 -9", 5, 3).skill(31, 5).skill(65, -9),
        piece(BodyPart::Head, "65 -10 and never meets 31", 5, 0).skill(65, -10),
    });
    finder::SearchOptions options = testing::searchFor({ { 31, 5 } }, 0);
    options.noNegativeSkills = true;
    const finder::ExtraSkills extra = finder::findExtraSkills(*catalogue, options);
    testing::ReferenceFinder reference(*catalogue, options);
    for (int system : { 2, 65 })
        EXPECT_EQ(extra.most[static_cast<size_t>(system)],
            reference.mostPoints(system).value_or(finder::ExtraSkills::Unknown))
            << "system " << system;
}

} // namespace
} // namespace varn

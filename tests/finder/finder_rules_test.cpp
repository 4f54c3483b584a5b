// The finder's rules on hand-made catalogues, one per way a finder can go wrong: negative points,
// negative second points of decorations, body decorations under marked waist and legs, real slot
// sizes, the placement shown, and counts far beyond 32 bits.

#include <gtest/gtest.h>

#include "catalogue/skill_effects.h"
#include "finder/finder.h"
#include "finder/space/search_space.h"
#include "finder_checks.h"
#include "support/catalogue_builder.h"

namespace varn {
namespace {

using finder::FoundSet;
using finder::SearchOptions;
using finder::Target;
using testing::CatalogueRow;
using testing::piece;
using testing::searchFor;
using Rows = std::array<int, PartCount>;
using Decorations = std::array<std::vector<int>, PartCount + 1>;

// Decoration rows used below.
constexpr int Strength1 = 1; // 31 +1, 32 -1, one slot
constexpr int Strength5 = 3; // 31 +5, 32 -1, three slots
constexpr int Resist1 = 76; // 38 +1, one slot
constexpr int Resist3 = 77; // 38 +3, two slots
constexpr int Resist5 = 78; // 38 +5, three slots
constexpr int CraftA = 25; // 10 +1, one slot, same as row 26
constexpr int CraftB = 26;

Decorations placed(std::vector<int> head = {}, std::vector<int> body = {}, std::vector<int> arms = {},
    std::vector<int> waist = {}, std::vector<int> legs = {}, std::vector<int> weapon = {})
{
    return Decorations { std::move(head), std::move(body), std::move(arms), std::move(waist), std::move(legs),
        std::move(weapon) };
}

struct Listing {
    std::uint64_t count = 0;
    std::vector<FoundSet> sets;
};

// Searches, lists everything and checks every shown placement against the normal evaluation.
Listing search(const std::vector<CatalogueRow>& rows, const SearchOptions& options)
{
    const auto catalogue = testing::loadedCatalogue(rows);
    const finder::SearchResult result = finder::findSets(*catalogue, options);
    Listing listing { result.count(), testing::listAll(result) };
    EXPECT_EQ(listing.sets.size(), listing.count);
    for (const FoundSet& set : listing.sets)
        testing::expectBuildable(*catalogue, options, set);
    return listing;
}

std::vector<Rows> rowsOf(const Listing& listing)
{
    std::vector<Rows> rows;
    for (const FoundSet& set : listing.sets)
        rows.push_back(set.rows);
    return rows;
}

TEST(FinderRules, NegativePiecePointsCountWhereverTheyCome)
{
    // A sum clamped at the asked points before the arms' -2 would lose (head, arms).
    const Listing listing = search(
        { piece(BodyPart::Head, "plus", 5).skill(32, 3), piece(BodyPart::Arms, "minus", 7).skill(32, -2) },
        searchFor({ { 32, 1 } }));
    EXPECT_EQ(rowsOf(listing), (std::vector<Rows> { { 1, 0, 1, 0, 0 }, { 1, 0, 0, 0, 0 } }));
}

TEST(FinderRules, NegativeSecondPointsOfDecorationsCount)
{
    // Only the three-slot decoration gives 31 its 5 points, and it takes 1 from 32: the body's own
    // point in 32 is then gone unless the arms add one.
    const Listing listing = search(
        {
            piece(BodyPart::Body, "three slots", 10, 3).skill(32, 1),
            piece(BodyPart::Arms, "guard", 4).skill(32, 1),
            piece(BodyPart::Arms, "plain", 3),
        },
        searchFor({ { 31, 5 }, { 32, 1 } }));
    ASSERT_EQ(rowsOf(listing), (std::vector<Rows> { { 0, 1, 1, 0, 0 } }));
    EXPECT_EQ(listing.sets[0].decorations, placed({}, { Strength5 }));
}

TEST(FinderRules, MarkedWaistAndLegsMultiplyTheBodyWithItsDecorations)
{
    // (2 + 1) x 3 = 9 only with both marks and the decoration counted three times; the marked
    // waist's own points and slots count nothing.
    const std::vector<CatalogueRow> rows {
        piece(BodyPart::Body, "body", 10, 1).skill(31, 2),
        piece(BodyPart::Waist, "marked waist", 3, 3).skill(31, 9).bodyRepeat(),
        piece(BodyPart::Legs, "marked legs", 2).bodyRepeat(),
    };
    const Listing listing = search(rows, searchFor({ { 31, 9 } }));
    ASSERT_EQ(rowsOf(listing), (std::vector<Rows> { { 0, 1, 0, 1, 1 } }));
    EXPECT_EQ(listing.sets[0].decorations, placed({}, { Strength1 }));

    // 6: with both marks the body alone gives 2 x 3; with one, (2 + 1) x 2 needs its decoration.
    const Listing doubled = search(rows, searchFor({ { 31, 6 } }));
    EXPECT_EQ(
        rowsOf(doubled), (std::vector<Rows> { { 0, 1, 0, 1, 1 }, { 0, 1, 0, 1, 0 }, { 0, 1, 0, 0, 1 } }));
}

TEST(FinderRules, AMarkedBodyAndTheWeaponUnderAMarkedLegsPieceCountAsUsual)
{
    const Listing listing = search({ piece(BodyPart::Body, "marked body", 10).skill(31, 1).bodyRepeat(),
                                       piece(BodyPart::Legs, "marked legs", 2).bodyRepeat() },
        searchFor({ { 31, 2 } }, 1));
    // Body 1 (x2 under the marked legs) or body 1 + the weapon's decoration.
    EXPECT_EQ(rowsOf(listing), (std::vector<Rows> { { 0, 1, 0, 0, 1 }, { 0, 1, 0, 0, 0 } }));
    EXPECT_EQ(listing.sets[0].decorations, Decorations {});
    EXPECT_EQ(listing.sets[1].decorations, placed({}, {}, {}, {}, {}, { Strength1 }));
}

TEST(FinderRules, DecorationsNeedRealSlotsInOnePiece)
{
    const std::vector<CatalogueRow> rows {
        piece(BodyPart::Head, "three slots", 9, 3),
        piece(BodyPart::Head, "two slots", 8, 2),
        piece(BodyPart::Arms, "one slot", 1, 1),
    };
    struct Case {
        int points;
        std::vector<Rows> sets;
        std::vector<Decorations> placements;
    };
    const Case cases[] = {
        // 6 fits one way only: the three-slot decoration in the head, the one-slot one in the arms.
        { 6, { { 1, 0, 1, 0, 0 } }, { placed({ Resist5 }, {}, { Resist1 }) } },
        // 5: the size-3 decoration alone is cheaper than 3 + 1 + 1; two slots and one hold only 4,
        // however many slots the pieces have together.
        { 5, { { 1, 0, 1, 0, 0 }, { 1, 0, 0, 0, 0 } }, { placed({ Resist5 }), placed({ Resist5 }) } },
        // 4: three slots take the size-3 decoration alone (one decoration rather than 3 + 1); two
        // slots and one slot take 3 + 1, one in each piece. Equal defence goes by rows.
        { 4, { { 1, 0, 1, 0, 0 }, { 1, 0, 0, 0, 0 }, { 2, 0, 1, 0, 0 } },
            { placed({ Resist5 }), placed({ Resist5 }), placed({ Resist3 }, {}, { Resist1 }) } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points);
        const Listing listing = search(rows, searchFor({ { 38, c.points } }));
        EXPECT_EQ(rowsOf(listing), c.sets);
        for (size_t i = 0; i < listing.sets.size() && i < c.placements.size(); ++i)
            EXPECT_EQ(listing.sets[i].decorations, c.placements[i]) << i;
    }
}

TEST(FinderRules, EqualPlacementsFillTheEarlierPiecesFirstWithTheSmallerRow)
{
    const std::vector<CatalogueRow> rows { piece(BodyPart::Head, "h", 1, 1),
        piece(BodyPart::Arms, "a", 1, 1) };
    struct Case {
        Target target;
        Decorations placement;
    };
    const Case cases[] = {
        { { 31, 1 }, placed({ Strength1 }) },
        { { 10, 1 }, placed({ CraftA }) },
        { { 10, 2 }, placed({ CraftA }, {}, { CraftA }) },
        { { 10, 3 }, placed({ CraftA }, {}, { CraftA }, {}, {}, { CraftA }) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.points);
        const Listing listing = search(rows, searchFor({ c.target }, 1));
        ASSERT_FALSE(listing.sets.empty());
        EXPECT_EQ(listing.sets[0].rows, (Rows { 1, 0, 1, 0, 0 }));
        EXPECT_EQ(listing.sets[0].decorations, c.placement);
    }
    static_assert(CraftB == CraftA + 1, "two rows of the same decoration");
}

TEST(FinderRules, CountsEveryTupleExactlyFarBeyond32Bits)
{
    // 240 pieces a part (the catalogue's 1202 rows allow no more on all five), alike but for their
    // defence; the weapon's decoration meets the target for every one of the 241^5 tuples.
    std::vector<CatalogueRow> rows;
    for (BodyPart part : AllParts)
        for (int i = 1; i <= 240; ++i)
            rows.push_back(piece(part, "p", i % 7));
    const auto catalogue = testing::loadedCatalogue(rows);
    const finder::SearchResult result = finder::findSets(*catalogue, searchFor({ { 31, 1 } }, 1));
    EXPECT_EQ(result.count(), 812990017201ull);

    finder::SearchResult::Stream stream = result.stream();
    const std::vector<Rows> first { { 6, 6, 6, 6, 6 }, { 6, 6, 6, 6, 13 }, { 6, 6, 6, 6, 20 } };
    for (const Rows& expected : first) {
        FoundSet set;
        ASSERT_TRUE(stream.next(set));
        EXPECT_EQ(set.rows, expected);
        EXPECT_EQ(set.defence, 30);
        EXPECT_EQ(set.decorations[PartCount], std::vector<int> { Strength1 });
    }
}

TEST(FinderRules, FixedAndExcludedRowsLimitTheParts)
{
    std::vector<CatalogueRow> rows;
    for (BodyPart part : AllParts)
        for (int i = 1; i <= 3; ++i)
            rows.push_back(piece(part, "p", i));
    SearchOptions options = searchFor({ { 31, 1 } }, 1);
    options.allowedRows[0] = { false, false, true }; // head fixed to row 2; row 3 is beyond the vector
    options.allowedRows[2] = { false, true, true, true }; // arms must hold a piece
    options.allowedRows[4] = { true, true, false, true }; // legs: row 2 refused
    const Listing listing = search(rows, options);
    EXPECT_EQ(listing.count, 1u * 4 * 3 * 4 * 3);
    for (const FoundSet& set : listing.sets) {
        EXPECT_EQ(set.rows[0], 2);
        EXPECT_NE(set.rows[2], 0);
        EXPECT_NE(set.rows[4], 2);
    }
    EXPECT_EQ(listing.sets.front().rows, (Rows { 2, 3, 3, 3, 3 }));
}

// No negative skills keeps each system at or above one total: right only if every total below it
// activates a negative effect and none above it does. The widest build has room for every system
// with a negative effect beside eight targets and one more system for the extra skills.
TEST(FinderRules, EachSystemsNegativeEffectsStartBelowOneTotalAndAllFitTheWidestBuild)
{
    int withNegative = 0;
    for (int system = 0; system < SkillSystemCount; ++system) {
        SCOPED_TRACE(system);
        const std::optional<int> harmless = finder::detail::lowestHarmlessTotal(system);
        withNegative += harmless ? 1 : 0;
        for (int total = -200; total <= 9; ++total)
            EXPECT_EQ(lookUpEffect(system, total).has_value(), harmless && total < *harmless) << total;
    }
    EXPECT_GT(withNegative, 0);
    EXPECT_LE(finder::MaxTargets + withNegative + 1, 48);
}

} // namespace
} // namespace varn

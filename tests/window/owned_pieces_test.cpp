/*
 * Checks how a list of owned pieces is matched against a catalogue whose rows may have moved since
 * the list was made. An entry carries a part, a master row, a level and a name; `placed` turns the
 * entries into levels by master row, and the window rows, the working row filters and the made
 * levels of a set are all worked out from that match. Marking and unmarking change the entries
 * themselves, and entries that match nothing are kept until they are let go.
 */
#include "window/owned_pieces.h"

#include <gtest/gtest.h>

#include "support/catalogue_builder.h"

namespace varn {
namespace {

using testing::CatalogueRow;
using testing::loadedCatalogue;

// Helms 1..3, the second for gunners only; one mail.
std::unique_ptr<GameCatalogue> catalogue()
{
    // Master rows count from 1 within each part, so the mail is body row 1.
    return loadedCatalogue({
        CatalogueRow::piece("頭", "鉄の兜"),
        CatalogueRow::piece("頭", "銃の兜").marks("", "*", "*", "*"),
        CatalogueRow::piece("頭", "角 の 兜"),
        CatalogueRow::piece("胴", "鉄の鎧"),
    });
}

TEST(OwnedPieces, AreFoundAtTheirRowOrByNameWhenMovedAndMissingOnesAreKept)
{
    const auto cat = catalogue();
    const OwnedPieces owned({
        { BodyPart::Head, 3, 4, "角 の 兜" }, // where it was
        { BodyPart::Head, 9, 2, "鉄の兜" }, // moved to row 1
        { BodyPart::Head, 2, 6, "消えた兜" }, // gone: row 2 is another piece now
        { BodyPart::Body, 1, 7, "鉄の兜" }, // a helm's name under the body finds nothing
    });
    const OwnedLevels placed = owned.placed(*cat);
    // One result for each entry, in the order of the entries.
    EXPECT_EQ(placed.rowOf, (std::vector<std::optional<int>> { 3, 1, std::nullopt, std::nullopt }));
    // Indexed by master row, with row 0 for no piece. The moved entry gives its level 2 to row 1,
    // and row 2 stays at 0 because its name no longer matches.
    EXPECT_EQ(placed.level[0], (std::vector<int> { 0, 2, 0, 4 }));
    EXPECT_EQ(placed.level[1], (std::vector<int> { 0, 0 }));

    const std::vector<OwnedWindowRow> rows = ownedWindowRows(*cat, owned);
    ASSERT_EQ(rows.size(), 6u); // four pieces of the catalogue, then the two missing entries
    EXPECT_EQ(rows[0].name, "鉄の兜");
    EXPECT_EQ(rows[0].level, 2);
    // `entry` is an index into the owned list, not a row: the iron helm was listed second.
    EXPECT_EQ(rows[0].entry, 1u);
    EXPECT_EQ(rows[1].name, "銃の兜");
    EXPECT_EQ(rows[1].entry, std::nullopt);
    EXPECT_EQ(rows[1].level, 0);
    // A missing entry has no master row, so its name and level come from the entry itself.
    EXPECT_EQ(rows[4].masterRow, std::nullopt);
    EXPECT_EQ(rows[4].name, "消えた兜");
    EXPECT_EQ(rows[4].level, 6);
    EXPECT_EQ(rows[5].part, BodyPart::Body);
    EXPECT_EQ(rows[5].entry, 3u);
}

TEST(OwnedPieces, AnEntryAtItsRowKeepsItFromAnEarlierOneFoundByName)
{
    const auto cat = catalogue();
    // The first entry would find row 1 by name, but the second already stands there under the
    // right name. Entries at their own row must therefore be placed before any search by name; a
    // single pass in list order would give row 1 the level 2.
    const OwnedLevels placed
        = OwnedPieces({ { BodyPart::Head, 9, 2, "鉄の兜" }, { BodyPart::Head, 1, 5, "鉄の兜" } })
              .placed(*cat);
    EXPECT_EQ(placed.rowOf, (std::vector<std::optional<int>> { std::nullopt, 1 }));
    EXPECT_EQ(placed.at(BodyPart::Head, 1), 5);
}

TEST(OwnedPieces, MarkingTakesTheCatalogueRowAndNameAndChangesTheLevelOfAnOwnedOne)
{
    const auto cat = catalogue();
    OwnedPieces owned({ { BodyPart::Head, 8, 2, "鉄の兜" }, { BodyPart::Head, 2, 6, "消えた兜" } });
    // The entry is found by name although it says row 8. It is changed in place, so its row
    // becomes 1 and its level 5 without a second entry for the same helm.
    ASSERT_TRUE(owned.mark(BodyPart::Head, 1, 5, *cat));
    EXPECT_EQ(owned.entries()[0], (OwnedPiece { BodyPart::Head, 1, 5, "鉄の兜" }));
    // Row 2 is another piece now: the missing entry that named it makes way.
    ASSERT_TRUE(owned.mark(BodyPart::Head, 2, 1, *cat));
    EXPECT_EQ(owned.entries(),
        (std::vector<OwnedPiece> { { BodyPart::Head, 1, 5, "鉄の兜" }, { BodyPart::Head, 2, 1, "銃の兜" } }));
    EXPECT_FALSE(owned.mark(BodyPart::Head, 0, 1, *cat)); // no piece
    EXPECT_FALSE(owned.mark(BodyPart::Head, 4, 1, *cat)); // past the catalogue
    // Levels run from 1 to 7, so 8 and 0 are both refused.
    EXPECT_FALSE(owned.mark(BodyPart::Head, 3, 8, *cat));
    EXPECT_FALSE(owned.mark(BodyPart::Head, 3, 0, *cat));
    const auto nameless = loadedCatalogue({ CatalogueRow::piece("胴", "  ") });
    EXPECT_FALSE(owned.mark(BodyPart::Body, 1, 1, *nameless)); // no name to find it by again
    EXPECT_TRUE(owned.unmark(BodyPart::Head, 1, *cat));
    // The result tells whether an entry was removed, so a second unmark of the same row is false.
    EXPECT_FALSE(owned.unmark(BodyPart::Head, 1, *cat));
    EXPECT_FALSE(owned.unmark(BodyPart::Body, 2, *cat));
    EXPECT_EQ(owned.entries(), (std::vector<OwnedPiece> { { BodyPart::Head, 2, 1, "銃の兜" } }));
}

TEST(OwnedPieces, TheWindowsTicksMarkCataloguePiecesAndOnlyLetMissingOnesGo)
{
    const auto cat = catalogue();
    const OwnedPieces owned({ { BodyPart::Head, 2, 6, "消えた兜" }, { BodyPart::Head, 3, 4, "角 の 兜" } });
    const std::vector<OwnedWindowRow> rows = ownedWindowRows(*cat, owned);
    ASSERT_EQ(rows.size(), 5u); // three helms and the mail, then the missing helm
    const OwnedWindowRow& ironHelm = rows[0];
    const OwnedWindowRow& hornedHelm = rows[2];
    const OwnedWindowRow& missing = rows[4];
    ASSERT_EQ(missing.masterRow, std::nullopt);

    // A piece not owned before is added at the end. The change is made in a returned copy, so
    // `rows` still fits `owned` in the checks that follow.
    EXPECT_EQ(withRowOwned(owned, ironHelm, true, 3, *cat).entries().back(),
        (OwnedPiece { BodyPart::Head, 1, 3, "鉄の兜" }));
    EXPECT_EQ(withRowOwned(owned, ironHelm, false, 3, *cat), owned); // was not owned
    // An owned piece keeps its place in the list, and only its level changes, from 4 to 7.
    EXPECT_EQ(withRowOwned(owned, hornedHelm, true, 7, *cat).entries()[1].level, 7);
    EXPECT_EQ(withRowOwned(owned, hornedHelm, false, 7, *cat).entries(),
        (std::vector<OwnedPiece> { { BodyPart::Head, 2, 6, "消えた兜" } }));
    EXPECT_EQ(withRowOwned(owned, missing, true, 1, *cat), owned); // nothing to mark it at
    EXPECT_EQ(withRowOwned(owned, missing, false, 1, *cat).entries(),
        (std::vector<OwnedPiece> { { BodyPart::Head, 3, 4, "角 の 兜" } }));
}

TEST(OwnedPieces, WorkingRowsUnderTheFiltersAllowNoPieceAndTheOwnedOnes)
{
    const auto cat = catalogue();
    const OwnedLevels placed = OwnedPieces({ { BodyPart::Head, 3, 1, "角 の 兜" } }).placed(*cat);
    const auto any = ownedWorkingRows(*cat, AnyGender, AnyClass, placed);
    // Index 0 stands for leaving the part empty and stays allowed even where nothing is owned, as
    // for the arms below.
    EXPECT_EQ(any[0], (std::vector<bool> { true, false, false, true }));
    EXPECT_EQ(any[1], (std::vector<bool> { true, false }));
    EXPECT_EQ(any[2], (std::vector<bool> { true }));
    // Blademasters lose the gunner's helm: the horned one is working row 2.
    const auto blade = ownedWorkingRows(*cat, AnyGender, Blademaster, placed);
    EXPECT_EQ(blade[0], (std::vector<bool> { true, false, true }));

    // The set on show: under the blademaster filter its head row 2 is master row 3.
    std::array<PartSelection, PartCount> parts {};
    // A `pieceIndex` is a working row, so the same 2 means another helm under another filter.
    parts[0].pieceIndex = 2;
    parts[1].pieceIndex = 1;
    EXPECT_EQ(madeLevelsOf(parts, AnyGender, Blademaster, *cat, placed), (MadeLevels { 1, 0, 0, 0, 0 }));
    // Without the class filter, row 2 is the gunner's helm, which is not owned, so the head counts
    // as 0.
    EXPECT_EQ(madeLevelsOf(parts, AnyGender, AnyClass, *cat, placed), (MadeLevels { 0, 0, 0, 0, 0 }));
}

TEST(OwnedPieces, BothAllowedKeepsRowsEachAllowsAndEmptyAllowsAll)
{
    using Rows = std::array<std::vector<bool>, PartCount>;
    // An empty list puts no limit on its part, while a row past the end of a list that is not
    // empty is not allowed.
    const Rows fixed = { std::vector<bool> { false, false, true }, {}, std::vector<bool> { true, true }, {},
        std::vector<bool> { true, false, true, true } };
    const Rows owned = { std::vector<bool> { true, true, true, true }, std::vector<bool> { true, false }, {},
        {}, std::vector<bool> { true, true, false } };
    const Rows both = bothAllowed(fixed, owned);
    // Row 3 is allowed by `owned` but lies past the end of `fixed`, so the result stops at three
    // rows.
    EXPECT_EQ(both[0], (std::vector<bool> { false, false, true }));
    EXPECT_EQ(both[1], (std::vector<bool> { true, false }));
    EXPECT_EQ(both[2], (std::vector<bool> { true, true }));
    // With no limit on either side the result stays empty, which still allows every row.
    EXPECT_TRUE(both[3].empty());
    // Row 2 falls to `owned`, row 1 to `fixed`, and row 3 is past the end of `owned`.
    EXPECT_EQ(both[4], (std::vector<bool> { true, false, false }));
}

} // namespace
} // namespace varn

#include <gtest/gtest.h>

#include "support/dialog_harness.h"
#include "text/cp932.h"

namespace varn {
namespace {

using testing::CatalogueRow;
using testing::DialogHarness;
using text::cp932;
using Rows = std::vector<std::string>;

constexpr BodyPart Head = BodyPart::Head;
constexpr BodyPart Waist = BodyPart::Waist;
constexpr int HeadList = ids::SearchResultList[0];
constexpr int BodyList = ids::SearchResultList[1];
constexpr int ArmsList = ids::SearchResultList[2];
constexpr int WaistList = ids::SearchResultList[3];
constexpr int LegsList = ids::SearchResultList[4];

std::string spaces(size_t count)
{
    return std::string(count, ' ');
}

void search(DialogHarness& h, int entry)
{
    h.choose(ids::SkillSearchCombo, entry);
}

// The row texts are cp932 bytes; widths count bytes, so the expectations spell the padding out.
struct DecorationCase {
    int system;
    Rows rows;
};

class DecorationRows : public ::testing::TestWithParam<DecorationCase> { };

TEST_P(DecorationRows, ListInTableOrderWithSignedPointsAndNamesPaddedToEightBytes)
{
    DialogHarness h;
    search(h, GetParam().system);
    EXPECT_EQ(h.items(ids::DecorationList), GetParam().rows);
}

INSTANTIATE_TEST_SUITE_P(SkillSearch, DecorationRows,
    ::testing::Values(
        // The three 攻撃 decorations, weakest first.
        DecorationCase { 31, { cp932("+1  腕力珠  "), cp932("+3  怪力珠  "), cp932("+5  剛力珠  ") } },
        // Negative second skills come first by row; 覇力珠 is listed for its second skill.
        DecorationCase { 32,
            { cp932("-1  腕力珠  "), cp932("-1  怪力珠  "), cp932("-1  剛力珠  "), cp932("+1  守護珠  "),
                cp932("+3  防御珠  "), cp932("+5  剛体珠  "), cp932("+1  覇力珠  ") } },
        // A four-character name fills the eight bytes exactly.
        DecorationCase { 0, { cp932("+1  耐麻痺珠"), cp932("+3  抗麻痺珠") } },
        // Two rows with one name are both listed; a two-character name gets four spaces.
        DecorationCase { 10, { cp932("+1  匠珠    "), cp932("+1  匠珠    ") } },
        // The body-repeat entry matches no decoration: the list is emptied, not left with a blank.
        DecorationCase { 72, {} }),
    [](const ::testing::TestParamInfo<DecorationCase>& info) {
        return "System" + std::to_string(info.param.system);
    });

TEST(SkillSearch, ListsPiecesWithPointsInTheSystemWithSignedPointsAndPaddedNames)
{
    const std::string longName = "とても長い名前の兜です"; // 11 characters, 22 bytes
    const std::string longerName = "とても長い名前の兜ですね"; // 24 bytes
    DialogHarness h({
        CatalogueRow::piece("頭", "h-minus").skill(5, -2),
        CatalogueRow::piece("頭", "h-zero").skill(4, 3),
        CatalogueRow::piece("頭", "h-ten").skill(5, 10),
        CatalogueRow::piece("頭", "鉄兜").skill(5, 3),
        CatalogueRow::piece("頭", longName.c_str()).skill(5, 1),
        CatalogueRow::piece("頭", longerName.c_str()).skill(5, 1),
        CatalogueRow::piece("腰", "w1").skill(5, 7),
    });
    search(h, 5);

    EXPECT_EQ(h.items(HeadList),
        (Rows {
            "-2  h-minus" + spaces(15),
            "+10  h-ten" + spaces(17),
            cp932("+3  鉄兜") + spaces(18),
            "+1  " + cp932(longName),
            "+1  " + cp932(longerName),
        }));
    EXPECT_EQ(h.items(WaistList), (Rows { "+7  w1" + spaces(20) }));
    // Parts without a match show an empty list, not the empty row of a reset.
    EXPECT_EQ(h.items(BodyList), Rows {});
    EXPECT_EQ(h.items(ArmsList), Rows {});
    EXPECT_EQ(h.items(LegsList), Rows {});

    // The search keeps the listed rows of the working catalogue, in list order.
    EXPECT_EQ(h.dialog.searchRows()[0], (std::vector<int> { 1, 3, 4, 5, 6 }));
    EXPECT_EQ(h.dialog.searchRows()[3], (std::vector<int> { 1 }));
    EXPECT_EQ(h.dialog.searchRows()[1], std::vector<int> {});
}

TEST(SkillSearch, BodyRepeatEntryListsExactlyTheMarkedPiecesAndNoDecoration)
{
    DialogHarness h({
        CatalogueRow::piece("頭", "plain").skill(71, 4),
        CatalogueRow::piece("頭", "marked").bodyRepeat().skill(3, 5),
        CatalogueRow::piece("腰", "lowercase").set(98, "e"),
        CatalogueRow::piece("腰", "doubled").set(98, "EE"),
        CatalogueRow::piece("腰", "重ね腰").bodyRepeat(),
        CatalogueRow::piece("脚", "重ね脚").bodyRepeat(),
    });
    search(h, 31);
    ASSERT_FALSE(h.items(ids::DecorationList).empty());

    search(h, BodyRepeatLabelIndex);
    EXPECT_EQ(h.items(HeadList), (Rows { "E    marked" + spaces(16) }));
    EXPECT_EQ(h.items(BodyList), Rows {});
    EXPECT_EQ(h.items(WaistList), (Rows { cp932("E    重ね腰") + spaces(16) }));
    EXPECT_EQ(h.items(LegsList), (Rows { cp932("E    重ね脚") + spaces(16) }));
    EXPECT_EQ(h.items(ids::DecorationList), Rows {});
}

TEST(SkillSearch, SearchesOnlyTheFilteredCatalogue)
{
    DialogHarness h({
        CatalogueRow::piece("頭", "for-men").skill(7, 2).marks("*", "*", "*", "0"),
        CatalogueRow::piece("頭", "for-women").skill(7, 3).marks("*", "*", "0", "*"),
    });
    h.click(ids::FemaleRadio);
    search(h, 7);
    EXPECT_EQ(h.items(HeadList), (Rows { "+3  for-women" + spaces(13) }));
}

// Looking the clicked name up again would find either twin; the row itself says which.
TEST(SkillSearch, DuplicateNamesAreBothListedAndEachRowPicksItsOwnPiece)
{
    DialogHarness h({
        CatalogueRow::piece("腰", "twin").skill(3, 1).defence(0, 11),
        CatalogueRow::piece("腰", "other").skill(3, 2).defence(0, 22),
        CatalogueRow::piece("腰", "twin").skill(3, 4).defence(0, 33),
    });
    search(h, 3);
    ASSERT_EQ(h.items(WaistList),
        (Rows { "+1  twin" + spaces(18), "+2  other" + spaces(17), "+4  twin" + spaces(18) }));

    struct Pick {
        int listRow;
        int piece;
        int defence;
        int points;
    };
    // Each twin picked after the other, so that neither can be left over from before.
    for (const Pick& pick :
        { Pick { 0, 1, 11, 1 }, Pick { 2, 3, 33, 4 }, Pick { 0, 1, 11, 1 }, Pick { 1, 2, 22, 2 } }) {
        SCOPED_TRACE(pick.listRow);
        h.doubleClick(WaistList, pick.listRow);
        EXPECT_EQ(h.controls.selection(ids::PieceCombo[3]), pick.piece);
        EXPECT_EQ(h.dialog.build().part(Waist).pieceIndex, pick.piece);
        EXPECT_EQ(h.grid(DefenceRow, 3), pick.defence);
        EXPECT_EQ(h.dialog.build().points(PointRow::Waist)[3], pick.points);
    }
    // The pick runs the piece handler in full, detail panel included.
    EXPECT_EQ(h.controls.editText(ids::DetailName), "other");
}

TEST(SkillSearch, PickTakesTheRowOfTheWorkingCatalogueNotOfTheMaster)
{
    DialogHarness h({
        CatalogueRow::piece("頭", "for-men").marks("*", "*", "*", "0"),
        CatalogueRow::piece("頭", "for-women").skill(9, 2).defence(0, 7).marks("*", "*", "0", "*"),
    });
    h.click(ids::FemaleRadio);
    search(h, 9);
    h.doubleClick(HeadList, 0);
    EXPECT_EQ(h.controls.selection(ids::PieceCombo[0]), 1);
    EXPECT_EQ(h.dialog.build().part(Head).pieceIndex, 1);
    EXPECT_EQ(h.grid(DefenceRow, 0), 7);
}

TEST(SkillSearch, ChoosingAPieceKeepsTheLastResults)
{
    DialogHarness h({ CatalogueRow::piece("頭", "h1").skill(2, 1), CatalogueRow::piece("頭", "h2") });
    search(h, 2);
    const Rows before = h.items(HeadList);
    h.choosePiece(Head, 2);
    h.chooseLevel(Head, 4);
    EXPECT_EQ(h.items(HeadList), before);
}

// The empty row a reset leaves stands for no result: a double-click on it changes nothing, neither
// before the first search nor when an earlier search left a piece in the first result place.
TEST(SkillSearch, DoubleClickOnTheEmptyRowOfAResetIsIgnored)
{
    const std::vector<CatalogueRow> rows = {
        CatalogueRow::piece("頭", "searched").skill(6, 2).defence(0, 5),
        CatalogueRow::piece("頭", "chosen").defence(0, 9),
    };
    for (bool searchedBefore : { false, true }) {
        SCOPED_TRACE(searchedBefore ? "after a search and a filter change" : "before any search");
        DialogHarness h(rows);
        if (searchedBefore) {
            search(h, 6);
            h.click(ids::MaleRadio);
        }
        ASSERT_EQ(h.items(HeadList), Rows { "" });
        h.choosePiece(Head, 2);
        h.chooseWeaponSlot(0, 1);
        h.doubleClick(HeadList, 0);
        EXPECT_EQ(h.controls.selection(ids::PieceCombo[0]), 2);
        EXPECT_EQ(h.dialog.build().part(Head).pieceIndex, 2);
        EXPECT_EQ(h.grid(DefenceRow, 0), 9);
        // Not even the piece handler runs: the panel still shows the last decoration.
        EXPECT_EQ(h.controls.editText(ids::DetailName), cp932("腕力珠"));
    }
}

TEST(SkillSearch, FilterChangeLeavesOneEmptyRowInEachListUntilTheNextSearch)
{
    DialogHarness h(
        { CatalogueRow::piece("頭", "h1").skill(31, 2), CatalogueRow::piece("脚", "l1").skill(31, 1) });
    search(h, 31);
    ASSERT_EQ(h.items(HeadList).size(), 1u);
    ASSERT_EQ(h.items(ids::DecorationList).size(), 3u);

    h.click(ids::GunnerRadio);
    for (int id : { HeadList, BodyList, ArmsList, WaistList, LegsList, ids::DecorationList })
        EXPECT_EQ(h.items(id), Rows { "" }) << id;
    EXPECT_EQ(h.controls.selection(ids::SkillSearchCombo), -1);
    // The rows of the old catalogue are gone with their lists.
    for (const auto& rows : h.dialog.searchRows())
        EXPECT_FALSE(rows.has_value());

    search(h, 31);
    EXPECT_EQ(h.items(HeadList), (Rows { "+2  h1" + spaces(20) }));
    EXPECT_EQ(h.items(LegsList), (Rows { "+1  l1" + spaces(20) }));
}

} // namespace
} // namespace varn

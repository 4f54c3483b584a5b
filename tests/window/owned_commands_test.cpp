/*
 * Drives the dialog through its harness to check the commands for owned pieces. Marking a chosen
 * piece changes the owned list and writes it to a file beside the catalogue, which `initialise`
 * reads back. The same list decides which levels the material list can leave out.
 */
#include <gtest/gtest.h>

#include "support/dialog_harness.h"

namespace varn {
namespace {

using testing::CatalogueRow;
using testing::DialogHarness;

// A gunner's helm first, so that a blademaster's working rows are not master rows.
std::vector<CatalogueRow> rows()
{
    CatalogueRow gunnerHelm = CatalogueRow::piece("頭", "銃の兜").marks("", "*", "*", "*");
    CatalogueRow helm = CatalogueRow::piece("頭", "鉄の兜");
    // Each level takes one ore and costs 10, so a total shows how many levels were counted.
    for (int level = 0; level < LevelCount; ++level)
        helm.material(level, 0, "鉄鉱石", 1).price(level, 10);
    return { gunnerHelm, helm };
}

const std::string Magic = "VARN 所持防具 1\n";

TEST(OwnedCommands, MarkingTheChosenPieceSavesItBesideTheCatalogueUnderItsMasterRow)
{
    DialogHarness h(rows());
    EXPECT_EQ(h.dialog.ownedPath(), h.folder.file(OwnedFileName));
    h.click(ids::BlademasterRadio);
    h.choosePiece(BodyPart::Head, 1); // working row 1 is master row 2
    // Levels are chosen from 0 but saved from 1: index 3 is written as 4.
    h.chooseLevel(BodyPart::Head, 3);
    ASSERT_TRUE(h.dialog.markChosenPieceOwned(BodyPart::Head).ok);
    EXPECT_EQ(testing::readBytes(h.dialog.ownedPath()), Magic + "頭 2 4 鉄の兜\n");
    EXPECT_EQ(h.dialog.madeLevels(), (MadeLevels { 4, 0, 0, 0, 0 }));
    EXPECT_FALSE(h.dialog.markChosenPieceOwned(BodyPart::Body).ok); // nothing chosen there

    // Read again at the next start.
    h.dialog.initialise(h.folder.file(CatalogueFileName));
    EXPECT_EQ(
        h.dialog.ownedPieces().entries(), (std::vector<OwnedPiece> { { BodyPart::Head, 2, 4, "鉄の兜" } }));
}

TEST(OwnedCommands, MaterialListCanLeaveOutTheLevelsMade)
{
    DialogHarness h(rows());
    h.choosePiece(BodyPart::Head, 2);
    h.chooseLevel(BodyPart::Head, 6);
    ASSERT_TRUE(h.dialog.markChosenPieceOwned(BodyPart::Head).ok); // made to 7
    h.chooseLevel(BodyPart::Head, 4);
    // Marking again replaces the level even with a lower one.
    h.dialog.markChosenPieceOwned(BodyPart::Head); // now made to 5
    h.chooseLevel(BodyPart::Head, 6);
    h.click(ids::MaterialListButton);
    ASSERT_EQ(h.platform.materialLists.size(), 1u);
    // Nothing is left out yet: 7 levels at 10 each.
    EXPECT_EQ(h.platform.materialLists.back().totalPrice, 70);
    // Setting the option shows a new list without the button. With 5 levels made, 6 and 7 remain:
    // 20 in price and two ores.
    h.dialog.setMaterialsLeaveOutMade(true);
    ASSERT_EQ(h.platform.materialLists.size(), 2u);
    EXPECT_EQ(h.platform.materialLists.back().totalPrice, 20);
    ASSERT_EQ(h.platform.materialLists.back().materials.size(), 1u);
    EXPECT_EQ(h.platform.materialLists.back().materials[0].count, 2);
    h.click(ids::MaterialListButton); // the option holds for the button too
    EXPECT_EQ(h.platform.materialLists.back().totalPrice, 20);
}

TEST(OwnedCommands, AFileThatCannotBeReadIsNamedAndNeverWrittenOver)
{
    DialogHarness h(rows());
    // Only the level is wrong: 9 is past the last one, 7.
    const std::string broken = Magic + "頭 2 9 鉄の兜\n";
    h.folder.write(OwnedFileName, broken);
    h.dialog.initialise(h.folder.file(CatalogueFileName));
    ASSERT_TRUE(h.dialog.ownedFileProblem());
    EXPECT_NE(h.dialog.ownedFileProblem()->find("2 行目"), std::string::npos);
    EXPECT_TRUE(h.dialog.ownedPieces().entries().empty());
    h.choosePiece(BodyPart::Head, 2);
    // Saving a mark would replace the unread entry, so it is refused and the list in memory stays
    // empty too.
    EXPECT_FALSE(h.dialog.markChosenPieceOwned(BodyPart::Head).ok);
    EXPECT_EQ(testing::readBytes(h.dialog.ownedPath()), broken);
    EXPECT_TRUE(h.dialog.ownedPieces().entries().empty());
}

} // namespace
} // namespace varn

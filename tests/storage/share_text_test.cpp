// コピー: the set as a few lines of UTF-8 on the clipboard.

#include "storage/share_text.h"

#include <gtest/gtest.h>

#include "support/dialog_harness.h"

namespace varn {
namespace {

using testing::CatalogueRow;
using testing::DialogHarness;

std::vector<CatalogueRow> shareRows()
{
    return {
        CatalogueRow::piece("頭", "鉄の兜")
            .defence(0, 10)
            .defence(3, 16)
            .slots(3, 2)
            .resistance(0, 2)
            .resistance(1, 1)
            .resistance(2, 3)
            .resistance(3, -2)
            .resistance(4, -1)
            .skill(31, 6),
        CatalogueRow::piece("胴", "鉄の鎧").defence(0, 20).skill(31, 4),
        CatalogueRow::piece("腰", "重ね腰当て").defence(0, 7).bodyRepeat(),
    };
}

TEST(ShareText, NamesPiecesLevelsDecorationsSkillsAndTotals)
{
    DialogHarness h(shareRows());
    h.choosePiece(BodyPart::Head, 1);
    h.chooseLevel(BodyPart::Head, 3);
    h.chooseSlot(BodyPart::Head, 0, 3); // 剛力珠: attack +5, defence -1
    h.chooseSlot(BodyPart::Head, 1, 4); // 守護珠: defence +1
    h.choosePiece(BodyPart::Body, 1);
    h.choosePiece(BodyPart::Waist, 1); // marked: the body counts twice
    h.chooseWeaponSlot(2, 1); // 腕力珠: attack +1, defence -1

    h.dialog.copyShareText();
    ASSERT_EQ(h.platform.clipboard.size(), 1u);
    // Attack 6 + 5 + 2 × 4 + 1 = 20; defence 16 + 20 + 7.
    EXPECT_EQ(h.platform.clipboard[0],
        "頭：鉄の兜 Lv4（剛力珠、守護珠）\n"
        "胴：鉄の鎧 Lv1\n"
        "腕：なし\n"
        "腰：重ね腰当て Lv1\n"
        "脚：なし\n"
        "武器：腕力珠\n"
        "発動スキル：攻撃力UP【中】\n"
        "防御力 43／火 2／水 1／雷 3／龍 -2／氷 -1\n");
}

TEST(ShareText, NothingChosenSaysSo)
{
    DialogHarness h(shareRows());
    h.chooseLevel(BodyPart::Legs, 6); // a level without a piece is no piece
    EXPECT_EQ(buildShareText(h.dialog.build(), h.dialog.catalogue()),
        "頭：なし\n"
        "胴：なし\n"
        "腕：なし\n"
        "腰：なし\n"
        "脚：なし\n"
        "発動スキル：なし\n"
        "防御力 0／火 0／水 0／雷 0／龍 0／氷 0\n");
}

} // namespace
} // namespace varn

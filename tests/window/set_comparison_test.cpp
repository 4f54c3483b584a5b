#include "window/set_comparison.h"

#include <gtest/gtest.h>

#include "catalogue/decorations.h"
#include "support/catalogue_builder.h"

namespace varn {
namespace {

using testing::CatalogueRow;
using testing::loadedCatalogue;

constexpr int IronCutJewel = 27; // 斬鉄珠, one slot

// Two helms apart in defence, skill, slots and price; one mail; a gunner-only helm first, so that
// a blademaster's rows and everyone's rows differ.
std::unique_ptr<GameCatalogue> catalogue()
{
    CatalogueRow gunnerHelm = CatalogueRow::piece("頭", "銃の兜").marks("", "*", "*", "*");
    CatalogueRow paralysis = CatalogueRow::piece("頭", "麻痺の兜").skill(0, 10);
    CatalogueRow sleep = CatalogueRow::piece("頭", "睡眠の兜").skill(1, 10);
    CatalogueRow mail = CatalogueRow::piece("胴", "鉄の鎧").material(0, 0, "鉄鉱石", 2);
    for (int level = 0; level < LevelCount; ++level) {
        paralysis.defence(level, 10).slots(level, 1).price(level, 100).material(level, 0, "麻痺袋", 1);
        sleep.defence(level, 20).slots(level, 3).price(level, 200);
        mail.defence(level, 5).price(level, 50);
    }
    return loadedCatalogue({ gunnerHelm, paralysis, sleep, mail });
}

PinnedSet pinned(int headRow, int headLevel, ClassFilter fightingClass, const char* origin)
{
    PinnedSet pin;
    pin.set.fightingClass = fightingClass;
    pin.set.parts[0] = { headRow, headLevel, { IronCutJewel, 0, 0 } };
    pin.set.parts[1] = { 1, 0, {} };
    pin.origin = origin;
    return pin;
}

const ComparisonRow& row(const Comparison& comparison, const std::string& label)
{
    for (const ComparisonRow& row : comparison.rows)
        if (row.label == label)
            return row;
    static const ComparisonRow none { ComparisonRow::Kind::Piece, "(none)", {}, false };
    ADD_FAILURE() << "no row " << label;
    return none;
}

TEST(SetComparison, ShowsEachValueSideBySideAndMarksTheRowsThatDiffer)
{
    const auto cat = catalogue();
    GameCatalogue scratch = *cat;
    // The same pieces by master row: the paralysis helm is working row 1 for blademasters and 2
    // for everyone.
    const Comparison c
        = compareSets({ pinned(1, 6, Blademaster, "検索 1 位"), pinned(3, 6, AnyClass, "メインウィンドウ") },
            scratch, OwnedLevels {});
    EXPECT_EQ(c.headings, (std::vector<std::string> { "1 検索 1 位", "2 メインウィンドウ" }));

    EXPECT_EQ(row(c, "頭").cells, (std::vector<std::string> { "麻痺の兜 Lv7", "睡眠の兜 Lv7" }));
    EXPECT_TRUE(row(c, "頭").differs);
    EXPECT_EQ(row(c, "胴").cells, (std::vector<std::string> { "鉄の鎧 Lv1", "鉄の鎧 Lv1" }));
    EXPECT_FALSE(row(c, "胴").differs);
    EXPECT_EQ(row(c, "頭 装飾品").cells, (std::vector<std::string> { "斬鉄珠", "斬鉄珠" }));
    EXPECT_FALSE(row(c, "頭 装飾品").differs);
    EXPECT_EQ(row(c, "腕").cells, (std::vector<std::string> { "—", "—" }));
    EXPECT_EQ(row(c, "防御力").cells, (std::vector<std::string> { "15", "25" }));
    EXPECT_TRUE(row(c, "防御力").differs);
    EXPECT_FALSE(row(c, "火耐性").differs);

    // Each system either set activates gets a row; the other set shows it does not.
    EXPECT_EQ(row(c, "S0").cells, (std::vector<std::string> { "麻痺半減", "—" }));
    EXPECT_EQ(row(c, "S1").cells, (std::vector<std::string> { "—", "睡眠半減" }));
    EXPECT_TRUE(row(c, "S1").differs);

    // The paralysis helm's one slot holds the jewel; the sleep helm leaves two; the weapon three.
    EXPECT_EQ(row(c, "空きスロット").cells,
        (std::vector<std::string> { "3（頭0 胴0 腕0 腰0 脚0 武器3）", "5（頭2 胴0 腕0 腰0 脚0 武器3）" }));
}

TEST(SetComparison, CostAndMaterialsLeaveOutWhatIsOwnedAlready)
{
    const auto cat = catalogue();
    GameCatalogue scratch = *cat;
    const std::vector<PinnedSet> sets = { pinned(2, 6, AnyClass, "a"), pinned(3, 6, AnyClass, "b") };
    const int jewel = decorationTable()[IronCutJewel].price;

    const Comparison whole = compareSets(sets, scratch, OwnedLevels {});
    EXPECT_EQ(row(whole, "費用").cells,
        (std::vector<std::string> {
            std::to_string(700 + 50 + jewel) + "ｚ", std::to_string(1400 + 50 + jewel) + "ｚ" }));
    EXPECT_EQ(row(whole, "素材 麻痺袋").cells, (std::vector<std::string> { "7", "—" }));
    EXPECT_TRUE(row(whole, "素材 麻痺袋").differs);
    EXPECT_EQ(row(whole, "素材 鉄鉱石").cells, (std::vector<std::string> { "7", "7" })); // mail 2, jewel 5
    EXPECT_FALSE(row(whole, "素材 鉄鉱石").differs);

    // The paralysis helm made to level 5 and the mail to 1: two helm levels and the jewel are left.
    const OwnedLevels owned
        = OwnedPieces({ { BodyPart::Head, 2, 5, "麻痺の兜" }, { BodyPart::Body, 1, 1, "鉄の鎧" } })
              .placed(*cat);
    const Comparison rest = compareSets(sets, scratch, owned);
    EXPECT_EQ(row(rest, "費用").cells,
        (std::vector<std::string> {
            std::to_string(200 + jewel) + "ｚ", std::to_string(1400 + jewel) + "ｚ" }));
    EXPECT_EQ(row(rest, "素材 麻痺袋").cells, (std::vector<std::string> { "2", "—" }));
    EXPECT_EQ(row(rest, "素材 鉄鉱石").cells, (std::vector<std::string> { "5", "5" }));
}

TEST(SetComparison, OneSetDiffersFromNothingAndASetTheCatalogueCannotTakeSaysWhy)
{
    const auto cat = catalogue();
    GameCatalogue scratch = *cat;
    const Comparison one = compareSets({ pinned(2, 0, AnyClass, "a") }, scratch, OwnedLevels {});
    for (const ComparisonRow& r : one.rows)
        EXPECT_FALSE(r.differs) << r.label;

    const Comparison broken
        = compareSets({ pinned(2, 0, AnyClass, "a"), pinned(9, 0, AnyClass, "b") }, scratch, OwnedLevels {});
    EXPECT_EQ(broken.headings[0], "1 a");
    EXPECT_NE(broken.headings[1].find("頭の防具番号"), std::string::npos) << broken.headings[1];
    EXPECT_EQ(row(broken, "頭").cells, (std::vector<std::string> { "麻痺の兜 Lv1", "—" }));
}

TEST(SetPins, HoldFourDifferentSetsAtMost)
{
    SetPins pins;
    for (int level = 0; level < 4; ++level)
        EXPECT_EQ(pins.pin(pinned(2, level, AnyClass, "x")), std::nullopt);
    EXPECT_NE(pins.pin(pinned(2, 5, AnyClass, "x")), std::nullopt);
    pins.unpin(0);
    // The same set again is refused, whatever its origin; on another weapon it is another set.
    EXPECT_NE(pins.pin(pinned(2, 1, AnyClass, "y")), std::nullopt);
    PinnedSet otherWeapon = pinned(2, 1, AnyClass, "y");
    otherWeapon.weaponSlots = 1;
    EXPECT_EQ(pins.pin(otherWeapon), std::nullopt);
    ASSERT_EQ(pins.sets().size(), 4u);
    EXPECT_EQ(pins.sets()[0].set.parts[0].level, 1);
    EXPECT_EQ(pins.sets()[3].weaponSlots, 1);
}

} // namespace
} // namespace varn

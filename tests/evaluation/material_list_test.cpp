#include "evaluation/material_list.h"

#include <gtest/gtest.h>

#include <climits>

#include "support/catalogue_builder.h"
#include "support/dialog_harness.h"
#include "text/cp932.h"

namespace varn {
namespace {

using testing::CatalogueRow;
using testing::DialogHarness;
using testing::loadedCatalogue;

// Decoration table rows used below.
constexpr int ArmStrengthJewel = 1; // 腕力珠: 怪力の種, とがった爪, 竜の爪 ×1 each, and "－" ×1
constexpr int MightJewel = 3; // 剛力珠: 陽翔原珠 1, 剛力の種 2, 巨獣の大骨 1, 竜の爪 3
constexpr int CraftJewel = 25; // 匠珠: 瑠璃原珠 1, モノブロスハート 1, 星鉄 10
constexpr int CraftJewelSecondRecipe = 26; // 匠珠: 瑠璃原珠 1, 老山龍の堅殻 1, 古龍の血 1
constexpr int IronCutJewel = 27; // 斬鉄珠: 瑠璃原珠 1, 鉄鉱石 5
constexpr int GourmetJewel = 58; // 美食珠: 水光原珠 1, 忍耐の種 1, and "－" ×1
constexpr int TravellerJewel = 65; // 旅人珠: 水光原珠 1, ブヨブヨした皮 1, and 忍耐の丸薬 ×0

// One line per material, "name count: user、user", in UTF-8 so that a failure reads well.
std::vector<std::string> describe(const MaterialList& list)
{
    std::vector<std::string> lines;
    for (const MaterialNeed& need : list.materials) {
        std::string line = text::toUtf8(need.name) + " " + std::to_string(need.count) + ":";
        for (size_t i = 0; i < need.users.size(); ++i)
            line += (i > 0 ? "、" : " ") + text::toUtf8(need.users[i]);
        lines.push_back(line);
    }
    return lines;
}

// A helm whose seven levels need different materials, so that the levels taken show in the list.
CatalogueRow ironHelm()
{
    CatalogueRow helm = CatalogueRow::piece("頭", "鉄の兜");
    helm.material(0, 0, "鉄鉱石", 2).material(0, 1, "大地の結晶", 1).material(1, 0, "鉄鉱石", 3);
    for (int level = 2; level <= 5; ++level)
        helm.material(level, 0, "上鉄鉱石", 1);
    helm.material(6, 0, "竜の宝玉", 1).material(6, 1, "上鉄鉱石", 2);
    for (int level = 0; level < LevelCount; ++level)
        helm.price(level, 100 * (level + 1)).slots(level, 3);
    return helm;
}

struct LevelCase {
    int level; // index 0..6
    std::vector<std::string> expected;
    int price;
};

class PieceLevel : public ::testing::TestWithParam<LevelCase> { };

TEST_P(PieceLevel, NeedsTheMaterialsAndPricesOfEveryLevelUpToTheChosenOne)
{
    const auto catalogue = loadedCatalogue({ ironHelm() });
    BuildState build;
    build.part(BodyPart::Head) = { 1, GetParam().level, {} };
    const MaterialList list = buildMaterialList(build, *catalogue);
    EXPECT_EQ(describe(list), GetParam().expected);
    EXPECT_EQ(list.totalPrice, GetParam().price);
}

INSTANTIATE_TEST_SUITE_P(Levels, PieceLevel,
    ::testing::Values(LevelCase { 0, { "鉄鉱石 2: 鉄の兜", "大地の結晶 1: 鉄の兜" }, 100 },
        LevelCase { 1, { "鉄鉱石 5: 鉄の兜", "大地の結晶 1: 鉄の兜" }, 300 },
        LevelCase { 6,
            { "上鉄鉱石 6: 鉄の兜", "鉄鉱石 5: 鉄の兜", "大地の結晶 1: 鉄の兜", "竜の宝玉 1: 鉄の兜" },
            2800 }));

// Pieces, decorations in several slots (one twice, two recipes of one name), a marked piece with a
// decoration, and the weapon: every recipe adds to the counts and the price.
TEST(MaterialList, MergesByNameAcrossPiecesAndDecorationsNamingEachUserOnce)
{
    const auto catalogue = loadedCatalogue({
        ironHelm(),
        CatalogueRow::piece("胴", "鉄の鎧")
            .material(0, 0, "鉄鉱石", 4)
            .material(0, 1, "竜の爪", 1)
            .price(0, 150)
            .slots(0, 1),
        CatalogueRow::piece("腕", "重ね篭手")
            .bodyRepeat()
            .material(0, 0, "鉄鉱石", 1)
            .price(0, 50)
            .slots(0, 1),
    });
    BuildState build;
    build.part(BodyPart::Head) = { 1, 0, { IronCutJewel, ArmStrengthJewel, 0 } };
    build.part(BodyPart::Body) = { 1, 0, { ArmStrengthJewel, 0, 0 } };
    build.part(BodyPart::Arms) = { 1, 0, { CraftJewel, 0, 0 } };
    build.weaponSlotChoice = { CraftJewelSecondRecipe, 0, MightJewel };

    const MaterialList list = buildMaterialList(build, *catalogue);
    const std::vector<std::string> expected = {
        "鉄鉱石 12: 鉄の兜、鉄の鎧、重ね篭手、斬鉄珠",
        "星鉄 10: 匠珠",
        "竜の爪 6: 鉄の鎧、腕力珠、剛力珠",
        "瑠璃原珠 3: 斬鉄珠、匠珠",
        "とがった爪 2: 腕力珠",
        "怪力の種 2: 腕力珠",
        "剛力の種 2: 剛力珠",
        "モノブロスハート 1: 匠珠",
        "巨獣の大骨 1: 剛力珠",
        "古龍の血 1: 匠珠",
        "大地の結晶 1: 鉄の兜",
        "陽翔原珠 1: 剛力珠",
        "老山龍の堅殻 1: 匠珠",
    };
    EXPECT_EQ(describe(list), expected);
    // Pieces 100 + 150 + 50; 斬鉄珠, 腕力珠 twice and 匠珠 twice at 400; 剛力珠 900.
    EXPECT_EQ(list.totalPrice, 3200);
}

// Equal counts are ordered by the names' code page 932 bytes: ASCII first, then full-width Latin,
// hiragana and kanji. Ordering by UTF-8 or by signed bytes puts them differently.
TEST(MaterialList, HighestCountFirstThenCodePage932Bytes)
{
    const auto catalogue = loadedCatalogue({
        CatalogueRow::piece("頭", "帽子")
            .material(0, 0, "鉄", 1)
            .material(0, 1, "あ", 1)
            .material(0, 2, "Ａ", 1)
            .material(0, 3, "Z", 1),
        CatalogueRow::piece("胴", "服").material(0, 0, "ん", 2),
    });
    BuildState build;
    build.part(BodyPart::Head).pieceIndex = 1;
    build.part(BodyPart::Body).pieceIndex = 1;
    EXPECT_EQ(describe(buildMaterialList(build, *catalogue)),
        (std::vector<std::string> { "ん 2: 服", "Z 1: 帽子", "Ａ 1: 帽子", "あ 1: 帽子", "鉄 1: 帽子" }));
}

struct EmptyCase {
    const char* name; // UTF-8
    int count;
    bool empty;
};

class RecipePosition : public ::testing::TestWithParam<EmptyCase> { };

TEST_P(RecipePosition, IsNoMaterialWhenItsNameOrCountIsEmpty)
{
    EXPECT_EQ(isNoMaterial(text::cp932(GetParam().name), GetParam().count), GetParam().empty);
}

INSTANTIATE_TEST_SUITE_P(Positions, RecipePosition,
    ::testing::Values(EmptyCase { "鉄鉱石", 1, false }, EmptyCase { "－", 1, true },
        EmptyCase { "－", 0, true }, EmptyCase { "", 3, true }, EmptyCase { "0", 2, true },
        EmptyCase { "忍耐の丸薬", 0, true }, EmptyCase { "鉄鉱石", -2, true }));

// The decoration rows whose counts do not match their materials, and a catalogue piece with the same
// faults, including a material field left empty (read as "0").
TEST(MaterialList, EmptyPositionsOfRecipesAreLeftOut)
{
    const auto catalogue = loadedCatalogue({
        CatalogueRow::piece("頭", "穴あき兜")
            .material(0, 0, "－", 2)
            .material(0, 1, "", 3)
            .material(0, 2, "鉄鉱石", 0)
            .material(0, 3, "綿", 1)
            .slots(0, 3),
    });
    BuildState build;
    build.part(BodyPart::Head) = { 1, 0, { ArmStrengthJewel, GourmetJewel, TravellerJewel } };
    EXPECT_EQ(describe(buildMaterialList(build, *catalogue)),
        (std::vector<std::string> { "水光原珠 2: 美食珠、旅人珠", "とがった爪 1: 腕力珠",
            "ブヨブヨした皮 1: 旅人珠", "怪力の種 1: 腕力珠", "忍耐の種 1: 美食珠", "綿 1: 穴あき兜",
            "竜の爪 1: 腕力珠" }));
}

TEST(MaterialList, NothingChosenNeedsNothingAtAnyLevel)
{
    const auto catalogue = loadedCatalogue({ ironHelm() });
    BuildState build;
    for (PartSelection& part : build.parts)
        part.level = LevelCount - 1;
    const MaterialList list = buildMaterialList(build, *catalogue);
    EXPECT_TRUE(list.materials.empty());
    EXPECT_EQ(list.totalPrice, 0);
}

TEST(MaterialList, CountsAndPriceStopAtThe32BitLimit)
{
    const auto catalogue = loadedCatalogue({
        CatalogueRow::piece("頭", "大兜")
            .material(0, 0, "石", INT_MAX)
            .material(1, 0, "石", 5)
            .price(0, INT_MAX)
            .price(1, 1000),
    });
    BuildState build;
    build.part(BodyPart::Head) = { 1, 1, {} };
    const MaterialList list = buildMaterialList(build, *catalogue);
    ASSERT_EQ(list.materials.size(), 1u);
    EXPECT_EQ(list.materials[0].count, INT_MAX);
    EXPECT_EQ(list.totalPrice, INT_MAX);
}

// Through the window: 素材リスト hands the desktop the list of the set as the window holds it, so a
// decoration whose slot a lower level took away no longer counts.
TEST(MaterialListButton, ShowsTheListOfTheSetTheWindowHolds)
{
    CatalogueRow helm = ironHelm();
    helm.slots(0, 1); // one slot at level 1, three from level 2
    DialogHarness h({ helm });
    h.choosePiece(BodyPart::Head, 1);
    h.chooseLevel(BodyPart::Head, 1);
    h.chooseSlot(BodyPart::Head, 0, IronCutJewel);
    h.chooseSlot(BodyPart::Head, 1, IronCutJewel);
    h.chooseWeaponSlot(0, GourmetJewel);

    h.click(ids::MaterialListButton);
    ASSERT_EQ(h.platform.materialLists.size(), 1u);
    EXPECT_EQ(describe(h.platform.materialLists[0]),
        (std::vector<std::string> { "鉄鉱石 15: 鉄の兜、斬鉄珠", "瑠璃原珠 2: 斬鉄珠", "水光原珠 1: 美食珠",
            "大地の結晶 1: 鉄の兜", "忍耐の種 1: 美食珠" }));
    EXPECT_EQ(h.platform.materialLists[0].totalPrice, 300 + 2 * 400 + 400);

    h.chooseLevel(BodyPart::Head, 0);
    h.click(ids::MaterialListButton);
    ASSERT_EQ(h.platform.materialLists.size(), 2u);
    EXPECT_EQ(describe(h.platform.materialLists[1]),
        (std::vector<std::string> { "鉄鉱石 7: 鉄の兜、斬鉄珠", "水光原珠 1: 美食珠", "大地の結晶 1: 鉄の兜",
            "忍耐の種 1: 美食珠", "瑠璃原珠 1: 斬鉄珠" }));
    EXPECT_EQ(h.platform.materialLists[1].totalPrice, 100 + 400 + 400);
    EXPECT_TRUE(h.platform.errors.empty());
}

} // namespace
} // namespace varn

#include <gtest/gtest.h>

#include "catalogue/decorations.h"
#include "evaluation/material_list.h"
#include "support/catalogue_builder.h"
#include "text/cp932.h"

namespace varn {
namespace {

using testing::CatalogueRow;
using testing::loadedCatalogue;

constexpr int IronCutJewel = 27; // 斬鉄珠: 瑠璃原珠 1, 鉄鉱石 5

// A helm whose level n (1..7) needs n "Ln" stones and costs 100·n, and a mail that costs 1000 a
// level: which levels were left out shows in the names and in the price.
std::unique_ptr<GameCatalogue> levelledCatalogue()
{
    CatalogueRow helm = CatalogueRow::piece("頭", "段の兜");
    CatalogueRow mail = CatalogueRow::piece("胴", "段の鎧");
    for (int level = 0; level < LevelCount; ++level) {
        const std::string stone = "L" + std::to_string(level + 1);
        helm.material(level, 0, stone.c_str(), level + 1).price(level, 100 * (level + 1)).slots(level, 3);
        mail.material(level, 0, "鎧石", 1).price(level, 1000);
    }
    return loadedCatalogue({ helm, mail });
}

std::vector<std::string> names(const MaterialList& list)
{
    std::vector<std::string> out;
    for (const MaterialNeed& need : list.materials)
        out.push_back(text::toUtf8(need.name) + "×" + std::to_string(need.count));
    return out;
}

struct MadeCase {
    const char* what;
    int headLevel; // index 0..6 the set asks
    MadeLevels made;
    std::vector<std::string> materials;
    int price;
};

class MadeLevelsCase : public ::testing::TestWithParam<MadeCase> { };

// The set: the helm at the level asked with 斬鉄珠 in a slot, the mail at level 3.
TEST_P(MadeLevelsCase, LeaveOutTheLevelsMadeAndKeepTheDecorations)
{
    const MadeCase& c = GetParam();
    const auto catalogue = levelledCatalogue();
    BuildState build;
    build.part(BodyPart::Head) = { 1, c.headLevel, { IronCutJewel, 0, 0 } };
    build.part(BodyPart::Body) = { 1, 2, {} };
    const MaterialList list = buildMaterialList(build, *catalogue, c.made);
    EXPECT_EQ(names(list), c.materials) << c.what;
    const int jewel = decorationTable()[IronCutJewel].price;
    EXPECT_EQ(list.totalPrice, c.price + jewel) << c.what;
    // The cost without the list is the list's price, whatever was made.
    EXPECT_EQ(remainingCost(build, *catalogue, c.made), list.totalPrice) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Made, MadeLevelsCase,
    ::testing::Values(MadeCase { "nothing made: every level from 1", 2, { 0, 0, 0, 0, 0 },
                          { "鉄鉱石×5", "L3×3", "鎧石×3", "L2×2", "L1×1", "瑠璃原珠×1" }, 600 + 3000 },
        MadeCase { "helm made to 2: only level 3 of it", 2, { 2, 0, 0, 0, 0 },
            { "鉄鉱石×5", "L3×3", "鎧石×3", "瑠璃原珠×1" }, 300 + 3000 },
        MadeCase { "helm made to the level asked: nothing of it", 2, { 3, 0, 0, 0, 0 },
            { "鉄鉱石×5", "鎧石×3", "瑠璃原珠×1" }, 3000 },
        MadeCase { "helm made above the level asked: nothing of it", 0, { 7, 0, 0, 0, 0 },
            { "鉄鉱石×5", "鎧石×3", "瑠璃原珠×1" }, 3000 },
        MadeCase { "mail made to 1, helm to 6 of 7", 6, { 6, 1, 0, 0, 0 },
            { "L7×7", "鉄鉱石×5", "鎧石×2", "瑠璃原珠×1" }, 700 + 2000 },
        MadeCase { "a made level on an empty part changes nothing", 0, { 0, 0, 5, 5, 5 },
            { "鉄鉱石×5", "鎧石×3", "L1×1", "瑠璃原珠×1" }, 100 + 3000 }));

TEST(RemainingCost, WithNothingMadeIsTheWholeListsPrice)
{
    const auto catalogue = levelledCatalogue();
    BuildState build;
    build.part(BodyPart::Head) = { 1, 6, { IronCutJewel, IronCutJewel, 0 } };
    build.weaponSlotChoice = { IronCutJewel, 0, 0 };
    EXPECT_EQ(
        remainingCost(build, *catalogue, MadeLevels {}), buildMaterialList(build, *catalogue).totalPrice);
}

} // namespace
} // namespace varn

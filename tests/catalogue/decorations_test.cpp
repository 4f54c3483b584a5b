/*
 * Pins the built-in decoration table: chosen rows are compared field by field, and rules on
 * points, prices and recipes are run over all the others too. Row 0 is an empty slot, so the loops
 * over real decorations start at 1 and end at 122. Names are stored as code page 932 bytes, which
 * is why expected texts written in UTF-8 go through a conversion before they are compared. A few
 * recipes break the usual pattern on purpose and are held by exact comparison instead.
 */
#include "catalogue/decorations.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <set>
#include <string>

#include "text/cp932.h"

using varn::DecorationCount;
using varn::decorationTable;
using varn::MaterialsPerLevel;
using varn::NoSystem;
using varn::text::cp932;

namespace {

const std::string Dash = "\x81\x7C"; // full-width minus: an empty material position
// Valid system numbers run from 0 to 71; a row without a second system carries NoSystem instead.
constexpr int SystemCount = 72;

// Rows whose recipes are game data that must be kept as they are, odd counts included.
const std::set<int> RecipesWithOddCounts = { 1, 58, 65 };

TEST(DecorationTable, BlankRowIsAnEmptySlotWithoutSkillsOrRecipe)
{
    const auto& blank = decorationTable()[0];
    EXPECT_EQ(blank.name, "\x81\x40\x81\x40\x81\x40");
    // Both systems are marked as absent, because 0 would be a valid system number.
    EXPECT_EQ(blank.system1, NoSystem);
    EXPECT_EQ(blank.system2, NoSystem);
    EXPECT_EQ(blank.points1, 0);
    EXPECT_EQ(blank.points2, 0);
    for (int m = 0; m < MaterialsPerLevel; ++m) {
        EXPECT_EQ(blank.materialName[m], Dash) << "position " << m + 1;
        EXPECT_EQ(blank.materialCount[m], 0) << "position " << m + 1;
    }
    EXPECT_EQ(blank.price, 0);
    EXPECT_EQ(blank.slotSize, 0);
}

TEST(DecorationTable, NamesAreCodePageBytesAndOnlyTwoAreShared)
{
    const auto& table = decorationTable();
    ASSERT_EQ(table.size(), 123u);
    // The expected bytes are spelled out here, so this check does not depend on the conversion
    // used elsewhere.
    EXPECT_EQ(table[25].name, "\x8F\xA0\x8E\xEC"); // 匠珠
    EXPECT_EQ(table[116].name, "\x8E\xA1\x96\xFC\x8E\xEC"); // 治癒珠

    std::map<std::string, int> uses;
    for (int row = 1; row < DecorationCount; ++row) {
        EXPECT_FALSE(table[row].name.empty()) << "row " << row;
        ++uses[table[row].name];
    }
    std::map<std::string, int> shared;
    // Only names used more than once are kept, so comparing the whole map catches a new duplicate
    // as well as a lost one. A name alone therefore cannot identify a row.
    for (const auto& [name, count] : uses)
        if (count > 1)
            shared[name] = count;
    EXPECT_EQ(shared, (std::map<std::string, int> { { cp932("匠珠"), 2 }, { cp932("治癒珠"), 2 } }));
}

struct SkillRow {
    int row;
    const char* name;
    int system1;
    int points1;
    int system2;
    int points2;
    int slotSize;
    int price;
};

// The row number becomes part of the test name, and GoogleTest requires those to be unique, so a
// row may be listed only once in each suite.
class DecorationSkills : public testing::TestWithParam<SkillRow> { };

TEST_P(DecorationSkills, RowGivesExactlyItsListedPoints)
{
    const SkillRow& want = GetParam();
    // The row is a direct index into the table, so inserting or moving a decoration shifts the
    // expectations of every row behind it.
    const auto& d = decorationTable()[want.row];
    EXPECT_EQ(d.name, cp932(want.name));
    EXPECT_EQ(d.system1, want.system1);
    EXPECT_EQ(d.points1, want.points1);
    EXPECT_EQ(d.system2, want.system2);
    EXPECT_EQ(d.points2, want.points2);
    EXPECT_EQ(d.slotSize, want.slotSize);
    EXPECT_EQ(d.price, want.price);
}

INSTANTIATE_TEST_SUITE_P(Rows, DecorationSkills,
    testing::Values(SkillRow { 1, "腕力珠", 31, 1, 32, -1, 1, 400 },
        SkillRow { 4, "守護珠", 32, 1, NoSystem, 0, 1, 400 }, // one system only
        SkillRow { 7, "耐絶珠", 2, 1, 65, -1, 1, 400 },
        SkillRow { 22, "元気珠", 7, 1, 65, 1, 1, 400 }, // second system gains
        SkillRow { 25, "匠珠", 10, 1, 59, -1, 1, 400 }, SkillRow { 26, "匠珠", 10, 1, 59, -1, 1, 400 },
        SkillRow { 34, "天壁珠", 14, 3, 12, -2, 3, 900 }, // second system loses two
        SkillRow { 62, "音無珠", 34, 4, 33, -2, 3, 900 }, SkillRow { 101, "万手珠", 48, 3, 50, 1, 2, 750 },
        SkillRow { 116, "治癒珠", 54, 1, 50, -1, 1, 400 }, SkillRow { 117, "治癒珠", 54, 1, 50, -1, 1, 400 },
        SkillRow { 122, "大砲珠", 71, 2, 61, -1, 2, 750 }), // last row
    [](const auto& info) { return "Row" + std::to_string(info.param.row); });

struct Ingredient {
    const char* name;
    int count;
};

// All four positions have to be written out. A shorter list would compile but leave a null name,
// so an unused position is given as the dash with its count.
struct RecipeRow {
    int row;
    std::array<Ingredient, MaterialsPerLevel> materials;
};

class DecorationRecipes : public testing::TestWithParam<RecipeRow> { };

TEST_P(DecorationRecipes, RecipeIsKeptExactlyIncludingOddCounts)
{
    const RecipeRow& want = GetParam();
    const auto& d = decorationTable()[want.row];
    for (int m = 0; m < MaterialsPerLevel; ++m) {
        // Names and counts are compared position by position, so the order of the materials
        // matters too. This is the check that covers the rows left out of the general recipe rule,
        // such as row 65, whose third material has a count of 0.
        EXPECT_EQ(d.materialName[m], cp932(want.materials[m].name)) << "position " << m + 1;
        EXPECT_EQ(d.materialCount[m], want.materials[m].count) << "position " << m + 1;
    }
}

// The two 匠珠 and the two 治癒珠 differ only here, so a stored row must bring back its own recipe.
INSTANTIATE_TEST_SUITE_P(Rows, DecorationRecipes,
    testing::Values(
        RecipeRow { 1, { { { "怪力の種", 1 }, { "とがった爪", 1 }, { "竜の爪", 1 }, { "－", 1 } } } },
        RecipeRow { 2, { { { "陽翔原珠", 1 }, { "大きな骨", 1 }, { "雪獅子の牙", 2 }, { "－", 0 } } } },
        RecipeRow { 25, { { { "瑠璃原珠", 1 }, { "モノブロスハート", 1 }, { "星鉄", 10 }, { "－", 0 } } } },
        RecipeRow { 26, { { { "瑠璃原珠", 1 }, { "老山龍の堅殻", 1 }, { "古龍の血", 1 }, { "－", 0 } } } },
        RecipeRow { 58, { { { "水光原珠", 1 }, { "忍耐の種", 1 }, { "－", 1 }, { "－", 0 } } } },
        RecipeRow {
            65, { { { "水光原珠", 1 }, { "ブヨブヨした皮", 1 }, { "忍耐の丸薬", 0 }, { "－", 0 } } } },
        RecipeRow { 116, { { { "陽翔原珠", 1 }, { "雌火竜の棘", 1 }, { "ケルビの角", 2 }, { "－", 0 } } } },
        RecipeRow { 117, { { { "陽翔原珠", 1 }, { "朽ちた龍翼", 1 }, { "秘薬", 1 }, { "－", 0 } } } }),
    [](const auto& info) { return "Row" + std::to_string(info.param.row); });

TEST(DecorationTable, EveryDecorationGivesOneToFivePointsToAValidSystem)
{
    const auto& table = decorationTable();
    for (int row = 1; row < DecorationCount; ++row) {
        const auto& d = table[row];
        SCOPED_TRACE("row " + std::to_string(row));
        EXPECT_GE(d.system1, 0);
        EXPECT_LT(d.system1, SystemCount);
        EXPECT_GE(d.points1, 1);
        EXPECT_LE(d.points1, 5);
        // Without a second system the points must be 0. With one, it must differ from the first,
        // so a decoration does not list the same system twice.
        if (d.system2 == NoSystem) {
            EXPECT_EQ(d.points2, 0);
        } else {
            EXPECT_GE(d.system2, 0);
            EXPECT_LT(d.system2, SystemCount);
            EXPECT_NE(d.system2, d.system1);
        }
    }
}

TEST(DecorationTable, SecondSystemPointsHaveTheKnownSpread)
{
    // Counts how often each value of the second points occurs. A changed sign or a lost second
    // system moves a row to another group or out of the map, even if that row is not among the
    // listed ones.
    std::map<int, int> rowsByPoints2;
    int withSecond = 0;
    for (int row = 1; row < DecorationCount; ++row) {
        const auto& d = decorationTable()[row];
        if (d.system2 != NoSystem) {
            ++withSecond;
            ++rowsByPoints2[d.points2];
        }
    }
    // 2 + 82 + 3 rows make 87, so the other 35 of the 122 decorations affect one system only.
    EXPECT_EQ(withSecond, 87);
    EXPECT_EQ(rowsByPoints2, (std::map<int, int> { { -2, 2 }, { -1, 82 }, { 1, 3 } }));
}

TEST(DecorationTable, PriceFollowsSlotSize)
{
    const std::map<int, int> priceBySlots = { { 1, 400 }, { 2, 750 }, { 3, 900 } };
    for (int row = 1; row < DecorationCount; ++row) {
        const auto& d = decorationTable()[row];
        // Stops the test on an unknown slot size, since the lookup below would throw for a missing
        // key.
        ASSERT_TRUE(priceBySlots.contains(d.slotSize)) << "row " << row << " slots " << d.slotSize;
        EXPECT_EQ(d.price, priceBySlots.at(d.slotSize)) << "row " << row;
    }
}

TEST(DecorationTable, RecipesListMaterialsFirstAndDashesAfter)
{
    for (int row = 1; row < DecorationCount; ++row) {
        const auto& d = decorationTable()[row];
        SCOPED_TRACE("row " + std::to_string(row));
        for (int m = 0; m < MaterialsPerLevel; ++m) {
            EXPECT_FALSE(d.materialName[m].empty());
            // The limit is in bytes: 20 bytes hold ten characters of two bytes each. It is checked
            // before the skip below, so the odd rows have to meet it as well.
            EXPECT_LE(d.materialName[m].size(), 20u); // fits the detail panel's material field
        }
        // These rows fail the rules that follow: row 1 has a dash with a count of 1, and so does
        // row 58.
        if (RecipesWithOddCounts.contains(row))
            continue;

        // Finds the length of the leading run of real materials. Row 26 has three, so used is 3
        // and position 4 must be a dash with a count of 0. A material placed after a dash would
        // fail in the last loop.
        int used = 0;
        while (used < MaterialsPerLevel && d.materialName[used] != Dash)
            ++used;
        EXPECT_GE(used, 1);
        for (int m = 0; m < used; ++m)
            EXPECT_GE(d.materialCount[m], 1) << "position " << m + 1;
        for (int m = used; m < MaterialsPerLevel; ++m) {
            EXPECT_EQ(d.materialName[m], Dash) << "position " << m + 1;
            EXPECT_EQ(d.materialCount[m], 0) << "position " << m + 1;
        }
    }
}

} // namespace

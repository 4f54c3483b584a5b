/*
 * Checks that the gender and class filters choose the right armour pieces from a small catalogue
 * built in memory. filterCatalogue turns seven rows into file bytes and loads them through the
 * reader, applyFilterPasses then fills the working list of a part, and workingNames reads that
 * list back as names to compare. The tests that filter load a catalogue of their own and run
 * several filter pairs on it in turn, so they also show that one pass leaves nothing behind for
 * the next.
 */
#include "catalogue/filters.h"

#include <gtest/gtest.h>

#include <memory>

#include "support/catalogue_builder.h"

namespace varn {
namespace {

using testing::CatalogueRow;

// Head pieces covering every combination the filters tell apart.
std::unique_ptr<GameCatalogue> filterCatalogue()
{
    auto catalogue = std::make_unique<GameCatalogue>();
    catalogue->resetAll();
    loadCatalogueBytes(testing::catalogueFile({
                           CatalogueRow::piece("頭", "all"),
                           CatalogueRow::piece("頭", "blade-male").marks("*", "", "*", ""),
                           CatalogueRow::piece("頭", "gun-female").marks("", "*", "", "*"),
                           CatalogueRow::piece("頭", "blade-female").marks("*", "", "", "*"),
                           CatalogueRow::piece("頭", "blade-female-2").marks("*", "0", "**", "*"),
                           CatalogueRow::piece("頭", "nobody").marks("", "", "", ""),
                           CatalogueRow::piece("胴", "body-gun").marks("", "*", "*", "*"),
                       }),
        *catalogue);
    return catalogue;
}

// Record 0 is the blank one, so a part with no match gives { "" } and not an empty vector. Reading
// stops at count, because records past it are not part of the current selection.
std::vector<std::string> workingNames(const GameCatalogue& catalogue, BodyPart part)
{
    std::vector<std::string> names;
    const PartCatalogue& working = catalogue.workingOf(part);
    for (int i = 0; i < working.count; ++i)
        names.push_back(working.records[static_cast<size_t>(i)].name);
    return names;
}

TEST(Filters, KeepAllowedPiecesInFileOrderBehindTheBlankRecord)
{
    struct Case {
        GenderFilter gender;
        ClassFilter fightingClass;
        std::vector<std::string> head;
        std::vector<std::string> body;
    };
    // "Any" looks at no mark, which is why "nobody" appears in the first case alone. A mark allows
    // a piece only when it is exactly "*": "blade-female-2" has "**" for male and "0" for gunner,
    // and is missing from the Male and Gunner lists.
    const Case cases[] = {
        { AnyGender, AnyClass,
            { "", "all", "blade-male", "gun-female", "blade-female", "blade-female-2", "nobody" },
            { "", "body-gun" } },
        { Male, AnyClass, { "", "all", "blade-male" }, { "", "body-gun" } },
        { Female, AnyClass, { "", "all", "gun-female", "blade-female", "blade-female-2" },
            { "", "body-gun" } },
        { AnyGender, Blademaster, { "", "all", "blade-male", "blade-female", "blade-female-2" }, { "" } },
        { AnyGender, Gunner, { "", "all", "gun-female" }, { "", "body-gun" } },
        { Female, Blademaster, { "", "all", "blade-female", "blade-female-2" }, { "" } },
        { Male, Gunner, { "", "all" }, { "", "body-gun" } },
    };
    // One catalogue serves every case, so each pass has to start again from the full list:
    // "gun-female" is dropped by the Male case and must be back in the Female case after it.
    auto catalogue = filterCatalogue();
    for (const Case& c : cases) {
        applyFilterPasses(*catalogue, c.gender, c.fightingClass);
        EXPECT_EQ(workingNames(*catalogue, BodyPart::Head), c.head) << c.gender << "/" << c.fightingClass;
        EXPECT_EQ(workingNames(*catalogue, BodyPart::Body), c.body) << c.gender << "/" << c.fightingClass;
        EXPECT_EQ(workingNames(*catalogue, BodyPart::Legs), std::vector<std::string> { "" });
    }
}

TEST(Filters, ReturningToAnyRestoresTheFullCatalogue)
{
    auto catalogue = filterCatalogue();
    applyFilterPasses(*catalogue, Female, Blademaster);
    applyFilterPasses(*catalogue, AnyGender, AnyClass);
    EXPECT_EQ(catalogue->workingOf(BodyPart::Head).count, 7);
    // Index 2 follows the blank record and "all". Under Female and Blademaster that place held
    // "blade-female", so a stale list would show here.
    EXPECT_EQ(catalogue->workingOf(BodyPart::Head).records[2].name, "blade-male");
}

// The set-file check counts the rows a set may name without building the catalogues.
TEST(Filters, CountingMatchesTheWorkingCatalogueUnderEveryPair)
{
    auto catalogue = filterCatalogue();
    for (GenderFilter gender : { AnyGender, Male, Female }) {
        for (ClassFilter fightingClass : { AnyClass, Blademaster, Gunner }) {
            applyFilterPasses(*catalogue, gender, fightingClass);
            // The blank record counts on both sides: legs have no rows here, yet their count is 1
            // under every pair.
            for (BodyPart part : AllParts)
                EXPECT_EQ(filteredCount(
                              catalogue->master[static_cast<size_t>(partSlot(part))], gender, fightingClass),
                    catalogue->workingOf(part).count)
                    << gender << "/" << fightingClass << " part " << static_cast<int>(part);
        }
    }
}

TEST(Filters, OnlyZeroOneAndTwoAreFilterValues)
{
    // -1 and 3 lie just outside the range. 0x102 has the low byte 2, so a conversion that first
    // cut the value to a byte would wrongly accept it.
    for (int value : { -1, 3, 0x102, 0xFFFF }) {
        EXPECT_FALSE(genderFilterOf(value)) << value;
        EXPECT_FALSE(classFilterOf(value)) << value;
    }
    EXPECT_EQ(genderFilterOf(0), AnyGender);
    EXPECT_EQ(genderFilterOf(1), Male);
    EXPECT_EQ(genderFilterOf(2), Female);
    EXPECT_EQ(classFilterOf(0), AnyClass);
    EXPECT_EQ(classFilterOf(1), Blademaster);
    EXPECT_EQ(classFilterOf(2), Gunner);
}

} // namespace
} // namespace varn

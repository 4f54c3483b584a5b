/*
 * Checks armour pieces as held in memory: which mark texts count, what clearing a piece leaves
 * behind, and how the list for one body part fills up. Marks are compared as whole texts, so a
 * cleared piece must carry marks that allow use; empty ones would forbid it. Resetting a list puts
 * such a blank piece at index 0, and real pieces are appended behind it.
 */
#include "catalogue/armor_piece.h"

#include <gtest/gtest.h>

#include <memory>

namespace varn {
namespace {

TEST(ArmorPiece, BlankPieceHasEveryMarkAndNothingElse)
{
    ArmorPiece piece;
    piece.name = "x";
    piece.defence[6] = 9;
    piece.skillPoints[31] = 4;
    piece.bodyRepeatMark = "E";
    piece.materialName[6][3] = "y";
    piece.price[0] = 100;
    // The fields were filled first, defence and materials at their last level, so a clear that
    // stops early is caught.
    clearPiece(piece);
    EXPECT_EQ(piece.name, "");
    EXPECT_EQ(piece.defence[6], 0);
    EXPECT_EQ(piece.skillPoints[31], 0);
    EXPECT_FALSE(piece.isBodyRepeat());
    EXPECT_EQ(piece.materialName[6][3], "");
    EXPECT_EQ(piece.price[0], 0);
    for (const std::string* mark :
        { &piece.blademasterMark, &piece.gunnerMark, &piece.maleMark, &piece.femaleMark })
        EXPECT_TRUE(markAllows(*mark));
}

TEST(ArmorPiece, OnlyExactTextsAllowOrMark)
{
    struct Case {
        const char* text;
        bool allows;
        bool repeats;
    };
    // The two marks exclude each other: "*" allows but does not repeat, "E" the reverse, and
    // padding, doubling or lower case makes either one void.
    const Case cases[] = { { "*", true, false }, { "**", false, false }, { " *", false, false },
        { "0", false, false }, { "", false, false }, { "E", false, true }, { "e", false, false },
        { "E ", false, false }, { "EE", false, false } };
    for (const Case& c : cases) {
        ArmorPiece piece;
        piece.bodyRepeatMark = c.text;
        EXPECT_EQ(markAllows(c.text), c.allows) << '"' << c.text << '"';
        EXPECT_EQ(piece.isBodyRepeat(), c.repeats) << '"' << c.text << '"';
    }
}

TEST(PartCatalogue, HoldsTheBlankRecordAndAtMost255Pieces)
{
    auto catalogue = std::make_unique<PartCatalogue>();
    catalogue->records[0].name = "stale";
    catalogue->reset();
    EXPECT_EQ(catalogue->count, 1);
    EXPECT_EQ(catalogue->records[0].name, "");
    EXPECT_TRUE(markAllows(catalogue->records[0].femaleMark));

    ArmorPiece piece;
    // Index 0 is already taken, so piece i lands at index i and the last one that fits is 255.
    for (int i = 1; i < CatalogueCapacity; ++i) {
        piece.name = std::to_string(i);
        ASSERT_TRUE(catalogue->append(piece)) << i;
    }
    piece.name = "one too many";
    EXPECT_FALSE(catalogue->append(piece));
    EXPECT_EQ(catalogue->count, CatalogueCapacity);
    EXPECT_EQ(catalogue->records[255].name, "255");
}

} // namespace
} // namespace varn

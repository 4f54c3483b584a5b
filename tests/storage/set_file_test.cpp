/*
 * Pins down the stored form of a set, thirty 16-bit values of two bytes each, and the range check
 * applied to such a set before use. The encoding tests compare raw bytes with a layout table
 * written out here, so an error shared by encoder and decoder cannot cancel itself out. The
 * decoding tests can then lean on the encoder to make input and compare results. The check tests
 * load a small catalogue, since the piece numbers allowed for a part depend on its rows and on the
 * set's gender.
 */
#include "storage/set_file.h"

#include <gtest/gtest.h>

#include <functional>

#include "catalogue/decorations.h"
#include "support/catalogue_builder.h"

namespace varn {
namespace {

// Joins two bytes, low one first: 45 23 gives 0x2345. The casts matter where char is signed, as a
// low byte of 0xFF would otherwise widen to -1 and swamp the high byte. The caller keeps offset +
// 1 inside the string.
uint16_t valueAt(const std::string& bytes, size_t offset)
{
    return static_cast<uint16_t>(
        static_cast<unsigned char>(bytes[offset]) | (static_cast<unsigned char>(bytes[offset + 1]) << 8));
}

// One field of a stored set and its byte offset in the file.
struct Field {
    const char* name;
    size_t offset;
    // Returns a reference so that a test can write the field through it.
    std::function<int&(StoredSet&)> field;
};

// Values are grouped by kind, not by part: gender and class at 0 and 2, piece numbers from 4,
// levels from 14, piece slots from 24, weapon slots from 54. The table itself runs part by part,
// so its order is not file order and only the offsets count.
std::vector<Field> fileLayout()
{
    std::vector<Field> layout = {
        { "gender", 0, [](StoredSet& s) -> int& { return s.gender; } },
        { "class", 2, [](StoredSet& s) -> int& { return s.fightingClass; } },
    };
    const char* parts[] = { "head", "body", "arms", "waist", "legs" };
    for (size_t p = 0; p < PartCount; ++p) {
        // The index is captured by value because the lambda runs long after the loop variable is
        // gone.
        layout.push_back(
            { parts[p], 4 + 2 * p, [p](StoredSet& s) -> int& { return s.parts[p].pieceIndex; } });
        layout.push_back({ parts[p], 14 + 2 * p, [p](StoredSet& s) -> int& { return s.parts[p].level; } });
        // Slots of one part lie together, six bytes per part: slot 1 of the arms (p = 2) is at 24
        // + 12 + 2 = 38.
        for (size_t slot = 0; slot < SlotsPerPiece; ++slot)
            layout.push_back({ parts[p], 24 + 6 * p + 2 * slot,
                [p, slot](StoredSet& s) -> int& { return s.parts[p].slotChoice[slot]; } });
    }
    for (size_t slot = 0; slot < SlotsPerPiece; ++slot)
        layout.push_back(
            { "weapon", 54 + 2 * slot, [slot](StoredSet& s) -> int& { return s.weaponSlotChoice[slot]; } });
    return layout;
}

TEST(SetFile, ABlankSetIsSixtyZeroBytes)
{
    EXPECT_EQ(encodeSetFile(StoredSet {}), std::string(60, '\0'));
}

// Every field in turn gets a value whose two bytes differ, so a wrong offset or byte order shows.
TEST(SetFile, EachValueSitsAtItsOffsetLowByteFirst)
{
    const std::vector<Field> layout = fileLayout();
    // 2 + 5 × (1 + 1 + 3) + 3 = 30 entries, which at two bytes each account for the whole file.
    ASSERT_EQ(layout.size(), 30u);
    for (const Field& field : layout) {
        // A fresh set per field leaves the other 29 values zero, so a stray write shows up too.
        StoredSet set;
        field.field(set) = 0x0A01;
        const std::string bytes = encodeSetFile(set);
        // Stops the test here on a wrong size, since the reads below index up to byte 59.
        ASSERT_EQ(bytes.size(), 60u);
        for (size_t offset = 0; offset < 60; offset += 2)
            EXPECT_EQ(valueAt(bytes, offset), offset == field.offset ? 0x0A01 : 0)
                << field.name << " at " << field.offset << ", looking at " << offset;
        EXPECT_EQ(static_cast<unsigned char>(bytes[field.offset]), 0x01) << field.name;
    }
}

TEST(SetFile, KeepsTheLowSixteenBitsOfAField)
{
    StoredSet set;
    set.gender = 0x12345;
    set.fightingClass = -1;
    const std::string bytes = encodeSetFile(set);
    EXPECT_EQ(valueAt(bytes, 0), 0x2345);
    EXPECT_EQ(valueAt(bytes, 2), 0xFFFF);
}

TEST(SetFile, DecodingGivesBackEveryEncodedValue)
{
    StoredSet set;
    set.gender = 2;
    set.fightingClass = 1;
    // Counts up so that neighbouring values differ and a swap would show: the head gets piece 3,
    // level 4 and slots 5, 6, 7, the body piece 8, level 9 % 7 = 2.
    int next = 3;
    for (PartSelection& part : set.parts) {
        part.pieceIndex = next++;
        part.level = next++ % 7;
        for (int& slot : part.slotChoice)
            slot = next++;
    }
    set.weaponSlotChoice = { 120, 121, 0xFFFF };

    StoredSet back;
    EXPECT_EQ(decodeSetFile(encodeSetFile(set), back), 30);
    // Comparing the encoded bytes covers all thirty values at once.
    EXPECT_EQ(encodeSetFile(back), encodeSetFile(set));
    EXPECT_EQ(back.parts[4].slotChoice[2], set.parts[4].slotChoice[2]);
    EXPECT_EQ(back.weaponSlotChoice[2], 0xFFFF); // unsigned: no negative value comes out of a file
}

TEST(SetFile, AShortFileFillsOnlyTheValuesItHoldsAndTheRestKeepTheirValues)
{
    struct Case {
        const char* name;
        std::string bytes;
        int count;
        int gender;
        int fightingClass;
        int headPiece;
    };
    // Explicit lengths keep the zero bytes, where a plain literal would end. Only whole pairs
    // count: six bytes give 1, 2 and 0x04 + 0x100 = 0x104.
    const Case cases[] = {
        { "empty", "", 0, 7, 8, 9 },
        { "one odd byte", std::string("\x02", 1), 0, 7, 8, 9 },
        { "the filters only", std::string("\x02\x00\x01\x00", 4), 2, 2, 1, 9 },
        { "an odd last byte is ignored", std::string("\x02\x00\x01\x00\x05", 5), 2, 2, 1, 9 },
        { "filters and head piece", std::string("\x01\x00\x02\x00\x04\x01", 6), 3, 1, 2, 0x104 },
    };
    for (const Case& c : cases) {
        // The starting values differ from those in the files, so a kept value can be told from a
        // decoded one.
        StoredSet set;
        set.gender = 7;
        set.fightingClass = 8;
        set.parts[0].pieceIndex = 9;
        set.parts[1].pieceIndex = 10;
        EXPECT_EQ(decodeSetFile(c.bytes, set), c.count) << c.name;
        EXPECT_EQ(set.gender, c.gender) << c.name;
        EXPECT_EQ(set.fightingClass, c.fightingClass) << c.name;
        EXPECT_EQ(set.parts[0].pieceIndex, c.headPiece) << c.name;
        EXPECT_EQ(set.parts[1].pieceIndex, 10) << c.name;
    }
}

TEST(SetFile, BytesAfterTheSixtiethAreIgnored)
{
    StoredSet set;
    set.weaponSlotChoice[2] = 5;
    std::string bytes = encodeSetFile(set) + std::string("\x09\x00\x09\x00", 4);
    StoredSet back;
    // Starts non-zero to prove that a stored zero overwrites it.
    back.gender = 1;
    EXPECT_EQ(decodeSetFile(bytes, back), 30);
    EXPECT_EQ(back.gender, 0);
    EXPECT_EQ(back.weaponSlotChoice[2], 5);
}

// Two head pieces for everyone and one only for women; one body piece; nothing else.
std::unique_ptr<GameCatalogue> checkCatalogue()
{
    using testing::CatalogueRow;
    // The third mark is the male column, so men have two head pieces and others three. Arms, waist
    // and legs have no rows, which leaves 0 as their only piece number.
    return testing::loadedCatalogue({ CatalogueRow::piece("頭", "h1"), CatalogueRow::piece("頭", "h2"),
        CatalogueRow::piece("頭", "h-female").marks("*", "*", "0", "*"), CatalogueRow::piece("胴", "b1") });
}

TEST(SetFileCheck, EveryValueAtTheEdgeOfItsRangeIsAccepted)
{
    const auto catalogue = checkCatalogue();
    StoredSet stored;
    stored.gender = Male;
    stored.fightingClass = Gunner;
    stored.parts[0].pieceIndex = 2; // h2, the last head piece under 男
    stored.parts[1].pieceIndex = 1;
    for (PartSelection& part : stored.parts) {
        // Stored levels count from 0. Parts without a piece get the top level and decorations too,
        // and are still accepted.
        part.level = LevelCount - 1;
        part.slotChoice = { 0, 1, DecorationCount - 1 };
    }
    stored.weaponSlotChoice = { DecorationCount - 1, 0, 7 };

    const auto checked = checkStoredSet(stored, *catalogue);
    // The message is evaluated only on failure, when the variant does hold the string.
    ASSERT_TRUE(std::holds_alternative<CheckedSet>(checked)) << std::get<std::string>(checked);
    const CheckedSet& set = std::get<CheckedSet>(checked);
    EXPECT_EQ(set.gender, Male);
    EXPECT_EQ(set.fightingClass, Gunner);
    EXPECT_EQ(encodeSetFile({ set.gender, set.fightingClass, set.parts, set.weaponSlotChoice }),
        encodeSetFile(stored));
}

// The first value out of range is named as the window shows it: parts by name, levels 1..7.
TEST(SetFileCheck, AValueOutOfRangeIsNamedWithItsRange)
{
    struct Case {
        std::function<void(StoredSet&)> change;
        std::string reason;
    };
    // Each change puts one value out of range in a blank set. Levels are reported one higher than
    // stored, so 7 reads as 8 and -1 as 0.
    const Case cases[] = {
        { [](StoredSet& s) { s.gender = 3; }, "性別の指定 3 が範囲外です (0～2)" },
        { [](StoredSet& s) { s.fightingClass = 0xFFFF; }, "職業の指定 65535 が範囲外です (0～2)" },
        { [](StoredSet& s) { s.parts[0].pieceIndex = 4; }, "頭の防具番号 4 が範囲外です (0～3)" },
        // Row 3 exists only while the female piece is offered.
        { [](StoredSet& s) { s.gender = Male, s.parts[0].pieceIndex = 3; },
            "頭の防具番号 3 が範囲外です (0～2)" },
        { [](StoredSet& s) { s.parts[2].pieceIndex = 1; }, "腕の防具番号 1 が範囲外です (0～0)" },
        { [](StoredSet& s) { s.parts[2].level = 7; }, "腕のレベル 8 が範囲外です (1～7)" },
        { [](StoredSet& s) { s.parts[4].slotChoice[2] = 123; }, "脚の装飾品番号 123 が範囲外です (0～122)" },
        { [](StoredSet& s) { s.weaponSlotChoice[0] = 200; }, "武器の装飾品番号 200 が範囲外です (0～122)" },
        // Sets that come from elsewhere than a file may hold negative numbers.
        { [](StoredSet& s) { s.parts[1].pieceIndex = -1; }, "胴の防具番号 -1 が範囲外です (0～1)" },
        { [](StoredSet& s) { s.parts[3].level = -1; }, "腰のレベル 0 が範囲外です (1～7)" },
        { [](StoredSet& s) { s.weaponSlotChoice[2] = -3; }, "武器の装飾品番号 -3 が範囲外です (0～122)" },
    };
    // Loaded for any gender, yet the male case expects 0～2: the range follows the gender in the
    // set, not the filter used at loading.
    const auto catalogue = checkCatalogue();
    for (const Case& c : cases) {
        StoredSet stored;
        c.change(stored);
        const auto checked = checkStoredSet(stored, *catalogue);
        ASSERT_TRUE(std::holds_alternative<std::string>(checked)) << c.reason;
        EXPECT_EQ(std::get<std::string>(checked), c.reason);
    }
}

} // namespace
} // namespace varn

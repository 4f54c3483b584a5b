/*
 * Feeds whole catalogue files, mostly built in memory, through the loader and checks what ends up
 * in the five part lists. The bytes are split into fields, a header of 162 fields supplies the
 * skill names, and each repetition after it reads a part text and, if that text is known, the 161
 * fields that follow. Line ends only separate fields, so alignment depends on counting. The
 * catalogue must be reset before a load, because pieces are appended behind the blank record that
 * the reset puts in every list.
 */
#include "catalogue/catalogue_reader.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "support/catalogue_builder.h"

namespace varn {
namespace {

using testing::catalogueFile;
using testing::catalogueHeader;
using testing::CatalogueRow;
using text::cp932;

// Resets before loading, so each list starts with its blank record. The outcome shows only in the
// catalogue, which the caller must keep alive while using references into it.
std::unique_ptr<GameCatalogue> load(const std::string& bytes)
{
    auto catalogue = std::make_unique<GameCatalogue>();
    catalogue->resetAll();
    loadCatalogueBytes(bytes, *catalogue);
    return catalogue;
}

// The blank record is included: a part without pieces gives 1, and a part with n pieces gives n +
// 1.
int countOf(const GameCatalogue& catalogue, BodyPart part)
{
    return catalogue.master[static_cast<size_t>(partSlot(part))].count;
}

// Index 0 is the blank record and the first loaded piece is 1. The index is not checked against
// the count, so tests assert the count first where a missing row would make the lookup
// meaningless.
const ArmorPiece& pieceOf(const GameCatalogue& catalogue, BodyPart part, int index)
{
    return catalogue.master[static_cast<size_t>(partSlot(part))].records[static_cast<size_t>(index)];
}

std::vector<std::string> fieldsOf(const std::string& bytes)
{
    FieldReader reader(bytes);
    std::vector<std::string> fields;
    // An empty field arrives as "0", which is still a value; only the end of the bytes gives an
    // empty optional and stops the loop.
    while (std::optional<std::string> field = reader.readField())
        fields.push_back(*field);
    return fields;
}

TEST(FieldReader, SplitsOnCommasAndLineEnds)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> fields;
    };
    // A line end closes a field but opens none, so "b\r\n" at the end adds nothing, while a final
    // comma does open one more. In ",x,\n\n" the zeroes come from before the first comma, between
    // the second comma and the line end, and the blank line.
    const Case cases[] = {
        { "plain", "a,b\nc", { "a", "b", "c" } },
        { "empty fields read as 0", ",x,\n\n", { "0", "x", "0", "0" } },
        { "CR LF is one line end", "a\r\nb\r\n", { "a", "b" } },
        { "lone CR is text", "a\rb,c", { "a\rb", "c" } },
        { "CR at the very end is text", "a\r", { "a\r" } },
        { "comma at the end leaves an empty last field", "a,", { "a", "0" } },
        { "nothing", "", {} },
        { "quotes are ordinary", "\"a\",b", { "\"a\"", "b" } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(fieldsOf(c.bytes), c.fields) << c.name;
}

TEST(ParseNumber, ReadsLikeAtoiAndClamps)
{
    struct Case {
        const char* text;
        int value;
    };
    // Blanks and one sign may come before the digits, and reading stops at the first other
    // character. Clamping goes by value and not by digit count, so a long run of leading zeroes
    // still gives 42.
    const Case cases[] = { { "12", 12 }, { "  -7", -7 }, { "\t+3x", 3 }, { "*", 0 }, { "0", 0 }, { "", 0 },
        { "abc", 0 }, { "- 5", 0 }, { "4 5", 4 }, { "2147483647", INT_MAX }, { "-2147483648", INT_MIN },
        { "2147483648", INT_MAX }, { "-99999999999999999999999", INT_MIN },
        { "00000000000000000000042", 42 } };
    for (const Case& c : cases)
        EXPECT_EQ(parseNumber(c.text), c.value) << '"' << c.text << '"';
}

TEST(CatalogueReader, EveryColumnLandsInItsField)
{
    // Each number column holds its own column number, each text column "t" and its number, so any
    // shift between columns shows up as a wrong value.
    CatalogueRow row = CatalogueRow::piece("腰", "x");
    // Column 0 keeps the part text, since that decides which list receives the row.
    for (int column = 1; column < ColumnCount; ++column)
        row.set(column, std::to_string(column));
    // These columns are stored as text. The "t" keeps them distinct from number columns, so a text
    // read from a number column cannot match by accident.
    for (int column : { 1, 21, 22, 23, 24, 98 })
        row.set(column, "t" + std::to_string(column));
    for (int level = 0; level < LevelCount; ++level)
        for (int j = 0; j < MaterialsPerLevel; ++j)
            row.set(99 + 9 * level + 2 * j, "t" + std::to_string(99 + 9 * level + 2 * j));

    auto catalogue = load(catalogueFile({ row }));
    ASSERT_EQ(countOf(*catalogue, BodyPart::Waist), 2);
    const ArmorPiece& piece = pieceOf(*catalogue, BodyPart::Waist, 1);
    EXPECT_EQ(piece.name, "t1");
    for (int level = 0; level < LevelCount; ++level) {
        // Defence and slot count alternate from column 2: level 0 uses columns 2 and 3, level 6
        // uses 14 and 15, and the resistances follow at 16.
        EXPECT_EQ(piece.defence[static_cast<size_t>(level)], 2 + 2 * level);
        EXPECT_EQ(piece.slotCount[static_cast<size_t>(level)], 3 + 2 * level);
        EXPECT_EQ(piece.price[static_cast<size_t>(level)], 107 + 9 * level);
        for (int j = 0; j < MaterialsPerLevel; ++j) {
            // Each level takes nine columns from 99 on: four pairs of material name and count,
            // then the price. For level 6 and j = 3 the name is in column 159 and the count in
            // 160, which leaves 161, the last column, for the price.
            int column = 99 + 9 * level + 2 * j;
            EXPECT_EQ(piece.materialName[static_cast<size_t>(level)][static_cast<size_t>(j)],
                "t" + std::to_string(column));
            EXPECT_EQ(piece.materialCount[static_cast<size_t>(level)][static_cast<size_t>(j)], column + 1);
        }
    }
    for (int k = 0; k < ResistanceCount; ++k)
        EXPECT_EQ(piece.resistance[static_cast<size_t>(k)], 16 + k);
    EXPECT_EQ(piece.blademasterMark, "t21");
    EXPECT_EQ(piece.gunnerMark, "t22");
    EXPECT_EQ(piece.maleMark, "t23");
    EXPECT_EQ(piece.femaleMark, "t24");
    EXPECT_EQ(piece.rarity, 25);
    for (int s = 0; s < SkillSystemCount; ++s)
        EXPECT_EQ(piece.skillPoints[static_cast<size_t>(s)], 26 + s);
    EXPECT_EQ(piece.bodyRepeatMark, "t98");
}

TEST(CatalogueReader, HeaderGivesSkillNamesAndBodyRepeatLabel)
{
    CatalogueRow header;
    for (int column = 0; column < ColumnCount; ++column)
        header.set(column, "h" + std::to_string(column));
    header.set(98, cp932("重ね着"));
    auto catalogue = load(header.line());
    // Skill names come from the same columns that hold the points in data rows, 26 to 97, so index
    // 71 is column 97. The label from column 98 is stored in the same array.
    EXPECT_EQ(catalogue->skillNames[0], "h26");
    EXPECT_EQ(catalogue->skillNames[71], "h97");
    EXPECT_EQ(catalogue->skillNames[BodyRepeatLabelIndex], cp932("重ね着"));
}

TEST(CatalogueReader, RowsGoToTheirPartInFileOrder)
{
    auto catalogue = load(catalogueFile({ CatalogueRow::piece("頭", "h1"), CatalogueRow::piece("胴", "b1"),
        CatalogueRow::piece("頭", "h2"), CatalogueRow::piece("頭", "h3") }));
    EXPECT_EQ(countOf(*catalogue, BodyPart::Head), 4);
    EXPECT_EQ(countOf(*catalogue, BodyPart::Body), 2);
    EXPECT_EQ(countOf(*catalogue, BodyPart::Arms), 1);
    EXPECT_EQ(pieceOf(*catalogue, BodyPart::Head, 1).name, "h1");
    EXPECT_EQ(pieceOf(*catalogue, BodyPart::Head, 2).name, "h2");
    EXPECT_EQ(pieceOf(*catalogue, BodyPart::Head, 3).name, "h3");
    EXPECT_EQ(pieceOf(*catalogue, BodyPart::Body, 1).name, "b1");
    EXPECT_EQ(pieceOf(*catalogue, BodyPart::Head, 0).name, ""); // blank record kept in front
}

TEST(CatalogueReader, EmptyColumnsGiveZeroesAndForbiddingMarks)
{
    CatalogueRow row;
    row.set(0, cp932("脚"));
    auto catalogue = load(catalogueFile({ row }));
    ASSERT_EQ(countOf(*catalogue, BodyPart::Legs), 2);
    const ArmorPiece& piece = pieceOf(*catalogue, BodyPart::Legs, 1);
    // Even the name becomes "0", because the reader substitutes it before the field's meaning is
    // known. As a mark, "0" is neither "*" nor "E", so it forbids use and does not repeat.
    EXPECT_EQ(piece.name, "0");
    EXPECT_EQ(piece.blademasterMark, "0");
    EXPECT_EQ(piece.femaleMark, "0");
    EXPECT_EQ(piece.bodyRepeatMark, "0");
    EXPECT_FALSE(piece.isBodyRepeat());
    EXPECT_EQ(piece.materialName[6][3], "0");
    EXPECT_EQ(piece.defence[6], 0);
    EXPECT_EQ(piece.rarity, 0);
}

TEST(CatalogueReader, LineWithExtraFieldShiftsOnlyUntilTheNextLine)
{
    std::string file = catalogueHeader();
    // The first 162 fields complete the head piece. "junk" is then tried as a part text, matches
    // none and uses up one repetition, so the next field read is the arms row's own part text.
    file += CatalogueRow::piece("頭", "long").line(",junk\r\n"); // 163 fields
    file += CatalogueRow::piece("腕", "next").line();
    auto catalogue = load(file);
    EXPECT_EQ(countOf(*catalogue, BodyPart::Head), 2);
    ASSERT_EQ(countOf(*catalogue, BodyPart::Arms), 2);
    EXPECT_EQ(pieceOf(*catalogue, BodyPart::Arms, 1).name, "next");
    EXPECT_EQ(pieceOf(*catalogue, BodyPart::Head, 1).price[6], 0);
}

TEST(CatalogueReader, ExtraFieldNamingAPartStartsARecordMidLine)
{
    // No resynchronising on line ends: the stray part text takes the next line's fields.
    std::string file = catalogueHeader();
    file += CatalogueRow::piece("頭", "a").line(("," + cp932("胴") + "\r\n").c_str());
    file += CatalogueRow::piece("腕", "b").line();
    auto catalogue = load(file);
    ASSERT_EQ(countOf(*catalogue, BodyPart::Body), 2);
    // The stray part text acts as column 0, so the arms row's first field becomes the name and its
    // last field is left over as an unknown part text.
    EXPECT_EQ(pieceOf(*catalogue, BodyPart::Body, 1).name, cp932("腕"));
    EXPECT_EQ(countOf(*catalogue, BodyPart::Arms), 1);
}

TEST(CatalogueReader, UnknownPartTextsAndBlankLinesUseOneRepetitionEach)
{
    // 1201 repetitions of filler leave room for exactly one more row.
    std::string filler;
    // Each blank line gives one "0" field, which is no part text and costs one repetition. With
    // the "x" that makes 1201, so the row after it is number 1202, the last one read.
    for (int i = 0; i < 1200; ++i)
        filler += "\r\n";
    filler += "x,";
    auto fits = load(catalogueHeader() + filler + CatalogueRow::piece("胴", "last").line());
    EXPECT_EQ(countOf(*fits, BodyPart::Body), 2);

    // One more blank line pushes the row to repetition 1203, past the limit.
    auto tooLate = load(catalogueHeader() + "\r\n" + filler + CatalogueRow::piece("胴", "last").line());
    EXPECT_EQ(countOf(*tooLate, BodyPart::Body), 1);
}

TEST(CatalogueReader, ReadsAtMost1202DataRows)
{
    std::vector<CatalogueRow> rows;
    // 240 rounds of five parts make 1200 rows and keep every list below its capacity, so only the
    // row limit can stop the load.
    for (int i = 0; i < 240; ++i)
        for (const char* part : { "頭", "胴", "腕", "腰", "脚" })
            rows.push_back(CatalogueRow::piece(part, "p"));
    rows.push_back(CatalogueRow::piece("頭", "r1201"));
    rows.push_back(CatalogueRow::piece("頭", "r1202"));
    rows.push_back(CatalogueRow::piece("頭", "r1203"));
    auto catalogue = load(catalogueFile(rows));
    // One blank record, 240 pieces from the rounds, and r1201 and r1202 make 243; r1203 is not
    // read.
    EXPECT_EQ(countOf(*catalogue, BodyPart::Head), 243);
    EXPECT_EQ(pieceOf(*catalogue, BodyPart::Head, 242).name, "r1202");
}

TEST(CatalogueReader, PartBeyond255PiecesDropsFurtherRowsButStaysAligned)
{
    std::vector<CatalogueRow> rows;
    // Rows 256 and 257 no longer fit. Their fields must still be consumed, or the body row after
    // them would be read from the wrong position.
    for (int i = 1; i <= 257; ++i)
        rows.push_back(CatalogueRow::piece("頭", ("h" + std::to_string(i)).c_str()).price(6, i));
    rows.push_back(CatalogueRow::piece("胴", "body").price(6, 77));
    auto catalogue = load(catalogueFile(rows));
    EXPECT_EQ(countOf(*catalogue, BodyPart::Head), CatalogueCapacity);
    EXPECT_EQ(pieceOf(*catalogue, BodyPart::Head, 255).name, "h255");
    ASSERT_EQ(countOf(*catalogue, BodyPart::Body), 2);
    EXPECT_EQ(pieceOf(*catalogue, BodyPart::Body, 1).name, "body");
    // The price is in the row's last column, so a correct value here shows that the whole row
    // stayed aligned.
    EXPECT_EQ(pieceOf(*catalogue, BodyPart::Body, 1).price[6], 77);
}

TEST(CatalogueReader, EndOfFileEndsTheLoad)
{
    CatalogueRow last = CatalogueRow::piece("腰", "last").price(6, 500);
    struct Case {
        const char* name;
        std::string file;
        int waistCount;
    };
    const std::string full = last.line("");
    // A row counts only if all 162 fields are there. A final comma still supplies an empty last
    // field, but cutting eight characters removes the price 500 and the comma before it, so the
    // row runs out of fields and is not added.
    const Case cases[] = {
        { "last line without line end counts", catalogueHeader() + full, 2 },
        { "empty last field without line end counts",
            catalogueHeader() + CatalogueRow::piece("腰", "e").line(""), 2 },
        { "row cut short is dropped", catalogueHeader() + full.substr(0, full.size() - 8), 1 },
        { "header only", catalogueHeader(), 1 },
        { "header cut short", catalogueHeader().substr(0, 40), 1 },
        { "empty file", "", 1 },
    };
    for (const Case& c : cases) {
        auto catalogue = load(c.file);
        EXPECT_EQ(countOf(*catalogue, BodyPart::Waist), c.waistCount) << c.name;
    }
    auto catalogue = load(catalogueHeader() + full);
    EXPECT_EQ(pieceOf(*catalogue, BodyPart::Waist, 1).price[6], 500);
}

TEST(CatalogueReader, LfOnlyFilesReadTheSame)
{
    std::string file = catalogueHeader();
    file += CatalogueRow::piece("頭", "a").price(6, 5).line("\n");
    file += CatalogueRow::piece("頭", "b").price(6, 6).line("\n");
    auto catalogue = load(file);
    ASSERT_EQ(countOf(*catalogue, BodyPart::Head), 3);
    EXPECT_EQ(pieceOf(*catalogue, BodyPart::Head, 2).price[6], 6);
}

// Gives each test a directory of its own under the system's temporary path. The process id in the
// name keeps test processes running side by side from deleting each other's files.
class CatalogueFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = std::filesystem::temp_directory_path() / ("varn-reader-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path dir_;
};

TEST_F(CatalogueFile, ReadsAFileFromDisk)
{
    std::string path = (dir_ / CatalogueFileName).string();
    // Binary mode keeps the line ends and code page bytes unchanged. The stream is a temporary, so
    // the file is flushed and closed before the load below opens it.
    std::ofstream(path, std::ios::binary) << catalogueFile({ CatalogueRow::piece("脚", "legs") });
    auto catalogue = std::make_unique<GameCatalogue>();
    catalogue->resetAll();
    CatalogueLoadResult result = loadCatalogueFile(path, *catalogue);
    EXPECT_TRUE(result.opened);
    EXPECT_EQ(countOf(*catalogue, BodyPart::Legs), 2);
}

TEST_F(CatalogueFile, UnreadableFileLeavesTheCatalogueBlankAndSaysWhy)
{
    // The second path exists but is a directory, so finding the path is not enough for the load to
    // count as opened.
    for (const std::filesystem::path& path : { dir_ / "missing.csv", dir_ }) {
        auto catalogue = std::make_unique<GameCatalogue>();
        catalogue->resetAll();
        CatalogueLoadResult result = loadCatalogueFile(path.string(), *catalogue);
        EXPECT_FALSE(result.opened) << path;
        EXPECT_FALSE(result.error.empty()) << path;
        EXPECT_EQ(countOf(*catalogue, BodyPart::Head), 1);
        // An untouched header name shows that nothing was stored before the failure.
        EXPECT_EQ(catalogue->skillNames[0], "");
    }
}

} // namespace
} // namespace varn

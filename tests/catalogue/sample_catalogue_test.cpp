// Checks the catalogue shipped in data/: first its bytes on their own, so a broken file is told
// apart from a broken reader, then what the reader makes of it.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "catalogue/armor_piece.h"
#include "catalogue/catalogue_reader.h"
#include "support/file_helpers.h"
#include "text/cp932.h"

using varn::text::cp932;

namespace {

const std::string SamplePath = std::string(VARN_DATA_DIR) + "/varn_all_s.csv";

// Column layout of a line, counted from 0: part, name, seven defence and slot pairs (2 to 15),
// five resistances (16 to 20), four marks (21 to 24), rarity (25), 72 skill columns (26 to 97),
// the body-repeat mark (98), then nine material columns for each of seven levels (99 to 161).
constexpr size_t FirstSkillColumn = 26;
constexpr size_t BodyRepeatColumn = 98;
constexpr size_t FirstMaterialColumn = 99;

// Rows per part in file order, head to legs.
constexpr std::array<int, varn::PartCount> ExpectedRows = { 31, 28, 29, 29, 29 };

std::string readBytes(const std::string& path)
{
    // Binary mode keeps CR LF as two bytes on every platform, which the line-ending test depends
    // on. A file that cannot be opened gives an empty string here, not an error.
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// Keeps empty fields, so the column number stays true: "a,,b" gives three fields, and an empty
// line gives one. Splitting by byte is sound for code page 932, since the second byte of a
// double-byte character is never as low as a comma.
std::vector<std::string> splitFields(const std::string& line)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        size_t comma = line.find(',', start);
        // On the last field comma is npos, so the length is huge and substr cuts it to what is
        // left of the line.
        fields.push_back(line.substr(start, comma - start));
        if (comma == std::string::npos)
            return fields;
        start = comma + 1;
    }
}

// Accepts an optional minus followed by at least one digit; "", "-" and "+5" are refused. The
// tests call it before std::stoi, which throws on text that holds no number.
bool isInteger(const std::string& text)
{
    size_t digits = (!text.empty() && text[0] == '-') ? 1 : 0;
    return text.size() > digits
        && std::all_of(text.begin() + static_cast<long>(digits), text.end(),
            [](char c) { return c >= '0' && c <= '9'; });
}

// The names are converted to code page 932 because the fields are raw bytes of the file. Their
// order gives the part index used throughout, 0 for head to 4 for legs; other text gives -1.
int partIndexOf(const std::string& text)
{
    static const std::array<std::string, varn::PartCount> names
        = { cp932("頭"), cp932("胴"), cp932("腕"), cp932("腰"), cp932("脚") };
    auto it = std::find(names.begin(), names.end(), text);
    return it == names.end() ? -1 : static_cast<int>(it - names.begin());
}

// The file split by hand, without the reader: lines without their CR LF, then fields.
struct RawFile {
    std::string bytes;
    std::vector<std::string> lines;
    std::vector<std::vector<std::string>> rows; // every line, header first
    // Points into rows, so rows must not grow or change once these are set, and a copied RawFile
    // would still point at the rows of the original.
    std::array<std::vector<const std::vector<std::string>*>, varn::PartCount> byPart;
};

// Read and split on the first call, then shared by the tests, which only get a const reference. If
// the file is missing, rows stays empty.
const RawFile& rawFile()
{
    static const RawFile file = [] {
        RawFile f;
        f.bytes = readBytes(SamplePath);
        size_t start = 0;
        // Only text closed by CR LF becomes a line. A tail without it is left out here and noticed
        // by the byte total in the first test.
        for (size_t end; (end = f.bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
            f.lines.push_back(f.bytes.substr(start, end - start));
        for (const std::string& line : f.lines)
            f.rows.push_back(splitFields(line));
        // Starts at 1 to skip the header, and runs only after rows is complete, since a later
        // push_back could move the rows and leave the pointers dangling. Rows with an unknown part
        // name go into no list.
        for (size_t i = 1; i < f.rows.size(); ++i) {
            int part = partIndexOf(f.rows[i][0]);
            if (part >= 0)
                f.byPart[static_cast<size_t>(part)].push_back(&f.rows[i]);
        }
        return f;
    }();
    return file;
}

// at(0) throws when no line was read, so a missing file fails the calling test instead of reading
// past the end.
const std::vector<std::string>& header()
{
    return rawFile().rows.at(0);
}

TEST(SampleCatalogueFile, EveryLineEndsWithCrLfAndNothingFollowsTheLast)
{
    const RawFile& file = rawFile();
    ASSERT_FALSE(file.bytes.empty()) << "missing or empty: " << SamplePath;
    // Keeps size() - 2 on the next line from wrapping below zero.
    ASSERT_GE(file.bytes.size(), 2u);
    EXPECT_EQ(file.bytes.substr(file.bytes.size() - 2), "\r\n");
    for (size_t i = 0; i < file.bytes.size(); ++i) {
        if (file.bytes[i] == '\n') {
            ASSERT_TRUE(i > 0 && file.bytes[i - 1] == '\r') << "bare LF at byte " << i;
        }
        if (file.bytes[i] == '\r') {
            ASSERT_TRUE(i + 1 < file.bytes.size() && file.bytes[i + 1] == '\n') << "bare CR at byte " << i;
        }
    }
    // Every byte belongs to some line: the CR LF split lost nothing.
    size_t total = 0;
    // The 2 stands for the CR LF that the split removed. For "ab\r\nc" the total would be 4 of 5
    // bytes, which reveals the unfinished last line.
    for (const std::string& line : file.lines)
        total += line.size() + 2;
    EXPECT_EQ(total, file.bytes.size());
}

TEST(SampleCatalogueFile, EveryLineHoldsExactly162FieldsWithoutQuotes)
{
    const RawFile& file = rawFile();
    ASSERT_GT(file.rows.size(), 1u);
    // The header is not a data row, hence the - 1. The catalogue may hold fewer rows than
    // DataRowCount but not more.
    EXPECT_LE(file.rows.size() - 1, static_cast<size_t>(varn::DataRowCount));
    for (size_t i = 0; i < file.rows.size(); ++i) {
        EXPECT_EQ(file.rows[i].size(), static_cast<size_t>(varn::ColumnCount)) << "line " << i + 1;
        // splitFields treats every comma as a separator, so a quoted field containing one would
        // shift the columns after it.
        EXPECT_EQ(file.lines[i].find('"'), std::string::npos) << "line " << i + 1;
    }
}

TEST(SampleCatalogueFile, HeaderNamesTheSkillSystemsTheEffectTableExpects)
{
    ASSERT_EQ(header().size(), static_cast<size_t>(varn::ColumnCount));
    struct Expected {
        int system;
        const char* name;
    };
    // The systems whose effects are defence, attack and resistances must be named to match.
    const Expected cases[] = { { 0, "麻痺" }, { 1, "睡眠" }, { 2, "気絶" }, { 3, "毒" }, { 7, "体力" },
        { 31, "攻撃" }, { 32, "防御" }, { 38, "耐性" }, { 39, "火耐性" }, { 40, "水耐性" }, { 41, "氷耐性" },
        { 42, "雷耐性" }, { 43, "龍耐性" }, { 71, "砲術" } };
    // A system number is an offset from the first skill column: system 31 is read from column 26 +
    // 31 = 57.
    for (const Expected& c : cases)
        EXPECT_EQ(header()[FirstSkillColumn + static_cast<size_t>(c.system)], cp932(c.name))
            << "system " << c.system;
    EXPECT_EQ(header()[BodyRepeatColumn], cp932("重ね着"));

    std::set<std::string> distinct;
    for (size_t s = 0; s < varn::SkillSystemCount; ++s) {
        const std::string& name = header()[FirstSkillColumn + s];
        EXPECT_FALSE(name.empty()) << "system " << s;
        // The limit is in code page 932 bytes, so 14 means seven double-byte characters.
        EXPECT_LE(name.size(), 14u) << "system " << s;
        distinct.insert(name);
    }
    // A set drops repeats, so two systems with the same name would make it smaller than the number
    // of systems.
    EXPECT_EQ(distinct.size(), static_cast<size_t>(varn::SkillSystemCount));
}

TEST(SampleCatalogueFile, EveryDataLineNamesAPartAndEachPartHasEnoughRows)
{
    const RawFile& file = rawFile();
    for (size_t i = 1; i < file.rows.size(); ++i)
        EXPECT_GE(partIndexOf(file.rows[i][0]), 0) << "line " << i + 1;
    for (size_t part = 0; part < varn::PartCount; ++part) {
        EXPECT_GE(file.byPart[part].size(), 25u) << "part " << part;
        // The exact count pins the shipped file; adding or removing a row means changing
        // ExpectedRows too, which the loading test also uses.
        EXPECT_EQ(file.byPart[part].size(), static_cast<size_t>(ExpectedRows[part])) << "part " << part;
    }
}

TEST(SampleCatalogueFile, DataFieldsHaveTheirKindInEveryColumn)
{
    const RawFile& file = rawFile();
    int markedBodies = 0;
    for (size_t part = 0; part < varn::PartCount; ++part) {
        for (const std::vector<std::string>* row : file.byPart[part]) {
            const std::vector<std::string>& f = *row;
            ASSERT_EQ(f.size(), static_cast<size_t>(varn::ColumnCount));
            // Adds the piece name to each failure message below, converted because the field is in
            // code page 932.
            SCOPED_TRACE(varn::text::toUtf8(f[1]));
            EXPECT_FALSE(f[1].empty());
            for (size_t level = 0; level < varn::LevelCount; ++level) {
                ASSERT_TRUE(isInteger(f[2 + 2 * level]));
                ASSERT_TRUE(isInteger(f[3 + 2 * level]));
                if (level > 0) {
                    // Defence must rise with every level. Column 2 * level is the defence of the
                    // level before: for level 3, column 8 is compared with column 6.
                    EXPECT_GT(std::stoi(f[2 + 2 * level]), std::stoi(f[2 * level]));
                }
                int slots = std::stoi(f[3 + 2 * level]);
                EXPECT_TRUE(slots >= 0 && slots <= 3);
            }
            for (size_t c = 16; c <= 20; ++c)
                EXPECT_TRUE(isInteger(f[c]));
            for (size_t c = 21; c <= 24; ++c)
                EXPECT_TRUE(f[c] == "*" || f[c].empty()) << "column " << c;
            // ASSERT leaves the test at once, so std::stoi below is not reached with text it would
            // throw on.
            ASSERT_TRUE(isInteger(f[25]));
            EXPECT_TRUE(std::stoi(f[25]) >= 1 && std::stoi(f[25]) <= 7);

            int touched = 0;
            for (size_t s = 0; s < varn::SkillSystemCount; ++s) {
                const std::string& points = f[FirstSkillColumn + s];
                if (points.empty())
                    continue;
                ASSERT_TRUE(isInteger(points)) << "system " << s;
                int value = std::stoi(points);
                // A piece without points in a system leaves the field empty, so a written 0 is an
                // error.
                EXPECT_TRUE(value >= -5 && value <= 7 && value != 0) << "system " << s;
                ++touched;
            }
            EXPECT_LE(touched, 4);

            const std::string& repeat = f[BodyRepeatColumn];
            EXPECT_TRUE(repeat == "E" || repeat.empty());
            if (repeat.empty()) {
                // Only a piece marked "E" may come without any skill points.
                EXPECT_GE(touched, 1);
            }
            // Part 1 is the body. The mark is common on other parts, but exactly one body piece
            // may carry it.
            if (repeat == "E" && part == 1)
                ++markedBodies;

            for (size_t level = 0; level < varn::LevelCount; ++level) {
                // Each level takes nine columns: four pairs of material name and count, then the
                // price. Level index 6 starts at 99 + 54 = 153 and has its price in column 161,
                // the last one.
                size_t base = FirstMaterialColumn + 9 * level;
                for (size_t m = 0; m < varn::MaterialsPerLevel; ++m) {
                    // Even an unused position needs a name; the file writes "－" with count 0
                    // there.
                    EXPECT_FALSE(f[base + 2 * m].empty());
                    EXPECT_TRUE(isInteger(f[base + 2 * m + 1]));
                }
                ASSERT_TRUE(isInteger(f[base + 8]));
                EXPECT_GT(std::stoi(f[base + 8]), 0);
            }
        }
    }
    EXPECT_EQ(markedBodies, 1);
}

TEST(SampleCatalogueFile, OffersTheCasesTheSearchAndReportNeed)
{
    const RawFile& file = rawFile();
    bool longName = false;
    // Index 0 counts the rows with "E", index 1 those without, summed over the four parts.
    std::array<int, 2> marked {}; // rows of parts other than the body with and without "E"
    for (size_t part = 0; part < varn::PartCount; ++part) {
        std::map<std::string, int> names;
        std::array<int, 2> attackDefence {};
        std::set<std::string> classes, genders;
        for (const std::vector<std::string>* row : file.byPart[part]) {
            const std::vector<std::string>& f = *row;
            ++names[f[1]];
            // Measured in bytes: more than 22 means longer than eleven double-byte characters.
            longName = longName || f[1].size() > 22;
            attackDefence[0] += !f[FirstSkillColumn + 31].empty();
            attackDefence[1] += !f[FirstSkillColumn + 32].empty();
            // Joins the two marks into one key: "*|" is blademaster only, "|*" gunner only, "*|*"
            // both. A row open to neither would add "|" and break the equality below.
            classes.insert(f[21] + "|" + f[22]);
            genders.insert(f[23] + "|" + f[24]);
            if (part != 1)
                ++marked[f[BodyRepeatColumn] == "E" ? 0 : 1];
        }
        // A search for attack or defence finds several pieces of every part.
        EXPECT_GE(attackDefence[0], 3) << "part " << part;
        EXPECT_GE(attackDefence[1], 3) << "part " << part;
        // Pieces for either class alone and for both, for either gender alone and for both.
        EXPECT_EQ(classes, (std::set<std::string> { "*|", "|*", "*|*" })) << "part " << part;
        EXPECT_EQ(genders, (std::set<std::string> { "*|", "|*", "*|*" })) << "part " << part;
        int repeated = 0;
        for (const auto& [name, count] : names)
            repeated += count > 1;
        // Exactly one name occurs more than once among the head pieces, and none does in the other
        // parts.
        EXPECT_EQ(repeated, part == 0 ? 1 : 0) << "part " << part;
    }
    EXPECT_TRUE(longName);
    EXPECT_GE(marked[0], 8);
}

// Loading through the reader. The catalogue is large, so it lives on the heap, loaded once.
class SampleCatalogueLoad : public testing::Test {
protected:
    // Runs once before the first test of the suite. The tests share this one catalogue, so they
    // must not change it. They check result_.opened first, because the load outcome is only stored
    // here.
    static void SetUpTestSuite()
    {
        catalogue_ = std::make_unique<varn::GameCatalogue>();
        catalogue_->resetAll();
        result_ = varn::loadCatalogueFile(SamplePath, *catalogue_);
    }
    static void TearDownTestSuite() { catalogue_.reset(); }

    static const varn::PartCatalogue& master(size_t part) { return catalogue_->master[part]; }

    static std::unique_ptr<varn::GameCatalogue> catalogue_;
    static varn::CatalogueLoadResult result_;
};

std::unique_ptr<varn::GameCatalogue> SampleCatalogueLoad::catalogue_;
varn::CatalogueLoadResult SampleCatalogueLoad::result_;

TEST_F(SampleCatalogueLoad, FillsEveryPartWithItsRowsAfterTheBlankRecord)
{
    ASSERT_TRUE(result_.opened) << result_.error;
    for (size_t part = 0; part < varn::PartCount; ++part) {
        // The blank record takes index 0, so 31 head rows give a count of 32.
        EXPECT_EQ(master(part).count, ExpectedRows[part] + 1) << "part " << part;
        const varn::ArmorPiece& blank = master(part).records[0];
        EXPECT_TRUE(blank.name.empty());
        EXPECT_EQ(blank.blademasterMark, "*");
        EXPECT_EQ(blank.defence[6], 0);
    }
}

TEST_F(SampleCatalogueLoad, SkillNamesAreTheHeaderColumns)
{
    ASSERT_TRUE(result_.opened) << result_.error;
    // The entries follow the header columns without a gap, starting at column 26.
    for (size_t i = 0; i < varn::SkillNameCount; ++i)
        EXPECT_EQ(catalogue_->skillNames[i], header()[FirstSkillColumn + i]) << "entry " << i;
    EXPECT_EQ(catalogue_->skillNames[varn::BodyRepeatLabelIndex], cp932("重ね着"));
}

// Every record against its own line of the file, so a field shifted anywhere shows up.
TEST_F(SampleCatalogueLoad, EveryRecordMatchesItsLineInFileOrder)
{
    ASSERT_TRUE(result_.opened) << result_.error;
    const RawFile& file = rawFile();
    for (size_t part = 0; part < varn::PartCount; ++part) {
        ASSERT_EQ(master(part).count, static_cast<int>(file.byPart[part].size()) + 1);
        for (size_t i = 0; i < file.byPart[part].size(); ++i) {
            const std::vector<std::string>& f = *file.byPart[part][i];
            // i counts file rows from 0, so its record is one further on, behind the blank one.
            const varn::ArmorPiece& piece = master(part).records[i + 1];
            SCOPED_TRACE(varn::text::toUtf8(f[1]));
            EXPECT_EQ(piece.name, f[1]);
            EXPECT_EQ(piece.defence[0], std::stoi(f[2]));
            EXPECT_EQ(piece.resistance[4], std::stoi(f[20]));
            EXPECT_EQ(piece.rarity, std::stoi(f[25]));
            // Column 99 + 54 + 6 = 159 is the fourth material name of the seventh level. It and
            // the price in 161 lie near the end of the line, so a shift in any earlier column
            // would reach them.
            EXPECT_EQ(piece.materialName[6][3], f[FirstMaterialColumn + 54 + 6]);
            EXPECT_EQ(piece.price[6], std::stoi(f[161]));

            for (const std::string* mark :
                { &piece.blademasterMark, &piece.gunnerMark, &piece.maleMark, &piece.femaleMark })
                EXPECT_TRUE(*mark == "*" || *mark == "0") << *mark;
            EXPECT_TRUE(piece.bodyRepeatMark == "E" || piece.bodyRepeatMark == "0");
            EXPECT_TRUE(piece.rarity >= 1 && piece.rarity <= 7);
            for (int slots : piece.slotCount)
                EXPECT_TRUE(slots >= 0 && slots <= 3);
        }
    }
}

struct KnownPiece {
    varn::BodyPart part;
    // Position in the part's records, where 0 is the blank record; 29 is therefore the 29th row of
    // that part.
    int index;
    const char* name;
    int defenceAtLevel7;
    int slotsAtLevel7;
    const char* blademaster;
    const char* gunner;
    const char* male;
    const char* female;
    const char* bodyRepeat;
    // Index into skillPoints, and so an offset from the first skill column; points is the value
    // expected there.
    int system;
    int points;
    int material; // position 0..3 at level 7
    const char* materialName;
    int materialCount;
    int priceAtLevel7;
};

const KnownPiece KnownPieces[] = {
    // The first of the two head pieces that share a name; blademasters only.
    { varn::BodyPart::Head, 29, "鋼の兜", 21, 1, "*", "0", "*", "*", "0", 32, 3, 0, "極鍛錬石", 3, 930 },
    // The only body-repeat body piece: no points of its own.
    { varn::BodyPart::Body, 28, "共鳴の外套", 35, 1, "*", "*", "*", "*", "E", 31, 0, 1, "鉄鉱石", 2, 1220 },
    // Male blademasters only, with a negative skill.
    { varn::BodyPart::Arms, 12, "ザンバ剛腕甲", 22, 1, "*", "0", "*", "0", "0", 58, -4, 1, "ザンバの鱗", 2,
        1050 },
    // The longest name of the file.
    { varn::BodyPart::Waist, 25, "ヴァルグリム・ノクターンフォールド", 53, 1, "*", "0", "*", "*", "0", 31, 7,
        2, "ヴァルグリムの宝玉", 1, 1670 },
    // Worn by everyone; the last material position is unused.
    { varn::BodyPart::Legs, 27, "ゼノクラウン・真グリーヴ", 53, 3, "*", "*", "*", "*", "0", 43, 6, 3, "－", 0,
        1690 },
};

TEST_F(SampleCatalogueLoad, KnownPiecesHoldTheirValues)
{
    ASSERT_TRUE(result_.opened) << result_.error;
    for (const KnownPiece& k : KnownPieces) {
        SCOPED_TRACE(k.name);
        const varn::PartCatalogue& part = catalogue_->masterOf(k.part);
        // Stops before the access below if the part holds fewer records than the table expects.
        ASSERT_LT(k.index, part.count);
        const varn::ArmorPiece& piece = part.records[static_cast<size_t>(k.index)];
        EXPECT_EQ(piece.name, cp932(k.name));
        EXPECT_EQ(piece.defence[6], k.defenceAtLevel7);
        EXPECT_EQ(piece.slotCount[6], k.slotsAtLevel7);
        EXPECT_EQ(piece.blademasterMark, k.blademaster);
        EXPECT_EQ(piece.gunnerMark, k.gunner);
        EXPECT_EQ(piece.maleMark, k.male);
        EXPECT_EQ(piece.femaleMark, k.female);
        EXPECT_EQ(piece.bodyRepeatMark, k.bodyRepeat);
        EXPECT_EQ(piece.skillPoints[static_cast<size_t>(k.system)], k.points);
        EXPECT_EQ(piece.materialName[6][static_cast<size_t>(k.material)], cp932(k.materialName));
        EXPECT_EQ(piece.materialCount[6][static_cast<size_t>(k.material)], k.materialCount);
        EXPECT_EQ(piece.price[6], k.priceAtLevel7);
    }
}

TEST_F(SampleCatalogueLoad, TwoHeadPiecesShareANameButNotTheirClass)
{
    ASSERT_TRUE(result_.opened) << result_.error;
    const varn::PartCatalogue& head = catalogue_->masterOf(varn::BodyPart::Head);
    // Record 31 is the last one read here, so at least 32 must exist: the blank one and 31 rows.
    ASSERT_GT(head.count, 31);
    const varn::ArmorPiece& first = head.records[29];
    const varn::ArmorPiece& second = head.records[31];
    // The name alone does not identify a piece; only the class marks tell these two apart.
    EXPECT_EQ(first.name, second.name);
    EXPECT_EQ(first.blademasterMark, "*");
    EXPECT_EQ(first.gunnerMark, "0");
    EXPECT_EQ(second.blademasterMark, "0");
    EXPECT_EQ(second.gunnerMark, "*");
}

// A copy saved as UTF-8 by an editor, with or without a byte order mark, must give the window
// exactly what the code page 932 original gives.
TEST_F(SampleCatalogueLoad, Utf8CopiesLoadIntoTheSameCatalogue)
{
    ASSERT_TRUE(result_.opened) << result_.error;
    ASSERT_FALSE(result_.textProblem);
    const std::string utf8 = varn::text::toUtf8(readBytes(SamplePath));
    // EF BF BD is the replacement character in UTF-8. Finding it would mean that text was lost in
    // the conversion, and the comparison below would prove nothing.
    ASSERT_EQ(utf8.find("\xEF\xBF\xBD"), std::string::npos) << "the sample is clean code page 932";
    // If both were equal, the loop would only load the original bytes again.
    ASSERT_NE(utf8, readBytes(SamplePath));

    varn::testing::TempFolder folder;
    // EF BB BF is the UTF-8 byte order mark; the first turn goes without it. Both turns write the
    // same file name, so each copy is loaded before the next one is written.
    for (const std::string& mark : { std::string(), std::string("\xEF\xBB\xBF") }) {
        SCOPED_TRACE(mark.empty() ? "without byte order mark" : "with byte order mark");
        auto copy = std::make_unique<varn::GameCatalogue>();
        copy->resetAll();
        const varn::CatalogueLoadResult loaded
            = varn::loadCatalogueFile(folder.write("utf8.csv", mark + utf8), *copy);
        ASSERT_TRUE(loaded.opened) << loaded.error;
        EXPECT_FALSE(loaded.textProblem);
        EXPECT_EQ(copy->skillNames, catalogue_->skillNames);
        for (size_t part = 0; part < varn::PartCount; ++part) {
            // Equal counts are required first, because the loop below uses the count of the
            // original to index both lists.
            ASSERT_EQ(copy->master[part].count, master(part).count) << "part " << part;
            for (int i = 0; i < master(part).count; ++i) {
                const varn::ArmorPiece& piece = copy->master[part].records[static_cast<size_t>(i)];
                EXPECT_TRUE(piece == master(part).records[static_cast<size_t>(i)])
                    << "part " << part << " record " << i << " " << varn::text::toUtf8(piece.name);
            }
        }
    }
}

} // namespace

// varn-cli find run as a separate process: its command line, its exit codes and both outputs.

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "cli_runner.h"
#include "support/catalogue_builder.h"
#include "text/cp932.h"

namespace varn {
namespace {

using testing::CatalogueRow;
using testing::expectUsageErrors;
using testing::Outcome;
using testing::runCli;
using testing::TempFolder;

// Compares raw bytes, so both strings must be in the same encoding: a UTF-8 literal won't be found
// in code page 932 output. An empty part is found in any text.
bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// A final newline adds no empty last line, so "a\nb\n" gives two lines, while blank lines in the
// middle are kept. The tests rely on this when they compare line counts and pick lines by index.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The part is written under its UTF-8 name. The result is a CatalogueRow, so callers can chain
// further columns such as skill, resistance or marks onto it.
CatalogueRow piece(BodyPart part, const char* name, int defence, int slots = 0)
{
    return CatalogueRow::piece(partNameUtf8(part), name).defence(0, defence).slots(0, slots);
}

// Level 1 throughout: two heads, three bodies, an arms piece, no waist piece, two legs pieces (the
// second one for men only).
std::vector<CatalogueRow> catalogueRows()
{
    // The command line names a row by its place within its own part, counted from 1 in this order,
    // with 0 for no piece: 兜 is 1:2 and 脛当 is 5:1. Adding, removing or reordering rows shifts
    // those numbers and the set counts the tests expect.
    return {
        piece(BodyPart::Head, "鉢金", 3, 1).skill(31, 4),
        piece(BodyPart::Head, "兜", 5, 2).skill(32, 3),
        piece(BodyPart::Body, "鎧", 7).skill(31, 3).skill(32, 2),
        piece(BodyPart::Body, "胴着", 4).skill(32, 5),
        piece(BodyPart::Body, "法衣", 2, 1),
        piece(BodyPart::Arms, "籠手", 4, 2),
        piece(BodyPart::Legs, "脛当", 2).skill(32, 1),
        piece(BodyPart::Legs, "具足", 6).skill(38, 2).marks("*", "*", "*", "0"),
    };
}

// GoogleTest builds a new fixture for each test, so each one gets its own folder and a newly
// written catalogue.
class CliFind : public ::testing::Test {
protected:
    TempFolder work;
    // Must stay below work: members are initialised in order of declaration, and this initialiser
    // already writes into the folder. The string that comes back is what OptionsMayStandAnywhere
    // passes to --catalogue; the other runs start in the folder without naming the file.
    std::string catalogue = work.write(CatalogueFileName, testing::catalogueFile(catalogueRows()));

    Outcome find(std::vector<std::string> args)
    {
        // The command word goes in front of the test's arguments. The vector is taken by value, so
        // the case tables the tests loop over are left as they were.
        args.insert(args.begin(), "find");
        return runCli(args, work.path());
    }
};

// 10 has points only from a one-slot decoration: three of them need the head's two slots and the
// weapon's one; 31 comes from the pieces alone. Two sets: with and without the legs piece.
class CliFindTwoSets : public ::testing::Test {
protected:
    TempFolder work;
    // Runs after work has been constructed, so the folder is there to write into.
    CliFindTwoSets()
    {
        work.write(CatalogueFileName,
            testing::catalogueFile({ piece(BodyPart::Head, "鉢金", 3, 2).skill(31, 6),
                piece(BodyPart::Body, "鎧", 7).skill(31, 4), piece(BodyPart::Legs, "脛当", 2) }));
    }
    Outcome find(std::vector<std::string> args)
    {
        // The common words go after the test's own, so options such as --tsv come before the
        // command word here. Both targets and the single weapon slot are fixed for this fixture; a
        // test adds just the output options.
        for (const char* word : { "find", "31:10", "10:3", "--level", "1", "--weapon-slots", "1" })
            args.push_back(word);
        return runCli(args, work.path());
    }
};

// A set line has twelve fields: defence, the row chosen for each of the five parts, then the
// decorations in those five parts and in the weapon. In the first set 3+7+2 gives 12, the head
// holds two decorations 25 and the weapon a third, which together make the three points of 10.
// Without the legs piece the defence is 3+7 = 10, so that set comes second.
TEST_F(CliFindTwoSets, TsvGivesTheCountThenEachSetWithItsDecorations)
{
    const Outcome run = find({ "--tsv" });
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out,
        "sets\t2\n"
        "12\t1\t1\t0\t0\t1\t25+25\t-\t-\t-\t-\t25\n"
        "10\t1\t1\t0\t0\t0\t25+25\t-\t-\t-\t-\t25\n");
}

TEST_F(CliFindTwoSets, ListsSetsForPeopleInCodePage932OrUtf8)
{
    const Outcome run = find({ "--utf8", "--limit", "1" });
    EXPECT_EQ(run.status, 0);
    const std::vector<std::string> lines = linesOf(run.out);
    // Line indexes are used below, so a wrong count has to stop the test here. The limit of 1 cuts
    // the sets listed but not the total, which still says 2.
    ASSERT_EQ(lines.size(), 11u) << run.out;
    EXPECT_EQ(lines[0], "該当 2 件");
    EXPECT_EQ(lines[2], "1. 防御力 12");
    // Each line is checked for fragments, not as a whole, so its spacing and punctuation may
    // change without breaking the test. Parts without a piece still get a line, with なし in place
    // of a name.
    const std::vector<std::pair<std::string, std::vector<std::string>>> expected = {
        { lines[3], { "頭", "鉢金", "匠珠、匠珠", "空き 0" } },
        { lines[4], { "胴", "鎧", "－", "空き 0" } },
        { lines[5], { "腕", "なし", "－", "空き 0" } },
        { lines[6], { "腰", "なし", "－", "空き 0" } },
        { lines[7], { "脚", "脛当", "－", "空き 0" } },
        { lines[8], { "武器", "匠珠", "空き 0" } },
        { lines[9], { "発動スキル", "攻撃力UP【小】" } },
    };
    for (const auto& [line, parts] : expected)
        for (const std::string& part : parts)
            EXPECT_TRUE(contains(line, part)) << line << " lacks " << part;

    // The same command without --utf8 must print the same text in code page 932. Converting it
    // back and comparing it with the UTF-8 run covers every line, including those not looked at
    // above.
    const Outcome cp932 = find({ "--limit", "1" });
    EXPECT_EQ(cp932.status, 0);
    EXPECT_EQ(text::toUtf8(cp932.out), run.out);
}

// The fields of the --tsv lines after the first.
std::vector<std::vector<std::string>> setLines(const std::string& out)
{
    std::vector<std::vector<std::string>> sets;
    const std::vector<std::string> lines = linesOf(out);
    // Starts at 1 to skip the "sets" line; empty output gives no sets. Output made with --group
    // has a second heading line, which would be taken for a set here.
    for (size_t i = 1; i < lines.size(); ++i) {
        std::vector<std::string> fields;
        std::istringstream in(lines[i]);
        for (std::string field; std::getline(in, field, '\t');)
            fields.push_back(field);
        sets.push_back(fields);
    }
    return sets;
}

TEST_F(CliFind, CountsEveryTupleWhenEveryTupleQualifies)
{
    // The weapon's decoration gives every set its point: (2+1) heads x (3+1) bodies x 2 arms x
    // 1 waist x (2+1) legs; the legs piece for men only drops out for women.
    struct Case {
        // The count line expected for these arguments: 3 x 4 x 2 x 1 x 3 = 72, and with the legs
        // piece for men gone 3 x 4 x 2 x 1 x 2 = 48.
        std::vector<std::string> args;
        std::string first;
    };
    const Case cases[] = {
        { { "31:1", "--tsv", "--weapon-slots", "1", "--limit", "0" }, "sets\t72" },
        { { "31:1", "--tsv", "--weapon-slots", "1", "--limit", "0", "--gender", "2" }, "sets\t48" },
    };
    for (const Case& c : cases) {
        const Outcome run = find(c.args);
        EXPECT_EQ(run.status, 0);
        const std::vector<std::string> lines = linesOf(run.out);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], c.first);
        // With --limit 0 all sets are printed, so there is one line per set plus the count line.
        // substr(5) skips "sets" and the tab, leaving "72" or "48" as the number.
        EXPECT_EQ(lines.size(), std::stoul(c.first.substr(5)) + 1);
    }
}

TEST_F(CliFind, FixedAndExcludedRowsLimitTheSets)
{
    // Fixing leaves one head, excluding 2:0 leaves the three body pieces, and excluding 5:1 leaves
    // no legs piece or 具足: 1 x 3 x 2 x 1 x 2 = 12. The two --exclude options also show that the
    // option may be repeated and that its value may follow a space or an equals sign.
    const Outcome run = find({ "31:1", "--tsv", "--weapon-slots", "1", "--limit", "0", "--fix", "1:2",
        "--exclude", "2:0", "--exclude=5:1" });
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(linesOf(run.out).front(), "sets\t12");
    const auto sets = setLines(run.out);
    ASSERT_EQ(sets.size(), 12u);
    for (const auto& fields : sets) {
        // Guards the indexing below. Field 0 is the defence, so the row of part n stands in field
        // n: head 1, body 2, legs 5.
        ASSERT_EQ(fields.size(), 12u);
        EXPECT_EQ(fields[1], "2"); // the head fixed to 兜
        EXPECT_NE(fields[2], "0"); // a body piece required
        EXPECT_NE(fields[5], "1"); // no 脛当
    }
}

TEST_F(CliFind, TakesAnActivatedSkillsNameAsItsSystemWithTheLeastPoints)
{
    const Outcome byName = find({ "攻撃力UP【小】", "--tsv", "--limit", "0" });
    const Outcome byNumber = find({ "31:10", "--tsv", "--limit", "0" });
    EXPECT_EQ(byName.status, 0);
    // Without this check two runs that both found nothing would also count as equal, and the
    // comparison below would prove nothing.
    EXPECT_NE(linesOf(byName.out).front(), "sets\t0");
    EXPECT_EQ(byName.out, byNumber.out);
}

TEST_F(CliFind, OptionsMayStandAnywhere)
{
    // The reference run has the command first and the options after it. The limit of 3 means the
    // variants must agree on the order of the sets as well, since a different order could bring
    // other sets to the top.
    const Outcome expected
        = find({ "31:1", "--tsv", "--weapon-slots", "1", "--limit", "3", "--gender", "2" });
    ASSERT_EQ(expected.status, 0);
    // These call runCli directly because find() would put another command word in front. They mix
    // both ways of giving a value, place options before the command, and once name the catalogue
    // explicitly, which must give the same result as finding it in the working folder.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>> {
             { "--tsv", "--gender=2", "find", "--limit=3", "31:1", "--weapon-slots", "1" },
             { "--catalogue", catalogue, "find", "31:1", "--weapon-slots=1", "--tsv", "--gender", "2",
                 "--limit", "3" },
         }) {
        const Outcome run = runCli(args, work.path());
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, expected.out);
    }
}

TEST_F(CliFind, RowsThePartsDoNotHaveAreWrongUsage)
{
    // Row numbers are checked against the rows left after the filters, not against the whole
    // catalogue. 5:2 exists in general, but with --gender 2 the legs part has just row 1 and the
    // empty row 0.
    const std::vector<std::vector<std::string>> cases = {
        { "31:1", "--fix", "1:3" }, // heads: rows 0..2
        { "31:1", "--exclude", "4:1" }, // no waist piece at all
        { "31:1", "--gender", "2", "--exclude", "5:2" }, // legs for women: rows 0..1
    };
    for (const auto& args : cases) {
        // Needs at least three arguments in each case; here args[2] is the first one after the
        // first option.
        SCOPED_TRACE(args[2] + " " + args.back());
        const Outcome run = find(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(contains(run.err, "under these filters")) << run.err;
    }
}

// Every set with a body piece meets 31:5 from the pieces alone, so each shows no decoration and its
// free slots are its usable ones. Per part, rows 1 and 2: defence, fire resistance, slots at level 1.
struct ConditionPiece {
    int defence;
    int fire;
    int slots;
};
// The outer index is used in two ways: the constructor looks a part up by partSlot, and sum()
// pairs entry p with output field 1 + p. Both orders must agree, or the expected values would be
// added up from the wrong pieces.
constexpr ConditionPiece ConditionPieces[PartCount][2] = {
    { { 5, 2, 1 }, { 2, -3, 3 } },
    { { 6, 0, 2 }, { 3, 4, 0 } },
    { { 4, -1, 2 }, { 1, 1, 1 } },
    { { 3, 1, 0 }, { 2, -2, 3 } }, // the second waist piece is marked: its slots hold nothing
    { { 2, 3, 1 }, { 5, -4, 2 } },
};

class CliFindConditions : public ::testing::Test {
protected:
    TempFolder work;
    CliFindConditions()
    {
        std::vector<CatalogueRow> rows;
        for (BodyPart part : AllParts)
            for (int i = 0; i < 2; ++i) {
                const ConditionPiece& value = ConditionPieces[partSlot(part)][i];
                CatalogueRow row
                    = piece(part, i == 0 ? "甲" : "乙", value.defence, value.slots).resistance(0, value.fire);
                // Either body piece meets the 31:5 target alone, so no set in this fixture needs a
                // decoration.
                if (part == BodyPart::Body)
                    row.skill(31, 5);
                // Matches the special case in sum(); marking another piece, or dropping the mark,
                // means changing both places.
                if (part == BodyPart::Waist && i == 1)
                    row.bodyRepeat();
                rows.push_back(row);
            }
        work.write(CatalogueFileName, testing::catalogueFile(rows));
    }
    Outcome find(std::vector<std::string> args)
    {
        // Excluding 2:0 removes the sets without a body piece. That leaves 3 x 2 x 3 x 3 x 3 = 162
        // sets: two pieces or none for four parts, and two pieces for the body. --limit 0 prints
        // them all, which the comparison with the unfiltered run depends on.
        for (const char* word : { "find", "31:5", "--exclude", "2:0", "--level", "1", "--weapon-slots", "1",
                 "--tsv", "--limit", "0" })
            args.push_back(word);
        return runCli(args, work.path());
    }
    // Adds up one column of ConditionPieces for the rows a set line names; the pointer to member
    // chooses the column. For rows 1, 1, 0, 2, 0 fire gives 2+0-2 = 0, and slots give 1+2 = 3
    // because the marked waist piece is left out. The weapon's slot isn't included, so callers add
    // 1 for it.
    static int sum(const std::vector<std::string>& fields, int ConditionPiece::*value)
    {
        int total = 0;
        for (size_t p = 0; p < PartCount; ++p) {
            const int row = std::stoi(fields[1 + p]);
            // Row 0 means no piece and has no entry in the table, so it must be skipped before row
            // - 1 is used as an index.
            if (row > 0 && !(p == 3 && row == 2 && value == &ConditionPiece::slots))
                total += ConditionPieces[p][row - 1].*value;
        }
        return total;
    }
};

TEST_F(CliFindConditions, EachConditionKeepsExactlyTheSetsThatMeetItInTheSameOrder)
{
    // The unfiltered run is the reference: the expected output of each condition is cut from it.
    const Outcome all = find({});
    ASSERT_EQ(all.status, 0) << all.err;
    ASSERT_EQ(linesOf(all.out).front(), "sets\t162");
    const auto sets = setLines(all.out);
    // The last six fields joined give six dashes only if no part and no weapon holds a decoration.
    // The slot predicates below need this, because they count all usable slots as free.
    for (const auto& fields : sets)
        ASSERT_EQ(fields[6] + fields[7] + fields[8] + fields[9] + fields[10] + fields[11], "------");

    using Fields = std::vector<std::string>;
    // Pairs the options given to the program with the same condition worked out independently from
    // a set's fields and the table.
    struct Case {
        std::vector<std::string> args;
        std::function<bool(const Fields&)> keeps;
    };
    // The fire condition is given by number, by UTF-8 name and by code page 932 name, and a
    // negative least value is allowed. The last case joins all the conditions with a fixed head,
    // and a set must then meet every one of them.
    const Case cases[] = {
        { { "--min-defence", "16" }, [](const Fields& f) { return std::stoi(f[0]) >= 16; } },
        { { "--min-resist", "1:3" }, [](const Fields& f) { return sum(f, &ConditionPiece::fire) >= 3; } },
        { { "--min-resist=火:-2" }, [](const Fields& f) { return sum(f, &ConditionPiece::fire) >= -2; } },
        { { "--min-resist", text::cp932("火") + ":-2" },
            [](const Fields& f) { return sum(f, &ConditionPiece::fire) >= -2; } },
        { { "--min-free-slots", "7" },
            [](const Fields& f) { return sum(f, &ConditionPiece::slots) + 1 >= 7; } },
        { { "--min-defence", "12", "--min-resist", "1:0", "--min-free-slots", "5", "--fix", "1:1" },
            [](const Fields& f) {
                return std::stoi(f[0]) >= 12 && sum(f, &ConditionPiece::fire) >= 0
                    && sum(f, &ConditionPiece::slots) + 1 >= 5 && f[1] == "1";
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front() + " " + c.args.back());
        std::string expected;
        size_t kept = 0;
        // Walks the reference sets in their printed order and writes the kept ones back with their
        // tabs. Comparing whole outputs then checks the count, the choice of sets and their order
        // at once.
        for (const Fields& fields : sets)
            if (c.keeps(fields)) {
                ++kept;
                for (size_t i = 0; i < fields.size(); ++i)
                    expected += (i ? "\t" : "") + fields[i];
                expected += "\n";
            }
        // A condition that keeps nothing or everything would pass even if it were applied wrongly,
        // so each case must cut away some sets but not all.
        EXPECT_GT(kept, 0u);
        EXPECT_LT(kept, sets.size());
        const Outcome run = find(c.args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, "sets\t" + std::to_string(kept) + "\n" + expected);
    }
}

// As in the window: a part fixed to a row that is also excluded could hold nothing, which is wrong
// usage; excluding another row of a fixed part changes nothing.
TEST_F(CliFind, APartFixedToAnExcludedRowIsWrongUsage)
{
    // The second case gives the exclusion before the fix and uses row 0, so the clash must be
    // found whatever the order of the options, and for a part fixed to stay empty too. Its 1:1 is
    // an unrelated exclusion.
    for (const auto& args :
        std::vector<std::vector<std::string>> { { "31:1", "--fix", "1:2", "--exclude", "1:2" },
            { "31:1", "--exclude=3:0", "--exclude", "1:1", "--fix", "3:0" } }) {
        SCOPED_TRACE(args[2] + " " + args.back());
        const Outcome run = find(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(contains(run.err, "also excluded")) << run.err;
    }
    const Outcome fixedAlone = find({ "31:1", "--tsv", "--limit", "0", "--fix", "1:2" });
    const Outcome otherExcluded
        = find({ "31:1", "--tsv", "--limit", "0", "--fix", "1:2", "--exclude", "1:1" });
    EXPECT_EQ(otherExcluded.status, 0) << otherExcluded.err;
    // Makes sure the comparison below is between real results and not between two empty ones.
    EXPECT_NE(linesOf(fixedAlone.out).front(), "sets\t0");
    EXPECT_EQ(otherExcluded.out, fixedAlone.out);
}

// Usage is checked first: every case runs where there is no catalogue, which alone would give 1.
// Two heads and two bodies alike for 31 (the second body's 38 is no target's); the three pieces
// make the 6 points, so every set holds the legs piece and there is one group of four sets.
TEST(CliFindGroups, FoldLookAlikePiecesAndCountEachGroupsSets)
{
    TempFolder work;
    // Each piece gives 2 points of 31, so a set needs a head, a body and the legs piece to reach
    // 6. The four sets have defences 5+7+2 = 14, 3+7+2 = 12, 5+4+2 = 11 and 3+4+2 = 9.
    work.write(CatalogueFileName,
        testing::catalogueFile({ piece(BodyPart::Head, "鉢金", 3).skill(31, 2),
            piece(BodyPart::Head, "兜", 5).skill(31, 2), piece(BodyPart::Body, "鎧", 7).skill(31, 2),
            piece(BodyPart::Body, "胴着", 4).skill(31, 2).skill(38, 1),
            piece(BodyPart::Legs, "脛当", 2).skill(31, 2) }));
    auto find = [&](std::vector<std::string> args) {
        for (const char* word : { "find", "31:6", "--level", "1", "--weapon-slots", "0", "--group" })
            args.push_back(word);
        return runCli(args, work.path());
    };
    // The least defence keeps the group whole, cuts it to the sets that reach it, or drops it.
    struct Case {
        const char* minDefence;
        std::string out;
    };
    // A group line shows its set with the most defence, head 2 and body 1 for 14, and ends with
    // the number of sets as a thirteenth field. A least defence of 12 keeps the sets with 14 and
    // 12, so the count falls to 2; 15 is above the best set and leaves no group.
    for (const Case& c : { Case { "0", "sets\t4\ngroups\t1\n14\t2\t1\t0\t0\t1\t-\t-\t-\t-\t-\t-\t4\n" },
             Case { "12", "sets\t2\ngroups\t1\n14\t2\t1\t0\t0\t1\t-\t-\t-\t-\t-\t-\t2\n" },
             Case { "15", "sets\t0\ngroups\t0\n" } }) {
        const Outcome run = find({ "--tsv", "--min-defence", c.minDefence });
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, c.out) << "least defence " << c.minDefence;
    }

    const Outcome run = find({ "--utf8" });
    EXPECT_EQ(run.status, 0);
    const std::vector<std::string> lines = linesOf(run.out);
    ASSERT_EQ(lines.size(), 11u) << run.out;
    EXPECT_EQ(lines[0], "該当 4 件 / 1 通り");
    EXPECT_EQ(lines[2], "1. 防御力 14  4 件");
    // The number after × is how many pieces of that part look alike, and their product is the
    // group's size: 2 x 2 x 1 x 1 x 1 = 4. An empty part counts as one choice.
    const std::vector<std::pair<std::string, std::vector<std::string>>> expected = {
        { lines[3], { "頭", "×2", "兜" } },
        { lines[4], { "胴", "×2", "鎧" } },
        { lines[5], { "腕", "×1", "なし" } },
        { lines[7], { "脚", "×1", "脛当" } },
        { lines[8], { "武器", "空き 0" } },
    };
    for (const auto& [line, parts] : expected)
        for (const std::string& part : parts)
            EXPECT_TRUE(contains(line, part)) << line << " lacks " << part;
}

// The head and the body make the 10 points; the legs piece may be either one or none.
TEST(CliFindOrder, ByResistanceListsTheSameSetsInTheElementsOrderWithTheirRealDefences)
{
    TempFolder work;
    // The legs alone tell the three sets apart. None, row 1 and row 2 give defences 10, 12 and 16,
    // fire resistances 0, 5 and -1, and 0, 0 and 9 for the second element. The builder counts
    // elements from 0, the command line from 1.
    work.write(CatalogueFileName,
        testing::catalogueFile({ piece(BodyPart::Head, "鉢金", 3).skill(31, 6),
            piece(BodyPart::Body, "鎧", 7).skill(31, 4), piece(BodyPart::Legs, "脛当", 2).resistance(0, 5),
            piece(BodyPart::Legs, "具足", 6).resistance(0, -1).resistance(1, 9) }));
    auto find = [&](std::vector<std::string> args) {
        for (const char* word : { "find", "31:10", "--level", "1", "--weapon-slots", "0", "--tsv" })
            args.push_back(word);
        return runCli(args, work.path());
    };
    struct Case {
        const char* order;
        std::string out;
    };
    // By fire the order is 5, 0, -1, which puts the set with the most defence last. By element 2
    // the set with 9 leads and the two with 0 follow by defence, 12 before 10. The first field
    // stays the defence in all three orders.
    for (const Case& c : {
             Case { "defence",
                 "sets\t3\n16\t1\t1\t0\t0\t2\t-\t-\t-\t-\t-\t-\n12\t1\t1\t0\t0\t1\t-\t-\t-\t-\t-\t-\n"
                 "10\t1\t1\t0\t0\t0\t-\t-\t-\t-\t-\t-\n" },
             Case { "resistance:火",
                 "sets\t3\n12\t1\t1\t0\t0\t1\t-\t-\t-\t-\t-\t-\n10\t1\t1\t0\t0\t0\t-\t-\t-\t-\t-\t-\n"
                 "16\t1\t1\t0\t0\t2\t-\t-\t-\t-\t-\t-\n" },
             Case { "resistance:2",
                 "sets\t3\n16\t1\t1\t0\t0\t2\t-\t-\t-\t-\t-\t-\n12\t1\t1\t0\t0\t1\t-\t-\t-\t-\t-\t-\n"
                 "10\t1\t1\t0\t0\t0\t-\t-\t-\t-\t-\t-\n" },
         }) {
        const Outcome run = find({ "--order", c.order });
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.out) << c.order;
    }
    // The listing for people puts the value sorted by ahead of the defence, so the first set reads
    // fire 5, defence 12.
    const Outcome people = runCli({ "find", "31:10", "--level", "1", "--weapon-slots", "0", "--order",
                                      "resistance:1", "--limit", "1", "--utf8" },
        work.path());
    EXPECT_TRUE(contains(people.out, "1. 火耐性 5  防御力 12")) << people.out;
}

// The head and either body make the 10 points, and their slots stay free; two more sets need
// decorations and leave less.
TEST(CliFindOrder, BySlotsListsTheSameSetsByTheSlotsTheirPlacementLeavesFree)
{
    TempFolder work;
    // Head and body together give 6+4 = 10 points, so 1 head x 2 bodies x 3 choices of legs makes
    // six sets without decorations. The other two lack the body or the head and fill the gap from
    // the slots they have, including those of legs 2.
    work.write(CatalogueFileName,
        testing::catalogueFile({ piece(BodyPart::Head, "鉢金", 3, 1).skill(31, 6),
            piece(BodyPart::Body, "鎧", 7).skill(31, 4), piece(BodyPart::Body, "胴着", 2, 3).skill(31, 4),
            piece(BodyPart::Legs, "脛当", 5), piece(BodyPart::Legs, "具足", 1, 2) }));
    auto find = [&](std::vector<std::string> args) {
        for (const char* word : { "find", "31:10", "--level", "1", "--weapon-slots", "0", "--tsv" })
            args.push_back(word);
        return runCli(args, work.path());
    };
    // Builds the line of a set with head 1 and no decorations; the two decorated sets don't fit
    // this form and are written out below.
    auto line = [](int defence, int body, int legs) {
        return std::to_string(defence) + "\t1\t" + std::to_string(body) + "\t0\t0\t" + std::to_string(legs)
            + "\t-\t-\t-\t-\t-\t-\n";
    };
    // Free slots: body 2 leaves 4 (and 2 more with legs 2), body 1 only the head's 1 (and legs 2's);
    // the sets with decorations leave 1 (no head) and none.
    const std::string decorated[]
        = { "4\t1\t0\t0\t0\t2\t1\t-\t-\t-\t2\t-\n", "3\t0\t2\t0\t0\t2\t-\t3\t-\t-\t1\t-\n" };
    // Free slots run 6, 4, 4, 3, 1, 1, 1, 0. Equal counts are ordered by defence, highest first:
    // 10 before 5 among the fours, and 15, 10, 3 among the ones. The last two sets therefore stand
    // the other way round than by defence.
    const std::string bySlots = "sets\t8\n" + line(6, 2, 2) + line(10, 2, 1) + line(5, 2, 0) + line(11, 1, 2)
        + line(15, 1, 1) + line(10, 1, 0) + decorated[1] + decorated[0];
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    // The order can be named in English or in Japanese, in either encoding. The filtered cases
    // must keep the slot order while dropping sets: at least 4 free slots leaves three sets, and 7
    // is more than the best set's 6, which is a successful run with no sets.
    for (const Case& c : {
             Case { { "--order", "defence" },
                 "sets\t8\n" + line(15, 1, 1) + line(11, 1, 2) + line(10, 1, 0) + line(10, 2, 1)
                     + line(6, 2, 2) + line(5, 2, 0) + decorated[0] + decorated[1] },
             Case { { "--order", "slots" }, bySlots },
             Case { { "--order", "空きスロット" }, bySlots },
             Case { { "--order", text::cp932("空きスロット") }, bySlots },
             Case { { "--order", "slots", "--min-free-slots", "4" },
                 "sets\t3\n" + line(6, 2, 2) + line(10, 2, 1) + line(5, 2, 0) },
             Case { { "--order", "slots", "--min-defence", "10" },
                 "sets\t4\n" + line(10, 2, 1) + line(11, 1, 2) + line(15, 1, 1) + line(10, 1, 0) },
             Case { { "--order", "slots", "--fix", "2:1", "--fix", "5:0" }, "sets\t1\n" + line(10, 1, 0) },
             Case { { "--order", "slots", "--min-free-slots", "7" }, "sets\t0\n" },
         }) {
        const Outcome run = find(c.args);
        EXPECT_EQ(run.status, 0) << run.err;
        // Several cases share the same order word, so the number of arguments is printed to help
        // tell them apart.
        EXPECT_EQ(run.out, c.out) << c.args[1] << " " << c.args.size();
    }
    const Outcome people = runCli({ "find", "31:10", "--level", "1", "--weapon-slots", "0", "--order",
                                      "slots", "--limit", "2", "--utf8" },
        work.path());
    EXPECT_TRUE(contains(people.out, "該当 8 件")) << people.out;
    EXPECT_TRUE(contains(people.out, "1. 空きスロット 6  防御力 6")) << people.out;
    EXPECT_TRUE(contains(people.out, "2. 空きスロット 4  防御力 10")) << people.out;
    // The total of 8 above isn't cut by the limit, but the list must end after the second set.
    EXPECT_FALSE(contains(people.out, "3. ")) << people.out;
}

// Heads alone, eight points asked: one meets them, one needs a decoration in the weapon, one two
// (the head's and the weapon's slots). Defence, free slots and decorations order them three ways.
TEST(CliFindOrder, ByDecorationsListsTheFewestFirst)
{
    TempFolder work;
    // Just the third head has slots. The first reaches 8 points alone, the second lacks 5 and the
    // third all 8.
    work.write(CatalogueFileName,
        testing::catalogueFile({ piece(BodyPart::Head, "鉢金", 5).skill(31, 8),
            piece(BodyPart::Head, "頭巾", 20).skill(31, 3), piece(BodyPart::Head, "兜", 30, 3) }));
    auto find = [&](std::vector<std::string> args) {
        // No --weapon-slots is given, so the expected lines depend on the program's default
        // leaving room for decoration 3 in the weapon.
        for (const char* word : { "find", "31:8", "--level", "1", "--tsv" })
            args.push_back(word);
        return runCli(args, work.path());
    };
    const std::string none = "5\t1\t0\t0\t0\t0\t-\t-\t-\t-\t-\t-\n";
    const std::string one = "20\t2\t0\t0\t0\t0\t-\t-\t-\t-\t-\t3\n";
    const std::string two = "30\t3\t0\t0\t0\t0\t3\t-\t-\t-\t-\t2\n";
    // Fewest decorations first gives 0, 1, 2, which here is also the order of rising defence, 5,
    // 20, 30, and so the exact reverse of the defence order.
    const std::string byDecorations = "sets\t3\n" + none + one + two;
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    // By slots the third head comes before the second, because its set still has a slot free while
    // the second head's has none; the least of 1 free slot therefore drops the second head. A
    // least defence of 10 drops the first head with its 5.
    for (const Case& c : {
             Case { { "--order", "defence" }, "sets\t3\n" + two + one + none },
             Case { { "--order", "slots" }, "sets\t3\n" + none + two + one },
             Case { { "--order", "decorations" }, byDecorations },
             Case { { "--order", "装飾品" }, byDecorations },
             Case { { "--order", text::cp932("装飾品") }, byDecorations },
             Case { { "--order", "decorations", "--min-free-slots", "1" }, "sets\t2\n" + none + two },
             Case { { "--order", "decorations", "--min-defence", "10" }, "sets\t2\n" + one + two },
         }) {
        const Outcome run = find(c.args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.out) << c.args[1] << " " << c.args.size();
    }
    const Outcome people = runCli(
        { "find", "31:8", "--level", "1", "--order", "decorations", "--limit", "2", "--utf8" }, work.path());
    EXPECT_TRUE(contains(people.out, "該当 3 件")) << people.out;
    EXPECT_TRUE(contains(people.out, "1. 装飾品 0  防御力 5")) << people.out;
    EXPECT_TRUE(contains(people.out, "2. 装飾品 1  防御力 20")) << people.out;
    EXPECT_FALSE(contains(people.out, "3. ")) << people.out;
}

TEST(CliFindUsage, WrongCommandLinesExitTwoWithTheUsage)
{
    // The folder stays empty on purpose. A run that got as far as reading the catalogue would exit
    // with 1, as the last test shows, so these cases also pin down that the command line is
    // checked before any file is opened.
    TempFolder work;
    // The cases cover malformed or out-of-range targets, values just past a limit, a switch given
    // a value, options used with a command that doesn't take them, and options that exclude each
    // other. An order by resistance refuses --min-defence, although the slots and decorations
    // orders accept it. When a limit or a combination changes in the program, its case here must
    // change too.
    const std::vector<std::vector<std::string>> cases = {
        { "find" },
        { "find", "0:1", "1:1", "2:1", "3:1", "4:1", "5:1", "6:1", "7:1", "8:1" },
        { "find", "72:10" },
        { "find", "31:0" },
        { "find", "31:100" },
        { "find", "31:" },
        { "find", "31" },
        { "find", "x:10" },
        { "find", "攻撃力UP" },
        { "find", "麻痺倍加" }, // a negative effect
        { "find", "31:10", "攻撃力UP【中】" }, // system 31 twice
        { "find", "31:10", "--level", "0" },
        { "find", "31:10", "--level", "8" },
        { "find", "31:10", "--weapon-slots", "4" },
        { "find", "31:10", "--limit", "-1" },
        { "find", "31:10", "--limit", "x" },
        { "find", "31:10", "--fix", "6:1" },
        { "find", "31:10", "--fix", "1" },
        { "find", "31:10", "--fix", "1:1", "--fix", "1:2" },
        { "find", "31:10", "--exclude", "0:1" },
        { "find", "31:10", "--exclude", "1:256" },
        { "find", "31:10", "--tsv=yes" },
        { "find", "31:10", "--gender", "3" },
        { "search", "1", "--level", "2" },
        { "report", "a.dat", "--tsv" },
        { "find", "31:10", "--verbose" },
        { "find", "31:10", "--min-defence", "-1" },
        { "find", "31:10", "--min-defence", "100001" },
        { "find", "31:10", "--min-defence", "x" },
        { "find", "31:10", "--min-resist", "0:1" },
        { "find", "31:10", "--min-resist", "6:1" },
        { "find", "31:10", "--min-resist", "1:1000" },
        { "find", "31:10", "--min-resist", "1:-1000" },
        { "find", "31:10", "--min-resist", "1" },
        { "find", "31:10", "--min-resist", "風:1" },
        { "find", "31:10", "--min-resist", "1:x" },
        { "find", "31:10", "--min-resist", "1:5", "--min-resist", "火:6" }, // an element twice
        { "find", "31:10", "--min-free-slots", "19" },
        { "find", "31:10", "--min-free-slots", "-1" },
        { "search", "1", "--min-defence", "10" },
        { "find", "31:10", "--no-negative=yes" },
        { "report", "a.dat", "--no-negative" },
        { "find", "31:10", "--group", "--closest" },
        { "extra", "31:10", "--group" },
        { "report", "a.dat", "--group" },
        { "find", "31:10", "--order", "cost" },
        { "find", "31:10", "--order", "resistance:6" },
        { "find", "31:10", "--order", "resistance:1", "--min-defence", "5" },
        { "find", "31:10", "--order", "resistance:1", "--group" },
        { "extra", "31:10", "--order", "defence" },
        { "find", "31:10", "--order", "slot" },
        { "find", "31:10", "--order", "slots", "--group" },
        { "find", "31:10", "--order", "空きスロット", "--closest" },
        { "extra", "31:10", "--order", "slots" },
        { "find", "31:10", "--order", "decorations", "--group" },
        { "find", "31:10", "--order", "装飾品", "--closest" },
    };
    expectUsageErrors(cases, work.path());
}

TEST(CliFindUsage, AnUnreadableCatalogueExitsOne)
{
    TempFolder work;
    // The command line is valid, so the missing catalogue is the one thing that can fail: status 1
    // instead of 2, nothing on standard output, and the file's name in the error text.
    const Outcome run = runCli({ "find", "31:10" }, work.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(contains(run.err, CatalogueFileName)) << run.err;
}

} // namespace
} // namespace varn

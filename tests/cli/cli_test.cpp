// varn-cli run as a separate process, the way a script uses it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "cli_runner.h"
#include "support/dialog_harness.h"
#include "support/file_helpers.h"
#include "text/cp932.h"

namespace varn {
namespace {

using testing::CatalogueRow;
using testing::DialogHarness;
using testing::TempFolder;
using text::cp932;
namespace fs = std::filesystem;

using testing::entriesOf;
using testing::expectUsageErrors;
using testing::Outcome;
using testing::readBytes;
using testing::runCli;

// Compares raw bytes. The Japanese literals in this file are UTF-8, so they can match only output
// that is UTF-8 too; output in code page 932 has to be compared through cp932() instead.
bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Ends each line with "\n", the last one included, as the command does when it prints a list; no
// lines give an empty string. The bytes are not converted, so the result keeps the encoding of the
// lines.
std::string joinLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// Rows shared by the window fixture and the search tests. System 5 stands in three of them with
// different points (2, -1 and 10), so each search hit can be told by its number. Two rows carry a
// "0" among their marks, which lets the gender and class filters drop them. Adding or reordering
// rows changes the expected search output, the piece counts and the line number in the tests
// below.
std::vector<CatalogueRow> catalogueRows()
{
    return {
        CatalogueRow::piece("頭", "h-all")
            .skill(5, 2)
            .defence(0, 4)
            .defence(5, 9)
            .slots(5, 2)
            .resistance(0, -3),
        CatalogueRow::piece("頭", "h-male").skill(5, -1).marks("*", "*", "*", "0"),
        CatalogueRow::piece("胴", "鎧")
            .skill(31, 6)
            .skill(32, 3)
            .defence(0, 20)
            .material(0, 0, "鉄鉱石", 2)
            .price(0, 300),
        CatalogueRow::piece("腰", "w-gun").skill(5, 10).marks("0", "*", "*", "*"),
        CatalogueRow::piece("脚", "l-mark").bodyRepeat().defence(0, 3),
    };
}

// A set made by hand in the window, saved, and the report the window writes for it.
class CliOnASet : public ::testing::Test {
protected:
    // The window under test has a folder of its own, separate from `work`. Whatever the window
    // writes therefore never shows up when a test checks what varn-cli left behind.
    DialogHarness h { catalogueRows() };
    TempFolder work; // where varn-cli runs; holds nothing unless a test puts it there
    std::string setPath;
    std::string tessel;

    // Builds the expected result through the window itself, so the tests compare varn-cli with the
    // window and not with a copy of the report kept here. googletest makes a new fixture for each
    // test, so this runs before every one of them.
    void SetUp() override
    {
        h.click(ids::FemaleRadio);
        h.choosePiece(BodyPart::Head, 1);
        // Level indices start at 0, so 5 is shown as Lv6. The h-all row sets its two slots at this
        // index, which is why the level is chosen before the two decorations are put in.
        h.chooseLevel(BodyPart::Head, 5);
        h.chooseSlot(BodyPart::Head, 0, 3); // 剛力珠
        h.chooseSlot(BodyPart::Head, 1, 24); // 覇力珠
        h.choosePiece(BodyPart::Body, 1);
        h.choosePiece(BodyPart::Legs, 1);
        h.chooseWeaponSlot(2, 2); // 怪力珠
        setPath = h.folder.file("set.dat");
        // The answer to the save prompt is queued first, because the click on Save is what asks
        // for it.
        h.platform.saveAnswers.push_back(setPath);
        h.click(ids::SaveButton);
        h.click(ids::ReportButton);
        // A fatal failure in SetUp keeps the test body from running, so no test compares against a
        // report that was not made.
        ASSERT_TRUE(h.platform.errors.empty());
        tessel = readBytes(h.folder.file("Tessel.txt"));
        // Without this, an empty report would equal the output of a command that prints nothing.
        ASSERT_FALSE(tessel.empty());
    }

    std::string cataloguePath() const { return h.folder.file(CatalogueFileName); }
};

// The catalogue is given by its path, so `work` starts empty and has to stay so: the window leaves
// a Tessel.txt, the command may only print.
TEST_F(CliOnASet, ReportPrintsExactlyTheBytesTheWindowWritesAndWritesNoFile)
{
    const Outcome run = runCli({ "--catalogue", cataloguePath(), "report", setPath }, work.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, tessel);
    EXPECT_TRUE(entriesOf(work.path()).empty());
}

TEST_F(CliOnASet, ReadsTheCatalogueInTheCurrentFolderByDefault)
{
    // The copy must carry the default name, since no --catalogue is given and the command looks in
    // the folder it runs in.
    fs::copy_file(cataloguePath(), work.file(CatalogueFileName));
    const Outcome run = runCli({ "report", setPath }, work.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, tessel);
    EXPECT_EQ(entriesOf(work.path()), std::set<std::string> { CatalogueFileName });
}

TEST_F(CliOnASet, Utf8OptionConvertsTheTextAndKeepsTheLineEnds)
{
    const Outcome run = runCli({ "report", "--utf8", setPath, "--catalogue", cataloguePath() }, work.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, text::toUtf8(tessel));
    EXPECT_TRUE(contains(run.out, "頭:h-all"));
    EXPECT_TRUE(contains(run.out, "胴:鎧"));
    // The size is tested first because size() - 2 would wrap round on shorter output and make
    // substr throw.
    EXPECT_TRUE(run.out.size() >= 2 && run.out.substr(run.out.size() - 2) == "\r\n");
}

TEST_F(CliOnASet, SkillsPrintsTheSkillDetailListOfTheLoadedSet)
{
    // The list is read after loading the saved file, so both sides start from the same set.dat and
    // not from the state left by the clicks in SetUp.
    h.platform.openAnswers.push_back(setPath);
    h.click(ids::LoadButton);
    const std::vector<std::string>& lines = h.items(ids::SkillDetailList);
    // Makes sure there is a real list to compare; two empty lists would agree as well.
    ASSERT_GE(lines.size(), 3u); // 攻撃, 防御, the body-repeat line at least

    const Outcome run = runCli({ "--catalogue", cataloguePath(), "skills", setPath }, work.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, joinLines(lines));

    const Outcome utf8 = runCli({ "--utf8", "--catalogue", cataloguePath(), "skills", setPath }, work.path());
    EXPECT_EQ(utf8.status, 0);
    EXPECT_EQ(utf8.out, text::toUtf8(joinLines(lines)));
    EXPECT_TRUE(contains(utf8.out, "重ね着"));
}

// Counts add up over the head's two decorations, the body piece and the weapon's decoration;
// the price is the body's level 1 and the three decorations (the other pieces cost nothing).
TEST_F(CliOnASet, MaterialsPrintsTheListOfTheLoadedSetThenTheTotal)
{
    // Each row is name, count and users, parted by tabs, with the users joined by 、. Rows run from
    // the highest count to the lowest, and equal counts stand in ascending order of their code
    // page 932 bytes. The body's level 1 costs 300, so the three decorations make up the other
    // 2400 of the total.
    const std::string expected = "活力の種\t3\t覇力珠\n"
                                 "大きな骨\t3\t覇力珠、怪力珠\n"
                                 "陽翔原珠\t3\t剛力珠、覇力珠、怪力珠\n"
                                 "竜の爪\t3\t剛力珠\n"
                                 "剛力の種\t2\t剛力珠\n"
                                 "雪獅子の牙\t2\t怪力珠\n"
                                 "鉄鉱石\t2\t鎧\n"
                                 "巨獣の大骨\t1\t剛力珠\n"
                                 "竜の心臓\t1\t覇力珠\n"
                                 "合計\t2700\n";
    const Outcome run = runCli({ "--catalogue", cataloguePath(), "materials", setPath }, work.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, cp932(expected));

    const Outcome utf8
        = runCli({ "materials", setPath, "--utf8", "--catalogue", cataloguePath() }, work.path());
    EXPECT_EQ(utf8.status, 0);
    EXPECT_EQ(utf8.out, expected);
    EXPECT_TRUE(entriesOf(work.path()).empty());
}

// The text the window's コピー puts on the clipboard for the same set, UTF-8 with or without --utf8.
TEST_F(CliOnASet, SharePrintsTheWindowsShareTextInUtf8)
{
    h.dialog.copyShareText();
    // Has to be fatal, as the next line reads the first clipboard entry.
    ASSERT_EQ(h.platform.clipboard.size(), 1u);
    ASSERT_TRUE(contains(h.platform.clipboard[0], "頭：h-all Lv6（剛力珠、覇力珠）\n"));
    // The first command line spells out its type so that the loop can deduce what the braces hold;
    // bare braces alone have no type to deduce.
    for (const std::vector<std::string>& args :
        { std::vector<std::string> { "--catalogue", cataloguePath(), "share", setPath },
            { "--utf8", "--catalogue", cataloguePath(), "share", setPath } }) {
        const Outcome run = runCli(args, work.path());
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out, h.platform.clipboard[0]);
    }
}

TEST_F(CliOnASet, RefusedSetFileIsNamedOnStandardErrorWithNothingPrinted)
{
    // The length is passed because the second byte is a NUL, at which a plain literal would end.
    const std::string bad = h.folder.write("bad.dat", std::string("\x03\x00", 2));
    const std::string missing = h.folder.file("missing.dat");
    for (const std::string command : { "report", "skills", "materials", "share" }) {
        for (const std::string& path : { bad, missing }) {
            SCOPED_TRACE(command + " " + path);
            const Outcome run = runCli({ "--catalogue", cataloguePath(), command, path }, work.path());
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.out, "");
            // The path is looked for, and not just any message, so that an error about the
            // catalogue would not pass for one about the set.
            EXPECT_TRUE(contains(run.err, path)) << run.err;
        }
    }
}

// Runs in a folder that holds the catalogue under its default name, so most searches need no
// --catalogue.
class CliSearch : public ::testing::Test {
protected:
    TempFolder work;
    // Initialised through `work`, so it must stay declared after it: members are built in the
    // order of declaration.
    std::string catalogue = work.write(CatalogueFileName, testing::catalogueFile(catalogueRows()));
};

TEST_F(CliSearch, PrintsEachListUnderItsIdInListOrder)
{
    const Outcome run = runCli({ "search", "5" }, work.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // A list without a hit still prints its id, so the ids show even where nothing follows. Names
    // of pieces are padded with spaces to one width, and those trailing spaces are part of the
    // comparison. Only the decoration lines go through cp932(); the rest is ASCII, which has the
    // same bytes in both encodings.
    const std::string expected = "[1006]\n"
                                 "+2  h-all                 \n"
                                 "-1  h-male                \n"
                                 "[1007]\n"
                                 "[1008]\n"
                                 "[1009]\n"
                                 "+10  w-gun                 \n"
                                 "[1010]\n"
                                 "[1092]\n"
        + cp932("-1  抗毒珠  \n-1  断毒珠  \n+1  雪玉珠  \n");
    EXPECT_EQ(run.out, expected);
}

// h-male and w-gun, the two rows with a "0" mark, drop out, while h-all, the decorations and all
// the ids remain.
TEST_F(CliSearch, SearchesTheCatalogueAsFilteredByGenderAndClass)
{
    const Outcome run = runCli({ "search", "5", "--gender", "2", "--class", "1" }, work.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out,
        "[1006]\n+2  h-all                 \n[1007]\n[1008]\n[1009]\n[1010]\n[1092]\n"
            + cp932("-1  抗毒珠  \n-1  断毒珠  \n+1  雪玉珠  \n"));
}

// Entry 72 follows the last skill system, 71. Its hits have no points, so "E" stands where the
// number would be.
TEST_F(CliSearch, LastEntryListsTheBodyRepeatPiecesAndNoDecoration)
{
    const Outcome run = runCli({ "--utf8", "search", "72" }, work.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "[1006]\n[1007]\n[1008]\n[1009]\n[1010]\nE    l-mark                \n[1092]\n");
}

TEST_F(CliSearch, OptionsMayStandAnywhere)
{
    const std::string elsewhere = work.file("other.csv");
    fs::copy_file(catalogue, elsewhere);
    // With the default file gone, a spelling whose --catalogue was ignored would fail instead of
    // quietly reading the same rows.
    fs::remove(catalogue);
    // Covers options before, between and after the command's words, values joined by "=", and "--"
    // ahead of the last argument.
    const std::vector<std::vector<std::string>> spellings = {
        { "--catalogue", elsewhere, "--utf8", "--gender", "1", "search", "5" },
        { "search", "--utf8", "5", "--catalogue", elsewhere, "--gender", "1" },
        { "search", "5", "--gender=1", "--catalogue=" + elsewhere, "--utf8" },
        { "--gender", "1", "--utf8", "search", "--catalogue", elsewhere, "--", "5" },
    };
    const std::string expected
        = "[1006]\n+2  h-all                 \n-1  h-male                \n[1007]\n[1008]\n"
          "[1009]\n+10  w-gun                 \n[1010]\n[1092]\n"
          "-1  抗毒珠  \n-1  断毒珠  \n+1  雪玉珠  \n";
    for (const auto& args : spellings) {
        const Outcome run = runCli(args, work.path());
        EXPECT_EQ(run.status, 0) << args[0] << " " << args[1];
        EXPECT_EQ(run.out, expected) << args[0] << " " << args[1];
    }
}

// A catalogue saved as UTF-8 gives the same answers as the code page 932 original.
TEST_F(CliSearch, Utf8CatalogueGivesTheSameAnswers)
{
    // Must run before the loop, which overwrites the same catalogue file.
    const Outcome original = runCli({ "search", "5" }, work.path());
    ASSERT_EQ(original.status, 0);
    for (const std::string& mark : { std::string(), std::string("\xEF\xBB\xBF") }) {
        work.write(CatalogueFileName, mark + text::toUtf8(testing::catalogueFile(catalogueRows())));
        const Outcome run = runCli({ "search", "5" }, work.path());
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out, original.out);
    }
}

TEST(Cli, TextTheCatalogueCannotHoldIsAWarningAndTheCommandGoesOn)
{
    TempFolder work;
    std::vector<CatalogueRow> rows = catalogueRows();
    rows.push_back(CatalogueRow::piece("頭", "h-last").skill(5, 4));
    // UTF-8 with a character code page 932 has no form for, in the name on line 7.
    std::string utf8 = text::toUtf8(testing::catalogueFile(rows));
    utf8.replace(utf8.find("h-last"), 6, "h-\xF0\x9F\x98\x80");
    work.write(CatalogueFileName, utf8);

    const Outcome run = runCli({ "--utf8", "search", "5" }, work.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(contains(run.err, CatalogueFileName)) << run.err;
    EXPECT_TRUE(contains(run.err, "7 行目")) << run.err;
    EXPECT_TRUE(contains(run.out, "+4  h-？")) << run.out;
}

// The header of the test catalogues names system i "S<i>" and the body-repeat entry 重ね着.
TEST_F(CliSearch, ASkillCanBeGivenByItsNameInTheHeader)
{
    // Takes the first system, one in the middle and the entry after the last system, so a shifted
    // header column would show. Each name is checked against the output for its number.
    const std::pair<std::string, std::string> spellings[]
        = { { "S5", "5" }, { "S0", "0" }, { "S31", "31" }, { "重ね着", "72" } };
    for (const auto& [name, number] : spellings) {
        SCOPED_TRACE(name);
        const Outcome byName = runCli({ "search", name, "--gender", "1" }, work.path());
        const Outcome byNumber = runCli({ "search", number, "--gender", "1" }, work.path());
        EXPECT_EQ(byName.status, 0);
        EXPECT_EQ(byName.err, "");
        EXPECT_EQ(byName.out, byNumber.out);
    }
}

TEST_F(CliSearch, ANameTheCatalogueDoesNotHaveIsWrongUsage)
{
    // Near misses: a system one past S71, the wrong case, a trailing space, a number with a letter
    // after it, a piece's name instead of a skill's, and a character that code page 932 cannot
    // hold.
    for (const std::string name : { "S72", "s5", "S5 ", "3x", "abc", "h-all", "\xF0\x9F\x98\x80" }) {
        SCOPED_TRACE(name);
        const Outcome run = runCli({ "search", name }, work.path());
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(contains(run.err, "\"" + name + "\"")) << run.err;
        EXPECT_TRUE(contains(run.err, "varn-cli summary")) << run.err;
    }
}

TEST(Cli, ANameTwoSkillsShareIsRefusedWithBothNumbers)
{
    TempFolder work;
    CatalogueRow header;
    // Column 26 + i of the header names system i. The line after the loop then renames system 40,
    // at column 66, so that S7 belongs to both 7 and 40.
    for (int i = 0; i < 72; ++i)
        header.set(26 + i, "S" + std::to_string(i));
    header.set(26 + 40, "S7");
    // The piece row is needed because a search in a catalogue without pieces exits 1, which would
    // hide the status expected here.
    work.write(CatalogueFileName, header.line() + CatalogueRow::piece("頭", "h").skill(40, 1).line());
    const Outcome run = runCli({ "search", "S7" }, work.path());
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(contains(run.err, " 7 40; give the number")) << run.err;
}

TEST(Cli, MissingCatalogueExitsOneWithNothingPrinted)
{
    TempFolder work;
    // The set file does exist, so the missing catalogue is what the command has to name.
    const std::string set = work.write("set.dat", std::string(60, '\0'));
    // The last case gives a folder as the catalogue, which must be refused in the same way as a
    // path that leads nowhere.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        { { "search", "1" }, CatalogueFileName },
        { { "report", set }, CatalogueFileName },
        { { "--catalogue", work.file("nowhere.csv"), "skills", set }, work.file("nowhere.csv") },
        { { "materials", set }, CatalogueFileName },
        { { "share", set }, CatalogueFileName },
        { { "--catalogue", work.path().string(), "search", "1" }, work.path().string() },
    };
    for (const auto& [args, named] : cases) {
        SCOPED_TRACE(named);
        const Outcome run = runCli(args, work.path());
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(contains(run.err, named)) << run.err;
    }
}

// Usage is checked first: every case runs where there is no catalogue, which alone would give 1.
TEST(Cli, UsageErrorsExitTwoWithTheUsageOnStandardError)
{
    TempFolder work;
    // 72 is the last valid entry, so 73 is the nearest number too high. The set files named here
    // do not exist either, so status 2 also shows that no file is opened before the words are
    // checked. --gender and --class are valid options, yet refused with report and share.
    const std::vector<std::vector<std::string>> cases = {
        {},
        { "frobnicate" },
        { "--verbose", "search", "1" },
        { "-x", "search", "1" },
        { "search" },
        { "search", "73" },
        { "search", "-1" },
        { "search", "+80" },
        { "search", "" },
        { "search", "1", "2" },
        { "search", "1", "--gender", "3" },
        { "search", "1", "--class", "x" },
        { "search", "1", "--class", "-1" },
        { "search", "1", "--gender" },
        { "report" },
        { "skills" },
        { "report", "a.dat", "b.dat" },
        { "report", "a.dat", "--gender", "1" },
        { "materials" },
        { "share" },
        { "materials", "a.dat", "b.dat" },
        { "share", "a.dat", "--class", "2" },
        { "--catalogue" },
        { "--utf8=yes", "search", "1" },
    };
    expectUsageErrors(cases, work.path());
}

// --help wins over an argument that would otherwise be refused, such as skill 99, and turns the
// result into status 0 with the text on standard output.
TEST(Cli, HelpPrintsTheUsageOnStandardOutput)
{
    TempFolder work;
    for (const std::vector<std::string>& args :
        { std::vector<std::string> { "--help" }, { "search", "99", "--help" } }) {
        const Outcome run = runCli(args, work.path());
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_TRUE(contains(run.out, "Usage:"));
        for (const char* form : { "report SETFILE", "skills SETFILE", "materials SETFILE", "share SETFILE",
                 "search SKILL", "find TARGET...", "] summary\n", "--catalogue FILE", "--utf8", "--gender G",
                 "--class C", "--level L", "--weapon-slots W", "--fix PART:ROW", "--exclude PART:ROW",
                 "--limit K", "--tsv" })
            EXPECT_TRUE(contains(run.out, form)) << form;
        // Each command has its paragraph.
        for (const char* command : { "\n  report ", "\n  skills ", "\n  materials ", "\n  share ",
                 "\n  search ", "\n  find ", "\n  summary " })
            EXPECT_TRUE(contains(run.out, command)) << command;
    }
}

// A catalogue that holds no piece is named; a command about sets or pieces cannot go on with it.
TEST(Cli, ACatalogueWithNoPiecesIsNamedAndCommandsThatNeedPiecesExitOne)
{
    // The three catalogues differ in size and content but must all be reported alike. Each gets a
    // fresh folder.
    for (const auto& [what, bytes] : { std::pair<const char*, std::string> { "empty", "" },
             { "all NUL", std::string(4096, '\0') }, { "header only", testing::catalogueHeader() } }) {
        SCOPED_TRACE(what);
        TempFolder work;
        work.write(CatalogueFileName, bytes);
        const std::string set = work.write("set.dat", std::string(60, '\0'));
        // summary is the one command here that needs no piece: it gives the same message but still
        // exits 0.
        const std::pair<std::vector<std::string>, int> cases[] = {
            { { "find", "31:3" }, 1 },
            { { "extra", "31:3" }, 1 },
            { { "search", "1" }, 1 },
            { { "report", set }, 1 },
            { { "share", set }, 1 },
            { { "summary" }, 0 },
        };
        for (const auto& [args, status] : cases) {
            SCOPED_TRACE(args[0]);
            const Outcome run = runCli(args, work.path());
            EXPECT_EQ(run.status, status);
            // The file name is spelled out here while the file is written under CatalogueFileName,
            // so the two have to change together.
            EXPECT_TRUE(contains(run.err, "the catalogue \"varn_all_s.csv\" holds no pieces")) << run.err;
            if (status != 0) {
                EXPECT_EQ(run.out, "");
            }
        }
    }
}

TEST(Cli, SummaryStillListsTheCatalogue)
{
    TempFolder work;
    work.write(CatalogueFileName, testing::catalogueFile(catalogueRows()));
    const Outcome run = runCli({ "summary" }, work.path());
    EXPECT_EQ(run.status, 0);
    // Both head rows count, h-male included, since no filter is given. The Japanese matches as
    // UTF-8 although --utf8 is not passed.
    EXPECT_TRUE(contains(run.out, "頭: 2 pieces")) << run.out;
    EXPECT_TRUE(contains(run.out, "72 重ね着")) << run.out;
}

} // namespace
} // namespace varn

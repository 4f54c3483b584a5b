// Searches kept: the search file's round trip and its refusals, reading and saving it as a file,
// and the history of searches.

#include "window/finder_search_file.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "support/catalogue_builder.h"
#include "support/file_helpers.h"
#include "support/small_disk.h"
#include "text/cp932.h"

namespace varn {
namespace {

using testing::CatalogueRow;
using testing::entriesOf;
using testing::loadedCatalogue;
using testing::readBytes;
using testing::SmallDisk;
using testing::TempFolder;
namespace fs = std::filesystem;

// Heads and bodies with names the file must carry whole, one with spaces.
std::unique_ptr<GameCatalogue> smallCatalogue()
{
    // Rows are numbered within a part, and the pieces given here start at 1: Big Horned Helm is
    // head row 1, ネフィラヘルム head row 2, バトルメイル body row 1. Row 0 is the なし entry, which the refusal
    // cases below fix by name.
    return loadedCatalogue({
        CatalogueRow::piece("頭", "Big Horned Helm"),
        CatalogueRow::piece("頭", "ネフィラヘルム"),
        CatalogueRow::piece("胴", "バトルメイル"),
        CatalogueRow::piece("脚", "グリーヴ"),
    });
}

// Sets the conditions to values a careless writer could lose. Zero weapon slots, a resistance of 0
// and a fixed row 0 are real choices and must not read back as "not set", and 18 free slots is the
// top of the range the reader accepts.
FinderConditions everythingSet()
{
    FinderConditions c;
    c.targets = { { 31, 25 }, { 11, 15 }, { 0, 1 } };
    c.gender = Female;
    c.fightingClass = Gunner;
    c.level = 3;
    c.weaponSlots = 0;
    // Taken as the opposite of the default, so this condition differs from a fresh
    // FinderConditions whichever way the default is set.
    c.noNegativeSkills = !FinderConditions {}.noNegativeSkills;
    c.minDefence = 380;
    c.minResistance[0] = -5;
    c.minResistance[4] = 0;
    c.minFreeSlots = 18;
    c.pieces.fixed[0] = 1;
    c.pieces.fixed[4] = 0;
    // Added neither in row order nor in part order, so the round trip also covers a list of
    // exclusions that was not built up sorted.
    c.pieces.exclude(BodyPart::Body, 1);
    c.pieces.exclude(BodyPart::Body, 0);
    c.pieces.exclude(BodyPart::Head, 2);
    return c;
}

// Checks both directions: whatever the writer puts out must be accepted by the reader and compare
// equal, and a file changed by hand must still be accepted even though the writer would not lay it
// out that way.
TEST(SearchFile, WhatIsWrittenReadsBackAsItWas)
{
    auto catalogue = smallCatalogue();
    // The defaults go through as well, since a search with no targets and nothing set must still
    // produce a file that the reader takes.
    for (const FinderConditions& c : { FinderConditions {}, everythingSet() }) {
        const std::string text = writeSearchFile(c, *catalogue);
        const auto read = readSearchFile(text, *catalogue);
        // The reader returns either the conditions or a refusal text. The assertion has to come
        // before std::get below, which throws on the wrong alternative; the refusal is only
        // fetched for the message when the assertion fails.
        ASSERT_TRUE(std::holds_alternative<FinderConditions>(read)) << std::get<std::string>(read) << "\n"
                                                                    << text;
        EXPECT_EQ(std::get<FinderConditions>(read), c) << text;
    }
    // As a player may edit it: CRLF, a byte order mark, comments, blank lines, any order.
    const std::string edited = "\xEF\xBB\xBFVARN セット検索 1\r\n# mine\r\n\r\nレベル 5\r\n目標 S7 10\r\n"
                               "固定 頭 1 Big Horned Helm\r\n";
    const auto read = readSearchFile(edited, *catalogue);
    ASSERT_TRUE(std::holds_alternative<FinderConditions>(read)) << std::get<std::string>(read);
    // Starts from the defaults, so each condition the edited file leaves out must come back at its
    // default value.
    FinderConditions expected;
    expected.level = 5;
    expected.targets = { { 7, 10 } };
    expected.pieces.fixed[0] = 1;
    EXPECT_EQ(std::get<FinderConditions>(read), expected);
}

TEST(SearchFile, ABrokenFileIsRefusedWithTheLineAndTheReason)
{
    auto catalogue = smallCatalogue();
    const std::string head = "VARN セット検索 1\n";
    struct Case {
        std::string text;
        std::string refusal;
    };
    const Case cases[] = {
        { "", "セット検索のファイルではありません (空です)" },
        { "レベル 7\n", "セット検索のファイルではありません (1 行目が「VARN セット検索 1」ではありません)" },
        { head + "目標 S99 10\n", "2 行目: そのスキル系統はありません: 「目標 S99 10」" },
        { head + "目標 S1 0\n", "2 行目: ポイントは 1～99 です: 「目標 S1 0」" },
        { head + "目標 S1\n", "2 行目: 目標は「目標 系統名 ポイント」と書きます: 「目標 S1」" },
        { head + "目標 S1 10\n目標 S1 20\n",
            "3 行目: 「S1」は既に目標にあります (10 ポイント)。同じ系統は一度だけ指定できます" },
        { head
                + "目標 S1 1\n目標 S2 1\n目標 S3 1\n目標 S4 1\n目標 S5 1\n目標 S6 1\n目標 S7 1\n目標 S8 "
                  "1\n目標 S9 1\n",
            "10 行目: 目標は 8 個までです" },
        { head + "レベル 8\n", "2 行目: レベルは 1～7 です: 「レベル 8」" },
        { head + "レベル 7\nレベル 6\n", "3 行目: 「レベル」が二度あります" },
        { head + "武器スロット x\n", "2 行目: 武器スロットは 0～3 です: 「武器スロット x」" },
        { head + "防御力 100001\n", "2 行目: 防御力は 0～100000 です: 「防御力 100001」" },
        { head + "空きスロット -1\n", "2 行目: 空きスロットは 0～18 です: 「空きスロット -1」" },
        { head + "性別 おとこ\n", "2 行目: 性別は 指定なし・男・女 のどれかです: 「性別 おとこ」" },
        { head + "職業 弓\n", "2 行目: 職業は 指定なし・剣士・ガンナー のどれかです: 「職業 弓」" },
        { head + "マイナススキルなし yes\n",
            "2 行目: マイナススキルなしは はい か いいえ です: 「マイナススキルなし yes」" },
        { head + "耐性 風 3\n",
            "2 行目: 耐性は「耐性 火 10」のように 火・水・雷・龍・氷 で書きます: 「耐性 風 3」" },
        { head + "耐性 火 3\n耐性 火 4\n", "3 行目: 同じ属性の耐性が二度あります: 「耐性 火 4」" },
        { head + "耐性 氷 1000\n", "2 行目: 耐性の下限は -999～999 です: 「耐性 氷 1000」" },
        { head + "固定 頭 2 Big Horned Helm\n",
            "2 行目: この防具は今のカタログにありません: 「固定 頭 2 Big Horned Helm」" },
        { head + "固定 頭 9 X\n", "2 行目: この防具は今のカタログにありません: 「固定 頭 9 X」" },
        { head + "固定 尻 1 X\n", "2 行目: 固定は「固定 頭 行番号 名前」と書きます: 「固定 尻 1 X」" },
        { head + "固定 頭 0 なし\n固定 頭 1 Big Horned Helm\n",
            "3 行目: 同じ部位の固定が二度あります: 「固定 頭 1 Big Horned Helm」" },
        { head + "除外 胴 1 バトルメイル\n除外 胴 1 バトルメイル\n",
            "3 行目: 同じ防具の除外が二度あります: 「除外 胴 1 バトルメイル」" },
        { head + "検索 する\n", "2 行目: 読めない行です: 「検索 する」" },
    };
    for (const Case& c : cases) {
        const auto read = readSearchFile(c.text, *catalogue);
        ASSERT_TRUE(std::holds_alternative<std::string>(read)) << c.text;
        EXPECT_EQ(std::get<std::string>(read), c.refusal) << c.text;
    }
}

// Names a catalogue can hold that do not stand as one plain word: spaces, a CR or a tab, quotes,
// and two skill columns of one name.
std::unique_ptr<GameCatalogue> awkwardCatalogue()
{
    // Counted per part from 1, this gives head rows 1 to 3, body rows 1 and 2, arms rows 1 and 2
    // and waist row 1. The searches and expected lines below rely on these numbers, so a piece
    // inserted in the middle shifts them.
    auto catalogue = loadedCatalogue({
        CatalogueRow::piece("頭", "Big Horned Helm"),
        CatalogueRow::piece("頭", " lead space"),
        CatalogueRow::piece("頭", "trail space "),
        CatalogueRow::piece("胴", "\rCR first"),
        CatalogueRow::piece("胴", "CR last\r"),
        CatalogueRow::piece("腕", "\"quoted\""),
        CatalogueRow::piece("腕", "tab\tinside"),
        CatalogueRow::piece("腰", "back\\slash"),
    });
    // Systems 11 and 40 share 見切り, so the name alone cannot tell them apart. Systems not listed
    // here keep names made of S and their number, such as S0 and S12, and the tests below use
    // those too.
    const std::pair<int, const char*> systems[] = { { 31, "攻撃 力" }, { 11, "見切り" }, { 40, "見切り" },
        { 5, " 前" }, { 6, "\"引用\"" }, { 7, "CR\r" }, { 8, "a\\b" } };
    // Written into the loaded catalogue directly and converted to CP932 first, while the search
    // file and its messages are UTF-8, so a name is converted on its way between the two.
    for (const auto& [system, name] : systems)
        catalogue->skillNames[static_cast<size_t>(system)] = text::cp932(name);
    return catalogue;
}

// Uses each awkward name at least once: the renamed systems as targets, with S0 as a plain one
// beside them, and each listed piece either fixed or excluded. The eight targets are also the most
// a search file may hold.
FinderConditions awkwardSearch()
{
    FinderConditions c;
    c.targets = { { 31, 25 }, { 40, 15 }, { 11, 10 }, { 5, 1 }, { 6, 2 }, { 7, 3 }, { 8, 4 }, { 0, 5 } };
    // Head row 2 is fixed while rows 3 and 1 are excluded, so one part carries both kinds of rule
    // without any piece being under both.
    c.pieces.fixed[0] = 2;
    c.pieces.exclude(BodyPart::Head, 3);
    c.pieces.exclude(BodyPart::Head, 1);
    c.pieces.fixed[1] = 1;
    c.pieces.exclude(BodyPart::Body, 2);
    c.pieces.exclude(BodyPart::Arms, 1);
    c.pieces.fixed[2] = 2;
    c.pieces.fixed[3] = 1;
    return c;
}

// The round trip alone would pass with any private encoding, so the layout is pinned as well. A
// backslash by itself does not call for quotes, so a\b stays plain, but inside quotes it starts an
// escape, as in \r, \t and \".
TEST(SearchFile, EveryNameACatalogueCanHoldReadsBackAsTheSameSearch)
{
    auto catalogue = awkwardCatalogue();
    const FinderConditions c = awkwardSearch();
    // Each line looked for below has a line break at both ends, so it matches a whole line and not
    // a part of a longer one.
    const std::string text = writeSearchFile(c, *catalogue);
    const auto read = readSearchFile(text, *catalogue);
    ASSERT_TRUE(std::holds_alternative<FinderConditions>(read)) << std::get<std::string>(read) << "\n"
                                                                << text;
    EXPECT_EQ(std::get<FinderConditions>(read), c) << text;

    // Still readable by hand: plain names stand as they are, the rest are quoted, and a shared
    // system name carries the system's number.
    for (const char* line :
        { "\n目標 \"攻撃 力\" 25\n", "\n目標 見切り 15 系統 40\n", "\n目標 見切り 10 系統 11\n",
            "\n目標 \" 前\" 1\n", "\n目標 \"\\\"引用\\\"\" 2\n", "\n目標 \"CR\\r\" 3\n", "\n目標 a\\b 4\n",
            "\n目標 S0 5\n", "\n固定 頭 2 \" lead space\"\n", "\n除外 頭 1 Big Horned Helm\n",
            "\n除外 頭 3 \"trail space \"\n", "\n固定 胴 1 \"\\rCR first\"\n", "\n除外 胴 2 \"CR last\\r\"\n",
            "\n除外 腕 1 \"\\\"quoted\\\"\"\n", "\n固定 腕 2 \"tab\\tinside\"\n",
            "\n固定 腰 1 back\\slash\n" })
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

// A shared name without a number must be refused and not settled by taking the first match, as the
// player would then search for a skill they did not choose.
TEST(SearchFile, ANameThatIsNotOneSystemIsRefusedWithTheReason)
{
    auto catalogue = awkwardCatalogue();
    const std::string head = "VARN セット検索 1\n";
    // A number, when given, must belong to the name: system 12 is S12 and not 見切り, and 72 is one
    // past the last system. An unquoted space or a missing closing quote splits the name into
    // extra words, so a target line no longer has its expected form.
    const std::pair<std::string, std::string> cases[] = {
        { "目標 見切り 10",
            "その名前のスキル系統が 2 つあります (系統 11・40)。「系統 11」のように番号を添えてください" },
        { "目標 見切り 10 系統 12", "系統 12 の名前は「S12」です" },
        { "目標 見切り 10 系統 72", "系統の番号は 0～71 です" },
        { "目標 見切り 10 系統", "目標は「目標 系統名 ポイント」と書きます" },
        { "目標 攻撃 力 10", "目標は「目標 系統名 ポイント」と書きます" },
        { "目標 \"攻撃 力 10", "目標は「目標 系統名 ポイント」と書きます" },
        // No quoted name: a word as it stands.
        { "目標 \"攻撃\\q力\" 10", "そのスキル系統はありません" },
        { "目標 \"攻撃力\" 10", "そのスキル系統はありません" },
        { "固定 頭 2 lead space", "この防具は今のカタログにありません" },
        { "固定 頭 2 \" lead space", "この防具は今のカタログにありません" },
    };
    for (const auto& [line, reason] : cases) {
        const auto read = readSearchFile(head + line + "\n", *catalogue);
        ASSERT_TRUE(std::holds_alternative<std::string>(read)) << line;
        // The reader wraps each reason in the same frame, the line number in front and the
        // offending line behind, so the table needs only the reason.
        EXPECT_EQ(std::get<std::string>(read), "2 行目: " + reason + ": 「" + line + "」") << line;
    }
}

// A file written before names were quoted holds them as they stand; it still reads.
TEST(SearchFile, NamesWrittenAsTheyStandStillRead)
{
    auto catalogue = awkwardCatalogue();
    // Taken as a quoted name, the target would be 引用, which no system is called; with its quote
    // marks kept, the word is the name of system 6. In the same way, arms row 1 has quote marks in
    // its own name.
    const auto read = readSearchFile(
        "VARN セット検索 1\n目標 \"引用\" 2\n除外 腕 1 \"quoted\"\n固定 頭 1 Big Horned Helm\n", *catalogue);
    ASSERT_TRUE(std::holds_alternative<FinderConditions>(read)) << std::get<std::string>(read);
    FinderConditions expected;
    expected.targets = { { 6, 2 } };
    expected.pieces.exclude(BodyPart::Arms, 1);
    expected.pieces.fixed[0] = 1;
    EXPECT_EQ(std::get<FinderConditions>(read), expected);
}

// The message shows a short excerpt of the line, with bytes that are no UTF-8 replaced, however
// long the line or whatever it holds.
TEST(SearchFile, AMessageQuotesAShortExcerptOfTheLine)
{
    auto catalogue = smallCatalogue();
    const std::string head = "VARN セット検索 1\n";
    const std::string word(60000, 'w');
    // The excerpt ends after 40 characters, not bytes: レベル and its space take four, which leaves
    // 36 of the long word. Each of the two bytes that are no UTF-8 becomes its own U+FFFD, written
    // here as EF BF BD.
    const std::pair<std::string, std::string> cases[] = {
        { head + word + "\n", "2 行目: 読めない行です: 「" + std::string(40, 'w') + "…」" },
        { head + "レベル " + word + "\n",
            "2 行目: レベルは 1～7 です: 「レベル " + std::string(36, 'w') + "…」" },
        { head + "目標 \xFF\x80 1\n",
            "2 行目: そのスキル系統はありません: 「目標 \xEF\xBF\xBD\xEF\xBF\xBD 1」" },
    };
    for (const auto& [file, refusal] : cases) {
        const auto read = readSearchFile(file, *catalogue);
        ASSERT_TRUE(std::holds_alternative<std::string>(read));
        EXPECT_EQ(std::get<std::string>(read), refusal);
    }
}

// The kind of file has to be found out before reading. Opening a FIFO for reading blocks until
// someone writes to it, and /dev/zero has no end, so a loader that simply opened and read would
// hang here instead of failing.
TEST(SearchFileOnDisk, WhatCannotBeReadIsRefusedWithAJapaneseReasonWithoutWaiting)
{
    auto catalogue = smallCatalogue();
    struct Case {
        const char* name;
        // Puts what the case needs into the given folder and returns the path to load.
        std::function<std::string(const TempFolder&)> make;
        std::string message; // after the quoted path
    };
    const Case cases[] = {
        { "missing", [](const TempFolder& f) { return f.file("missing.txt"); },
            "を開けません: ファイルまたはフォルダが見つかりません" },
        { "folder", [](const TempFolder& f) { return f.path().string(); },
            "を開けません: ファイルではなくフォルダです" },
        { "FIFO",
            [](const TempFolder& f) {
                ::mkfifo(f.file("fifo").c_str(), 0600);
                // Nothing opens the other end for writing, so a plain blocking open would wait
                // here for good.
                return f.file("fifo");
            },
            "を開けません: 通常のファイルではありません" },
        { "/dev/zero", [](const TempFolder&) { return std::string("/dev/zero"); },
            "を開けません: 通常のファイルではありません" },
        { "far too large",
            [](const TempFolder& f) {
                // The filler is one long comment line, so the text itself would be acceptable and
                // only its size, above 65536 bytes, can be the ground for refusal.
                return f.write("big.txt", "VARN セット検索 1\n" + std::string(70000, '#'));
            },
            "を開けません: ファイルが大きすぎます（65536 バイト まで）" },
        { "not a search file", [](const TempFolder& f) { return f.write("other.txt", "レベル 7\n"); },
            "を読み込めません。\nセット検索のファイルではありません (1 行目が「VARN セット検索 "
            "1」ではありません)" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so that no case finds a file another one left.
        TempFolder folder;
        const std::string path = c.make(folder);
        const auto read = loadSearchFile(path, *catalogue);
        ASSERT_TRUE(std::holds_alternative<std::string>(read));
        EXPECT_EQ(std::get<std::string>(read), "「" + path + "」" + c.message);
    }
    // After the refusals, the good path: a save reports success as nullopt, and loading that file
    // gives the same conditions.
    TempFolder folder;
    const std::string path = folder.file("mine.txt");
    ASSERT_EQ(saveSearchFile(path, everythingSet(), *catalogue), std::nullopt);
    const auto read = loadSearchFile(path, *catalogue);
    ASSERT_TRUE(std::holds_alternative<FinderConditions>(read)) << std::get<std::string>(read);
    EXPECT_EQ(std::get<FinderConditions>(read), everythingSet());
}

// A save that cannot be finished says so and the file saved before stays whole.
TEST(SearchFileOnDisk, ASaveThatCannotFinishKeepsTheOldFile)
{
    auto catalogue = awkwardCatalogue();
    // Differs from the default conditions saved first, so an old file overwritten even in part
    // would show in the byte comparison.
    FinderConditions big = awkwardSearch();
    for (int row = 0; row < 4; ++row)
        big.pieces.exclude(BodyPart::Legs, row);
    for (const bool readOnly : { false, true }) {
        SCOPED_TRACE(readOnly ? "read-only" : "full");
        SmallDisk disk(16 * 1024);
        // Where the small disk cannot be mounted the test counts as skipped, not failed. The skip
        // leaves the whole test, not just this round of the loop.
        if (!disk.mounted())
            GTEST_SKIP() << disk.why();
        const std::string path = disk.file("mine.txt");
        // This save has to succeed while there is still room, or there would be no old file to
        // protect.
        ASSERT_EQ(saveSearchFile(path, FinderConditions {}, *catalogue), std::nullopt);
        const std::string old = readBytes(path);
        if (readOnly)
            ASSERT_TRUE(disk.makeReadOnly());
        else
            disk.fill();
        // Listed after the disk was filled or made read-only, so whatever that left in the folder
        // is already counted. A half-written file that the failed save leaves behind would then
        // show as an extra entry.
        const std::set<std::string> files = entriesOf(fs::path(path).parent_path());

        const std::optional<std::string> failed = saveSearchFile(path, big, *catalogue);
        ASSERT_TRUE(failed);
        EXPECT_EQ(*failed,
            "「" + path + "」に保存できません: "
                + (readOnly ? "読み取り専用のファイルシステムです" : "ディスクの空き容量が足りません"));
        EXPECT_EQ(readBytes(path), old);
        EXPECT_EQ(entriesOf(fs::path(path).parent_path()), files);
    }
}

// Systems 1 to 22 go in and the history holds 20, so the searches for 1 and 2 fall out, 22 stands
// in front and 3 at the back.
TEST(SearchHistory, KeepsTheLastTwentyNewestFirstAndARepeatOnlyMovesUp)
{
    SearchHistory history;
    for (int i = 1; i <= 22; ++i) {
        FinderConditions c;
        c.targets = { { i, 10 } };
        history.add(c);
    }
    ASSERT_EQ(history.entries().size(), SearchHistory::Capacity);
    EXPECT_EQ(history.entries().front().targets[0].system, 22);
    EXPECT_EQ(history.entries().back().targets[0].system, 3);

    FinderConditions again;
    again.targets = { { 10, 10 } };
    // The search for system 10 is already in the full history. Adding it again must lift that
    // entry to the front; inserting a second copy would push system 3 out.
    history.add(again);
    ASSERT_EQ(history.entries().size(), SearchHistory::Capacity);
    EXPECT_EQ(history.entries().front(), again);
    EXPECT_EQ(std::count(history.entries().begin(), history.entries().end(), again), 1);
    EXPECT_EQ(history.entries().back().targets[0].system, 3) << "nothing else dropped";
}

// Reading a history under a catalogue that lacks some names must not lose those searches. They are
// held as text beside the readable entries and handed out again by texts, so they return once a
// catalogue that knows the names is loaded.
TEST(SearchHistory, SearchesAnotherCatalogueWroteAreKeptForWhenItComesBack)
{
    auto awkward = awkwardCatalogue();
    auto small = smallCatalogue();
    FinderConditions plain;
    plain.targets = { { 0, 5 } };
    SearchHistory first;
    first.add(awkwardSearch());
    first.add(plain);
    ASSERT_TRUE(first.keptForOtherCatalogues().empty());
    // Newest first like the entries, so stored[0] is the plain search and stored[1] the awkward
    // one.
    const std::vector<std::string> stored = first.texts(*awkward);

    // The small catalogue has no system named "攻撃 力": that search is kept as it was written.
    SearchHistory other;
    // The plain search survives because system 0 is called S0 in both catalogues.
    other.restore(stored, *small);
    EXPECT_EQ(other.entries(), std::vector<FinderConditions> { plain });
    EXPECT_EQ(other.keptForOtherCatalogues(), std::vector<std::string> { stored[1] });
    FinderConditions newer;
    newer.targets = { { 3, 3 } };
    other.add(newer);
    // Three texts: the two searches this catalogue can read and the one kept as text.
    const std::vector<std::string> again = other.texts(*small);
    EXPECT_EQ(again.size(), 3u);

    SearchHistory back;
    // The kept search returns behind the two newer ones, which is also its place by age here.
    back.restore(again, *awkward);
    EXPECT_EQ(back.entries(), (std::vector<FinderConditions> { newer, plain, awkwardSearch() }));
    EXPECT_TRUE(back.keptForOtherCatalogues().empty());
}

// Goes through the history's life on disk: saved and loaded under one catalogue, loaded and saved
// under another that can read only part of it, then failed saves and a missing file.
TEST(SearchHistory, ItsFileBringsEveryEntryBackAndAFailedSaveIsSaidOnce)
{
    auto catalogue = awkwardCatalogue();
    auto small = smallCatalogue();
    TempFolder folder;
    SearchHistory history;
    FinderConditions plain;
    plain.targets = { { 0, 5 } };
    history.add(awkwardSearch());
    history.add(plain);
    // The file lies two folders deep, and the test itself creates neither of them.
    const std::string path = folder.file("config/varn/history.txt");
    ASSERT_EQ(history.save(path, *catalogue), std::nullopt);
    SearchHistory loaded;
    ASSERT_EQ(loaded.load(path, *catalogue), std::nullopt);
    EXPECT_EQ(loaded.entries(), history.entries());
    // One another catalogue cannot read is written back as it was read.
    SearchHistory elsewhere;
    // The small catalogue reads only the plain search. The save that follows writes to the same
    // path, so if the unreadable one were dropped it would be gone from the file for good.
    ASSERT_EQ(elsewhere.load(path, *small), std::nullopt);
    ASSERT_EQ(elsewhere.save(path, *small), std::nullopt);
    ASSERT_EQ(loaded.load(path, *catalogue), std::nullopt);
    EXPECT_EQ(loaded.entries(), (std::vector<FinderConditions> { plain, awkwardSearch() }));

    // Uses a regular file as if it were a folder, so the save fails whoever runs the test; a
    // folder without write permission would not stop root.
    const std::string blocked = folder.write("plain", "x") + "/history.txt";
    const std::optional<std::string> said = history.save(blocked, *catalogue);
    ASSERT_TRUE(said);
    // Only the part up to the closing bracket is compared, which leaves the system's reason behind
    // it open.
    EXPECT_EQ(said->substr(0, said->find("」")), "検索の履歴を「" + blocked);
    // For this save nullopt does not mean that the file was written: a failure right after a
    // reported one is passed over in silence. Code that must know whether the history is on disk
    // cannot rely on this return value alone.
    EXPECT_EQ(history.save(blocked, *catalogue), std::nullopt) << "said once";
    EXPECT_EQ(history.save(path, *catalogue), std::nullopt);
    EXPECT_TRUE(history.save(blocked, *catalogue)) << "said again after a save that worked";

    // A history file that does not exist is reported like any other failure to load, not quietly
    // taken as an empty history.
    const auto missing = SearchHistory {}.load(folder.file("none.txt"), *catalogue);
    ASSERT_TRUE(missing);
    EXPECT_NE(missing->find("ファイルまたはフォルダが見つかりません"), std::string::npos);
}

// The heading line is the only separator between searches, so each entry begins with one and runs
// up to the next.
TEST(SearchHistory, TheFileSplitsAtEachSearchsFirstLine)
{
    // Three entries: one with a byte order mark and CRLF, one with only a comment, and one that is
    // just its heading.
    const std::string file = "\xEF\xBB\xBFVARN セット検索 1\r\n目標 S1 1\r\n"
                             "VARN セット検索 1\n# note\nVARN セット検索 1\n";
    // The pieces keep their bytes, the mark and the line endings included, so an entry can be
    // written back just as it was read.
    EXPECT_EQ(historyFileEntries(file),
        (std::vector<std::string> { "\xEF\xBB\xBFVARN セット検索 1\r\n目標 S1 1\r\n",
            "VARN セット検索 1\n# note\n", "VARN セット検索 1\n" }));
    // Text before the first heading belongs to no search and is dropped.
    EXPECT_EQ(
        historyFileEntries("stray\nVARN セット検索 1\n"), std::vector<std::string> { "VARN セット検索 1\n" });
    // The first text lacks its final line break and gets one, since the next heading would
    // otherwise run on from レベル 3 and no longer be found. The second already ends in one and gets
    // no more.
    EXPECT_EQ(historyFileEntries(historyFileText({ "VARN セット検索 1\nレベル 3", "VARN セット検索 1\n" })),
        (std::vector<std::string> { "VARN セット検索 1\nレベル 3\n", "VARN セット検索 1\n" }));
}

// Conditions left at their defaults are omitted, which keeps the label of a simple search down to
// its targets.
TEST(SearchHistory, ALabelNamesTheTargetsAndWhatDiffersFromTheFirstSettings)
{
    auto catalogue = smallCatalogue();
    // everythingSet turns this condition away from its default, so the words expected in the label
    // depend on what that default is.
    const std::string negative = FinderConditions {}.noNegativeSkills ? "マイナス可" : "マイナスなし";
    // Name and points are joined without a space: S31 at 25 points becomes S3125, and S0 at 1
    // point becomes S01. Zeros that were set are named too (武器0, 氷0以上), and 固定2 counts the legs
    // fixed to row 0.
    EXPECT_EQ(historyLabel(everythingSet(), *catalogue),
        "S31"
        "25 S1115 S01 / 女 / ガンナー / Lv3 / 武器0 / "
            + negative + " / 防380以上 / 火-5以上 / 氷0以上 / 空き18 / 固定2 / 除外3");
    FinderConditions plain;
    plain.targets = { { 31, 25 } };
    EXPECT_EQ(historyLabel(plain, *catalogue), "S3125");
}

} // namespace
} // namespace varn

// Searches kept: the search file's round trip and its refusals, and the history of searches.

#include "window/finder_search_file.h"

#include <gtest/gtest.h>

#include "support/catalogue_builder.h"

namespace varn {
namespace {

using testing::CatalogueRow;
using testing::loadedCatalogue;

// Heads and bodies with names the file must carry whole, one with spaces.
std::unique_ptr<GameCatalogue> smallCatalogue()
{
    return loadedCatalogue({
        CatalogueRow::piece("頭", "Big Horned Helm"),
        CatalogueRow::piece("頭", "ネフィラヘルム"),
        CatalogueRow::piece("胴", "バトルメイル"),
        CatalogueRow::piece("脚", "グリーヴ"),
    });
}

FinderConditions everythingSet()
{
    FinderConditions c;
    c.targets = { { 31, 25 }, { 11, 15 }, { 0, 1 } };
    c.gender = Female;
    c.fightingClass = Gunner;
    c.level = 3;
    c.weaponSlots = 0;
    c.noNegativeSkills = !FinderConditions {}.noNegativeSkills;
    c.minDefence = 380;
    c.minResistance[0] = -5;
    c.minResistance[4] = 0;
    c.minFreeSlots = 18;
    c.pieces.fixed[0] = 1;
    c.pieces.fixed[4] = 0;
    c.pieces.exclude(BodyPart::Body, 1);
    c.pieces.exclude(BodyPart::Body, 0);
    c.pieces.exclude(BodyPart::Head, 2);
    c.ownedOnly = true;
    return c;
}

TEST(SearchFile, WhatIsWrittenReadsBackAsItWas)
{
    auto catalogue = smallCatalogue();
    for (const FinderConditions& c : { FinderConditions {}, everythingSet() }) {
        const std::string text = writeSearchFile(c, *catalogue);
        const auto read = readSearchFile(text, *catalogue);
        ASSERT_TRUE(std::holds_alternative<FinderConditions>(read)) << std::get<std::string>(read) << "\n"
                                                                    << text;
        EXPECT_EQ(std::get<FinderConditions>(read), c) << text;
    }
    // As a player may edit it: CRLF, a byte order mark, comments, blank lines, any order.
    const std::string edited = "\xEF\xBB\xBFVARN セット検索 1\r\n# mine\r\n\r\nレベル 5\r\n目標 S7 10\r\n"
                               "固定 頭 1 Big Horned Helm\r\n";
    const auto read = readSearchFile(edited, *catalogue);
    ASSERT_TRUE(std::holds_alternative<FinderConditions>(read)) << std::get<std::string>(read);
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
        { head + "所持防具だけ 1\n", "2 行目: 所持防具だけは はい か いいえ です: 「所持防具だけ 1」" },
        { head + "所持防具だけ はい\n所持防具だけ いいえ\n", "3 行目: 「所持防具だけ」が二度あります" },
        { head + "検索 する\n", "2 行目: 読めない行です: 「検索 する」" },
    };
    for (const Case& c : cases) {
        const auto read = readSearchFile(c.text, *catalogue);
        ASSERT_TRUE(std::holds_alternative<std::string>(read)) << c.text;
        EXPECT_EQ(std::get<std::string>(read), c.refusal) << c.text;
    }
}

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
    history.add(again);
    ASSERT_EQ(history.entries().size(), SearchHistory::Capacity);
    EXPECT_EQ(history.entries().front(), again);
    EXPECT_EQ(std::count(history.entries().begin(), history.entries().end(), again), 1);
    EXPECT_EQ(history.entries().back().targets[0].system, 3) << "nothing else dropped";
}

TEST(SearchHistory, ALabelNamesTheTargetsAndWhatDiffersFromTheFirstSettings)
{
    auto catalogue = smallCatalogue();
    const std::string negative = FinderConditions {}.noNegativeSkills ? "マイナス可" : "マイナスなし";
    EXPECT_EQ(historyLabel(everythingSet(), *catalogue),
        "S31"
        "25 S1115 S01 / 女 / ガンナー / Lv3 / 武器0 / "
            + negative + " / 防380以上 / 火-5以上 / 氷0以上 / 空き18 / 所持のみ / 固定2 / 除外3");
    FinderConditions plain;
    plain.targets = { { 31, 25 } };
    EXPECT_EQ(historyLabel(plain, *catalogue), "S3125");
}

} // namespace
} // namespace varn

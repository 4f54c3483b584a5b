// The set finder's rules for targets and for kept and refused pieces, without a window.

#include "window/set_finder_choices.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

#include "catalogue/filters.h"
#include "catalogue/skill_effects.h"
#include "support/catalogue_builder.h"
#include "text/cp932.h"

namespace varn {
namespace {

using testing::CatalogueRow;
using testing::loadedCatalogue;
using text::cp932;

// Head pieces for every combination the filters tell apart, and one body piece for gunners only.
std::vector<CatalogueRow> filteredRows()
{
    // The marks stand for blademaster, gunner, male and female, in that order, and "*" admits. The
    // order of rows within a part fixes the numbers used below, counted from 1 after the blank row
    // 0.
    return {
        CatalogueRow::piece("頭", "all"),
        CatalogueRow::piece("頭", "blade-male").marks("*", "", "*", ""),
        CatalogueRow::piece("頭", "gun-female").marks("", "*", "", "*"),
        CatalogueRow::piece("頭", "blade-female").marks("*", "", "", "*"),
        CatalogueRow::piece("頭", "nobody").marks("", "", "", ""),
        CatalogueRow::piece("胴", "body-gun").marks("", "*", "*", "*"),
        CatalogueRow::piece("胴", "body-all"),
    };
}

// Compares the two row conversions, which are given only the master, with the catalogues that the
// filter passes really build. If the two ever applied different rules, a row would name another
// piece.
TEST(PieceRows, ConversionsAgreeWithTheWorkingCataloguesUnderEveryFilterPair)
{
    auto catalogue = loadedCatalogue(filteredRows());
    for (BodyPart part : { BodyPart::Head, BodyPart::Body }) {
        const PartCatalogue& master = catalogue->masterOf(part);
        for (GenderFilter gender : { AnyGender, Male, Female }) {
            for (ClassFilter fightingClass : { AnyClass, Blademaster, Gunner }) {
                SCOPED_TRACE(::testing::Message() << partNameUtf8(part) << gender << "/" << fightingClass);
                // Must run before workingOf is read, because it builds the working catalogues for
                // this pair of filters.
                applyFilterPasses(*catalogue, gender, fightingClass);
                const PartCatalogue& working = catalogue->workingOf(part);
                int kept = 0;
                for (int masterRow = 0; masterRow < master.count; ++masterRow) {
                    const std::optional<int> row = workingRowOf(master, gender, fightingClass, masterRow);
                    // Rows that the filters drop have no working row. For heads under Female and
                    // Blademaster, master rows 0, 1 and 4 become 0, 1 and 2, and the others are
                    // skipped here.
                    if (!row)
                        continue;
                    ++kept;
                    // An ASSERT, because the next check uses the row as an index into records.
                    ASSERT_LT(*row, working.count);
                    EXPECT_EQ(working.records[static_cast<size_t>(*row)].name,
                        master.records[static_cast<size_t>(masterRow)].name);
                    EXPECT_EQ(masterRowOf(master, gender, fightingClass, *row), masterRow);
                }
                EXPECT_EQ(kept, working.count); // every working row is some master row
                EXPECT_EQ(masterRowOf(master, gender, fightingClass, working.count), std::nullopt);
            }
        }
        EXPECT_EQ(workingRowOf(master, AnyGender, AnyClass, master.count), std::nullopt);
        EXPECT_EQ(workingRowOf(master, AnyGender, AnyClass, -1), std::nullopt);
    }
}

// Checks both directions: an offered choice really gives its effect, and an effect that the table
// gives for a total from 10 to 99 is among the choices.
TEST(EffectChoices, EveryPositiveEffectOnceWithTheLeastPointsThatGiveIt)
{
    std::map<int, std::set<std::string>> offered;
    for (const EffectChoice& choice : effectChoices()) {
        SCOPED_TRACE(text::toUtf8(choice.effect));
        EXPECT_EQ(lookUpEffect(choice.system, choice.points), choice.effect);
        // Five points fewer must give another effect or none. For system 31, 15 gives the middle
        // attack effect and 10 the small one.
        EXPECT_NE(lookUpEffect(choice.system, choice.points - 5), choice.effect);
        EXPECT_TRUE(offered[choice.system].insert(choice.effect).second) << "offered twice";
    }
    for (int system = 0; system < SkillSystemCount; ++system) {
        for (int total = 10; total <= 99; ++total) {
            if (const std::optional<std::string> effect = lookUpEffect(system, total)) {
                // For a system without choices operator[] makes an empty set, so an effect missing
                // from the offers fails here instead of going unnoticed.
                EXPECT_TRUE(offered[system].count(*effect)) << system << " " << text::toUtf8(*effect);
            }
        }
    }

    // Effects the players ask for by name, as the table has them.
    const auto find = [](const char* name) {
        for (const EffectChoice& choice : effectChoices())
            if (choice.effect == cp932(name))
                return std::pair { choice.system, choice.points };
        // The pair -1, -1 means that the effect is not offered, which the last check below
        // expects.
        return std::pair { -1, -1 };
    };
    EXPECT_EQ(find("攻撃力UP【小】"), std::pair(31, 10));
    EXPECT_EQ(find("攻撃力UP【中】"), std::pair(31, 15));
    EXPECT_EQ(find("攻撃力UP【大】"), std::pair(31, 25));
    EXPECT_EQ(find("見切り+1"), std::pair(11, 15));
    EXPECT_EQ(find("防御+40"), std::pair(32, 20));
    EXPECT_EQ(find("防御-40"), std::pair(-1, -1)); // a negative effect is no target
}

// An empty result means that the change was accepted; otherwise the text is the reason for
// refusing it. The steps share one list, so their order matters.
TEST(SkillTargets, RefusesASystemTwiceAFullListAndPointsOutOfRangeWithTheReason)
{
    SkillNameTable names;
    // Names follow the index, so "S5" in a message shows that the right name was looked up. System
    // 31 has a cp932 name while the messages are UTF-8, so it must be converted on the way.
    for (int i = 0; i < SkillNameCount; ++i)
        names[static_cast<size_t>(i)] = "S" + std::to_string(i);
    names[31] = cp932("攻撃");

    SkillTargets targets;
    ASSERT_EQ(targets.add({ 31, 25 }, names), std::nullopt);
    struct Case {
        SkillTarget target;
        const char* refusal;
    };
    const Case refused[] = {
        { { 31, 10 }, "「攻撃」は既に目標にあります (25 ポイント)。同じ系統は一度だけ指定できます" },
        { { 5, 0 }, "「S5」のポイントは 1～99 で指定してください" },
        { { 5, 100 }, "「S5」のポイントは 1～99 で指定してください" },
        { { 72, 10 }, "スキル系統 72 はありません" },
        { { -1, 10 }, "スキル系統 -1 はありません" },
    };
    for (const Case& c : refused)
        EXPECT_EQ(targets.add(c.target, names), c.refusal) << c.target.system << " " << c.target.points;
    EXPECT_EQ(targets.list(), (std::vector<SkillTarget> { { 31, 25 } }));

    for (int system = 0; system < 7; ++system)
        EXPECT_EQ(targets.add({ system, 99 }, names), std::nullopt) << system;
    // System 40 is new and 1 is the lowest valid value, so the full list is the only reason left:
    // system 31 and systems 0 to 6 make eight.
    EXPECT_EQ(targets.add({ 40, 1 }, names), "目標は 8 個までです");
    EXPECT_EQ(targets.list().size(), 8u);

    // Targets are removed by place and the rest move up, so system 0 is now in front. System 31
    // goes to the end when added again, at place 7, which setPoints uses below.
    targets.remove(0);
    EXPECT_EQ(targets.list().front(), (SkillTarget { 0, 99 }));
    EXPECT_EQ(targets.add({ 31, 10 }, names), std::nullopt); // free again once removed
    EXPECT_EQ(targets.list().back(), (SkillTarget { 31, 10 }));
    targets.remove(99); // no such target: nothing happens
    EXPECT_EQ(targets.list().size(), 8u);

    // The points of a target in the list change in place; bad points leave it as it was.
    EXPECT_EQ(targets.setPoints(7, 15, names), std::nullopt);
    EXPECT_EQ(targets.list().back(), (SkillTarget { 31, 15 }));
    EXPECT_EQ(targets.setPoints(7, 0, names), "「攻撃」のポイントは 1～99 で指定してください");
    EXPECT_EQ(targets.setPoints(7, 100, names), "「攻撃」のポイントは 1～99 で指定してください");
    // Eight targets take places 0 to 7. The points are valid, so the refusal comes from the place.
    EXPECT_EQ(targets.setPoints(8, 10, names), "目標がありません");
    EXPECT_EQ(targets.list().back(), (SkillTarget { 31, 15 }));
}

// Rules name a piece by its master row, but the result is indexed by working row, so allowedRows
// has to translate. Master head row 4 is working row 2 for a female blademaster.
TEST(AllowedRows, FixedAndRefusedPiecesBecomeWorkingRowsOfTheSearchFilters)
{
    // Master head rows: 1 all, 2 blade-male, 3 gun-female, 4 blade-female, 5 nobody; body rows:
    // 1 body-gun, 2 body-all.
    auto catalogue = loadedCatalogue(filteredRows());
    using Rows = std::vector<bool>;
    struct Case {
        const char* what;
        GenderFilter gender;
        ClassFilter fightingClass;
        std::function<void(PieceRules&)> rules;
        // An empty vector means that the part is not restricted. Otherwise the index is the
        // working row, 0 being no piece, and true means that the row may be used.
        Rows head;
        Rows body;
        std::vector<std::string> problems;
    };
    const Case cases[] = {
        { "no rules: every row", AnyGender, AnyClass, [](PieceRules&) {}, {}, {}, {} },
        { "a refused head under 女 剣士 (rows: blank, all, blade-female)", Female, Blademaster,
            [](PieceRules& r) { r.exclude(BodyPart::Head, 4); }, { true, true, false }, {}, {} },
        { "refusing no piece means the part must hold one", AnyGender, AnyClass,
            [](PieceRules& r) { r.exclude(BodyPart::Body, 0); }, {}, { false, true, true }, {} },
        { "a refused piece the filters do not offer changes nothing", Male, AnyClass,
            [](PieceRules& r) { r.exclude(BodyPart::Head, 3); }, {}, {}, {} },
        { "a fixed head is its working row alone", Female, Blademaster, [](PieceRules& r) { r.fixed[0] = 4; },
            { false, false, true }, {}, {} },
        { "fixed to no piece", Male, Gunner, [](PieceRules& r) { r.fixed[1] = 0; }, {}, { true }, {} },
        { "a fixed piece the filters do not offer is a problem", Male, AnyClass,
            [](PieceRules& r) {
                // gun-female is not offered to men, so the head gives a message and no rows. The
                // body is still worked out; its vector ends at the fixed row, although three body
                // rows pass the filter.
                r.fixed[0] = 3;
                r.fixed[1] = 1;
            },
            {}, { false, true }, { "頭: 固定した「gun-female」はこの性別・職業では選べません" } },
        { "a fixed piece also refused is a problem", AnyGender, AnyClass,
            [](PieceRules& r) {
                // Fixing and refusing one piece contradict each other, so the body gives a message
                // and an empty vector. The head's own refusal still applies: six rows, with false
                // at row 1.
                r.fixed[1] = 2;
                r.exclude(BodyPart::Body, 2);
                r.exclude(BodyPart::Head, 1);
            },
            { true, false, true, true, true, true }, {}, { "胴: 固定した「body-all」は除外されています" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PieceRules rules;
        c.rules(rules);
        const AllowedRows allowed = allowedRows(*catalogue, c.gender, c.fightingClass, rules);
        EXPECT_EQ(allowed.rows[0], c.head);
        EXPECT_EQ(allowed.rows[1], c.body);
        for (size_t p = 2; p < PartCount; ++p)
            EXPECT_TRUE(allowed.rows[p].empty()) << p;
        EXPECT_EQ(allowed.problems, c.problems);
    }
}

TEST(PieceRules, APieceIsRefusedOnce)
{
    PieceRules rules;
    // exclude tells whether the piece was added, and a repeat leaves the list as it was. Row
    // numbers belong to a part, so row 3 of the legs is a different piece.
    EXPECT_TRUE(rules.exclude(BodyPart::Arms, 3));
    EXPECT_FALSE(rules.exclude(BodyPart::Arms, 3));
    EXPECT_TRUE(rules.exclude(BodyPart::Legs, 3));
    EXPECT_EQ(rules.excluded[2], std::vector<int> { 3 });
}

// Two questions are kept apart. stale tells whether the conditions differ from those last
// searched; searchAgain also needs an earlier search and at least one target.
TEST(SearchFreshness, EveryChangeOfAConditionAfterAFirstSearchSearchesAgain)
{
    FinderConditions searched;
    searched.targets = { { 31, 25 }, { 11, 15 } };
    SearchFreshness freshness;
    EXPECT_FALSE(freshness.searchAgain(searched)) << "nothing searched yet";
    freshness.searched(searched);
    EXPECT_FALSE(freshness.stale(searched));
    EXPECT_FALSE(freshness.searchAgain(searched));

    // Each value must differ from the one in searched, so noNegativeSkills is flipped instead of
    // set. A 0 for the ice resistance or a fixed piece counts as a change too: it is a condition
    // of its own, not the same as unset.
    struct Change {
        const char* what;
        std::function<void(FinderConditions&)> change;
    };
    const Change changes[] = {
        { "レベル", [](FinderConditions& c) { c.level = 6; } },
        { "a target's points", [](FinderConditions& c) { c.targets[1].points = 10; } },
        { "a target more",
            [](FinderConditions& c) {
                c.targets.push_back({ 58, 10 });
            } },
        { "the targets' order", [](FinderConditions& c) { std::swap(c.targets[0], c.targets[1]); } },
        { "性別", [](FinderConditions& c) { c.gender = Female; } },
        { "職業", [](FinderConditions& c) { c.fightingClass = Gunner; } },
        { "武器スロット", [](FinderConditions& c) { c.weaponSlots = 0; } },
        { "マイナススキルなし", [](FinderConditions& c) { c.noNegativeSkills = !c.noNegativeSkills; } },
        { "least defence", [](FinderConditions& c) { c.minDefence = 380; } },
        { "least ice resistance", [](FinderConditions& c) { c.minResistance[4] = 0; } },
        { "free slots", [](FinderConditions& c) { c.minFreeSlots = 2; } },
        { "固定", [](FinderConditions& c) { c.pieces.fixed[2] = 0; } },
        { "除外", [](FinderConditions& c) { c.pieces.exclude(BodyPart::Legs, 4); } },
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        FinderConditions now = searched;
        change.change(now);
        EXPECT_TRUE(freshness.stale(now));
        EXPECT_TRUE(freshness.searchAgain(now));
    }

    // Without targets there is nothing to search, but the answer on show is stale all the same.
    FinderConditions none = searched;
    none.targets.clear();
    EXPECT_TRUE(freshness.stale(none));
    EXPECT_FALSE(freshness.searchAgain(none));

    // Changing back to what was searched needs no search.
    FinderConditions back = searched;
    back.level = 6;
    // This is the level that a new FinderConditions starts with, so the searched value is
    // restored. What counts is the content, not whether a field was touched.
    back.level = LevelCount;
    EXPECT_FALSE(freshness.searchAgain(back));
    freshness.forget();
    EXPECT_FALSE(freshness.stale(back));
}

// Skill names as the bundled catalogue has them where the offers tests look.
SkillNameTable offerNames()
{
    SkillNameTable names;
    // The loop writes each index, so the real names have to be set after it. System names matter
    // because offers are also found through them.
    for (int i = 0; i < SkillNameCount; ++i)
        names[static_cast<size_t>(i)] = "S" + std::to_string(i);
    names[11] = cp932("見切り");
    names[19] = cp932("通常弾強化");
    names[31] = cp932("攻撃");
    names[32] = cp932("防御");
    return names;
}

TEST(EffectOffers, ANameThatStartsWithTheTypedTextComesFirstThenItsSystemThenTheRest)
{
    const std::vector<EffectChoice>& choices = effectChoices();
    const auto offered = [&](const char* typed) {
        std::vector<std::string> effects;
        for (size_t index : rankedOffers(typed, choices, offerNames()))
            effects.push_back(text::toUtf8(choices[index].effect));
        return effects;
    };
    // Gives the size of the list when the effect is absent, so a result below the size shows that
    // it is there.
    const auto position = [](const std::vector<std::string>& effects, const char* effect) {
        return std::find(effects.begin(), effects.end(), effect) - effects.begin();
    };

    const std::vector<std::string> attack = offered("攻撃");
    ASSERT_GE(attack.size(), 4u);
    EXPECT_EQ(std::vector(attack.begin(), attack.begin() + 3),
        (std::vector<std::string> { "攻撃力UP【小】", "攻撃力UP【中】", "攻撃力UP【大】" }));
    EXPECT_LT(position(attack, "攻撃力UP【大】"), position(attack, "通常弾攻撃力UP"));
    // Needed beside the check above, which an absent effect would pass as well, since its position
    // is then the size of the list.
    EXPECT_LT(position(attack, "通常弾攻撃力UP"), static_cast<std::ptrdiff_t>(attack.size()));

    // 心眼 belongs to 見切り but does not start with it: the effects named so come first.
    const std::vector<std::string> insight = offered("見切り");
    ASSERT_EQ(insight.size(), 3u);
    EXPECT_EQ(insight, (std::vector<std::string> { "見切り+1", "見切り+2", "心眼" }));

    // Letters without case; a system's name alone finds its effects.
    EXPECT_EQ(offered("up"), offered("UP"));
    EXPECT_LT(position(offered("up"), "攻撃力UP【小】"), static_cast<std::ptrdiff_t>(offered("up").size()));
    // The effect's own name does not contain this text. It is the start of the name of system 19,
    // through which the effect is found.
    EXPECT_EQ(offered("通常弾強"), (std::vector<std::string> { "通常弾攻撃力UP" }));
    EXPECT_TRUE(offered("").empty());
    EXPECT_TRUE(offered("存在しない").empty());
}

// value and valid together separate three outcomes: a limit, no limit, and text to refuse. An
// empty field and "abc" both lack a value, so valid has to tell them apart.
TEST(LeastValues, EmptyMeansNoneAndWholeNumbersInRangeAsAnInputMethodTypesThem)
{
    struct Case {
        const char* typed;
        std::optional<int> value;
        bool valid;
    };
    // Full-width digits and signs count as plain ones, and the long vowel mark "ー" is read as a
    // minus, so "ー３" is -3. Blanks around a number are ignored, but one inside, as in "1 2", is
    // refused. Both ends of the range are accepted, and 99999999999 must be refused, not wrapped
    // into range.
    const Case cases[] = {
        { "", std::nullopt, true },
        { "   ", std::nullopt, true },
        { "　", std::nullopt, true },
        { "0", 0, true },
        { "15", 15, true },
        { " -12 ", -12, true },
        { "＋７", 7, true },
        { "１２", 12, true },
        { "－３", -3, true },
        { "ー３", -3, true },
        { "999", 999, true },
        { "-999", -999, true },
        { "1000", std::nullopt, false },
        { "-1000", std::nullopt, false },
        { "99999999999", std::nullopt, false },
        { "-", std::nullopt, false },
        { "1 2", std::nullopt, false },
        { "1.5", std::nullopt, false },
        { "abc", std::nullopt, false },
        { "指定なし", std::nullopt, false },
    };
    for (const Case& c : cases) {
        const LeastValue parsed = parseLeastValue(c.typed, -999, 999);
        EXPECT_EQ(parsed.value, c.value) << c.typed;
        EXPECT_EQ(parsed.valid, c.valid) << c.typed;
    }
}

} // namespace
} // namespace varn

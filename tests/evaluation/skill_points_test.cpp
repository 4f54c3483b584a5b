/*
 * These tests drive the set window through a DialogHarness over small catalogues: they choose
 * pieces, then fill slots, and compare the detail list, the active skill list and the computed
 * build with hand-worked totals. Points come from pieces and decorations. The body row is
 * multiplied by one plus the number of marked waist and legs pieces, and the rows then add up per
 * system. A piece is chosen before its slots, because its slot count decides which slots can hold
 * a decoration. Expected texts are in CP932, and padding counts bytes, not characters.
 */
#include "evaluation/skill_points.h"

#include <gtest/gtest.h>

#include "catalogue/skill_effects.h"
#include "support/dialog_harness.h"
#include "text/cp932.h"

namespace varn {
namespace {

using testing::CatalogueRow;
using testing::DialogHarness;
using text::cp932;
using Lines = std::vector<std::string>;

// Decoration rows handed to chooseSlot and chooseWeaponSlot. The test catalogues define only
// pieces, so the expected totals below rest on the points noted here.
constexpr int GuardJewel = 4; // system 32 +1
constexpr int StrengthJewel = 1; // system 31 +1, system 32 -1
constexpr int VigourJewel = 22; // system 7 +1, system 65 +1

// A detail line as the list shows it: the signed total as written, two spaces, the name padded to 14.
std::string lineOf(const std::string& total, const std::string& name)
{
    // The size is in bytes, which is how the list pads too: "S3" gets 12 spaces, and a name of 14
    // bytes or more is left whole.
    std::string padded = name;
    if (padded.size() < 14)
        padded.append(14 - padded.size(), ' ');
    // The caller passes the total already three columns wide, such as " +2", because nothing here
    // pads it.
    return total + "  " + padded;
}

// The multiplier line for the header's label "重ね着" (6 bytes, so padded by 4).
std::string repeatLine(int multiplier)
{
    // The label is UTF-8 in the source and needs converting, while the \x81\x7E pair is already in
    // the list's encoding and is joined on as it stands.
    return cp932("重ね着") + "    " + "  " + "\x81\x7E" + " " + std::to_string(multiplier);
}

// Body row 1 with one slot, plain and marked waist and legs pieces at rows 1 and 2.
std::vector<CatalogueRow> repeatCatalogue()
{
    // Rows count from 1 within each part, in the order given here, so waist 1 is plain and waist 2
    // marked; reordering pieces of one part changes what the tests choose. Most marked pieces
    // carry points in a system of their own, 5, 6 or 8, so that points counted by mistake show up
    // as an extra line.
    return {
        CatalogueRow::piece("胴", "body").skill(3, 2).slots(0, 1),
        CatalogueRow::piece("腰", "waist").skill(5, 1),
        CatalogueRow::piece("腰", "waist-E").bodyRepeat().skill(5, 7).slots(0, 1),
        CatalogueRow::piece("脚", "legs"),
        CatalogueRow::piece("脚", "legs-E").bodyRepeat().skill(6, 4),
        CatalogueRow::piece("胴", "body-E").bodyRepeat().skill(3, 2),
        CatalogueRow::piece("頭", "head-E").bodyRepeat().skill(8, 5).slots(0, 1),
    };
}

TEST(SkillDetail, BlankSetShowsEmptyLists)
{
    DialogHarness h(repeatCatalogue());
    // Row 0 is the blank piece; choosing it still runs the evaluation that fills the lists.
    h.choosePiece(BodyPart::Head, 0);
    EXPECT_EQ(h.items(ids::SkillDetailList), Lines {});
    EXPECT_EQ(h.items(ids::ActiveSkillList), Lines {});
    EXPECT_TRUE(h.dialog.build().activatedSkills.empty());
}

TEST(SkillDetail, LinesUseSignedThreeColumnTotalsAndByteWidePaddedNames)
{
    // The four totals cover one, two and three digits and a negative value. The lines are expected
    // in ascending order of system.
    DialogHarness h(
        { CatalogueRow::piece("頭", "h").skill(3, 5).skill(7, 100).skill(12, 12).skill(40, -10) });
    // The names are changed before the piece is chosen, because that choice composes the lines.
    h.catalogue->skillNames[12] = cp932("攻撃力"); // 6 bytes: padded with 8 spaces
    h.catalogue->skillNames[40] = cp932("ダメージ回復速度"); // 16 bytes: longer than 14, never cut
    h.choosePiece(BodyPart::Head, 1);
    const Lines expected = {
        std::string(" +5  S3") + std::string(12, ' '),
        std::string("+100  S7") + std::string(12, ' '),
        "+12  " + cp932("攻撃力") + std::string(8, ' '),
        "-10  " + cp932("ダメージ回復速度"),
    };
    EXPECT_EQ(h.items(ids::SkillDetailList), expected);
}

TEST(SkillDetail, MultiplierLineFormatPadsTheLabelToTenBytes)
{
    struct Case {
        const char* labelUtf8;
        std::string expected;
    };
    const Case cases[] = {
        { "重ね着", cp932("重ね着") + std::string(4, ' ') + "  \x81\x7E 2" },
        { "重ね着ボーナス", cp932("重ね着ボーナス") + "  \x81\x7E 2" }, // 14 bytes, not cut
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.labelUtf8);
        DialogHarness h(repeatCatalogue());
        // The label is kept among the skill names, so a catalogue can replace it like any other
        // name.
        h.catalogue->skillNames[BodyRepeatLabelIndex] = cp932(c.labelUtf8);
        // Row 2 is the marked waist piece, which gives a multiplier of 2 while its own 7 points in
        // system 5 stay out.
        h.choosePiece(BodyPart::Waist, 2);
        // No system has points, yet the multiplier line is there on its own.
        EXPECT_EQ(h.items(ids::SkillDetailList), Lines { c.expected });
    }
}

TEST(BodyRepeat, MarkedWaistOrLegsMultiplyTheBodyPointsAndDecorations)
{
    struct Case {
        int waist;
        int legs;
        Lines lines;
    };
    // The body gives system 3 +2 and its jewel system 32 +1. With both pieces marked the
    // multiplier is 3, so the lines read +6 and +3. System 5 appears only with the plain waist
    // piece, which counts its own point.
    const Case cases[] = {
        { 1, 1, { lineOf(" +2", "S3"), lineOf(" +1", "S5"), lineOf(" +1", "S32") } },
        { 2, 1, { lineOf(" +4", "S3"), lineOf(" +2", "S32"), repeatLine(2) } },
        { 1, 2, { lineOf(" +4", "S3"), lineOf(" +1", "S5"), lineOf(" +2", "S32"), repeatLine(2) } },
        { 2, 2, { lineOf(" +6", "S3"), lineOf(" +3", "S32"), repeatLine(3) } },
    };
    for (const Case& c : cases) {
        // Both orders must give the same lines, so a later waist or legs choice has to reach body
        // points that were already counted.
        for (bool bodyFirst : { true, false }) {
            SCOPED_TRACE(std::to_string(c.waist) + "/" + std::to_string(c.legs)
                + (bodyFirst ? " body first" : " body last"));
            DialogHarness h(repeatCatalogue());
            if (!bodyFirst) {
                h.choosePiece(BodyPart::Waist, c.waist);
                h.choosePiece(BodyPart::Legs, c.legs);
            }
            h.choosePiece(BodyPart::Body, 1);
            h.chooseSlot(BodyPart::Body, 0, GuardJewel);
            if (bodyFirst) {
                h.choosePiece(BodyPart::Waist, c.waist);
                h.choosePiece(BodyPart::Legs, c.legs);
            }
            EXPECT_EQ(h.items(ids::SkillDetailList), c.lines);
            // The body's row already holds multiplied points: 2 from the piece times the
            // multiplier, 6 when that is 3.
            EXPECT_EQ(h.dialog.build().points(PointRow::Body)[3], 2 * h.dialog.build().bodyMultiplier());
        }
    }
}

TEST(BodyRepeat, MarkedWaistCountsNeitherItsPointsNorItsDecorations)
{
    DialogHarness h(repeatCatalogue());
    h.choosePiece(BodyPart::Waist, 2);
    h.chooseSlot(BodyPart::Waist, 0, VigourJewel);
    EXPECT_EQ(h.items(ids::SkillDetailList), Lines { repeatLine(2) });
    // The whole row stays zero, which covers the piece's system 5 as well as systems 7 and 65 of
    // the jewel.
    EXPECT_EQ(h.dialog.build().points(PointRow::Waist), SkillPoints {});
}

TEST(BodyRepeat, UnmarkedWaistAfterAMarkedOneDropsTheMultiplierAtOnce)
{
    DialogHarness h(repeatCatalogue());
    h.choosePiece(BodyPart::Body, 1);
    h.choosePiece(BodyPart::Waist, 2);
    // Without the multiplier line at this point, its absence later would prove nothing, so the
    // test stops here.
    ASSERT_EQ(h.items(ids::SkillDetailList).back(), repeatLine(2));
    h.choosePiece(BodyPart::Waist, 1);
    // The parentheses keep the commas of the braced list from being taken as separators between
    // macro arguments.
    EXPECT_EQ(h.items(ids::SkillDetailList), (Lines { lineOf(" +2", "S3"), lineOf(" +1", "S5") }));
    EXPECT_FALSE(h.dialog.build().waistRepeats);
}

TEST(BodyRepeat, MarkedBodyStillCountsAndMultipliesNothing)
{
    DialogHarness h(repeatCatalogue());
    // Row 2 is the marked body piece. Its +2 in system 3 counts once, and no multiplier line
    // follows.
    h.choosePiece(BodyPart::Body, 2);
    EXPECT_EQ(h.items(ids::SkillDetailList), Lines { lineOf(" +2", "S3") });
}

TEST(BodyRepeat, MarkedHeadGivesNothingAndDoesNotMultiplyTheBody)
{
    DialogHarness h(repeatCatalogue());
    // Neither the head's 5 points in system 8 nor its jewel's point in system 32 may appear, and
    // the body's +2 must not become +4.
    h.choosePiece(BodyPart::Head, 1);
    h.chooseSlot(BodyPart::Head, 0, GuardJewel);
    h.choosePiece(BodyPart::Body, 1);
    EXPECT_EQ(h.items(ids::SkillDetailList), Lines { lineOf(" +2", "S3") });
}

TEST(BodyRepeat, WeaponDecorationsCountWhateverTheLegsPiece)
{
    for (bool legsFirst : { true, false }) {
        SCOPED_TRACE(legsFirst ? "legs first" : "weapon first");
        DialogHarness h(repeatCatalogue());
        if (legsFirst)
            h.choosePiece(BodyPart::Legs, 2);
        h.chooseWeaponSlot(1, GuardJewel);
        if (!legsFirst)
            h.choosePiece(BodyPart::Legs, 2);
        // The marked legs piece raises the multiplier to 2, yet the weapon's jewel stays at +1,
        // because only the body row is multiplied.
        EXPECT_EQ(h.items(ids::SkillDetailList), (Lines { lineOf(" +1", "S32"), repeatLine(2) }));
        EXPECT_EQ(h.dialog.build().points(PointRow::Weapon)[32], 1);
    }
}

TEST(SkillPoints, SameDecorationCountsOncePerSlotAndSourcesAdd)
{
    DialogHarness h({ CatalogueRow::piece("頭", "three").slots(0, 3) });
    h.choosePiece(BodyPart::Head, 1);
    h.chooseSlot(BodyPart::Head, 0, GuardJewel);
    h.chooseSlot(BodyPart::Head, 1, GuardJewel);
    EXPECT_EQ(h.items(ids::SkillDetailList), Lines { lineOf(" +2", "S32") });
    h.chooseWeaponSlot(2, GuardJewel);
    h.chooseSlot(BodyPart::Head, 2, StrengthJewel);
    // System 32 had +2 from the head. The weapon's jewel makes it +3 and the strength jewel takes
    // one away, which leaves +2 and adds +1 in system 31.
    EXPECT_EQ(h.items(ids::SkillDetailList), (Lines { lineOf(" +1", "S31"), lineOf(" +2", "S32") }));
}

TEST(SkillPoints, NegativeDecorationPointsOnAnUntouchedSystemShowWithoutEffect)
{
    // Weapon slots need no piece, so this works without any catalogue rows.
    DialogHarness h;
    h.chooseWeaponSlot(0, StrengthJewel);
    EXPECT_EQ(h.items(ids::SkillDetailList), (Lines { lineOf(" +1", "S31"), lineOf(" -1", "S32") }));
    EXPECT_EQ(h.items(ids::ActiveSkillList), Lines {});
}

TEST(ActivatedSkills, NineShowsOnlyADetailLineTenAlsoActivates)
{
    struct Case {
        int points;
        const char* lineTotal;
        std::vector<const char*> effects;
    };
    // The cases sit on both sides of the threshold: 9 and -9 give only a detail line, 10 and -10
    // give an effect as well.
    const Case cases[] = {
        { 9, " +9", {} },
        { -9, " -9", {} },
        { 10, "+10", { "体力+10" } },
        { -10, "-10", { "体力-10" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points);
        DialogHarness h({ CatalogueRow::piece("腕", "arms").skill(7, c.points) });
        h.choosePiece(BodyPart::Arms, 1);
        EXPECT_EQ(h.items(ids::SkillDetailList), Lines { lineOf(c.lineTotal, "S7") });
        Lines effects;
        for (const char* effect : c.effects)
            effects.push_back(cp932(effect));
        EXPECT_EQ(h.items(ids::ActiveSkillList), effects);
        EXPECT_EQ(h.dialog.build().activatedSkills, effects);
    }
}

TEST(ActivatedSkills, EveryDetailLineAndEveryEffectIsKept)
{
    CatalogueRow head = CatalogueRow::piece("頭", "everything");
    // Every system from 0 to 29 gets 10 points, enough to overfill a list that has a small fixed
    // limit.
    for (int system = 0; system < 30; ++system)
        head.skill(system, 10);
    DialogHarness h({ head, CatalogueRow::piece("腰", "waist-E").bodyRepeat() });
    h.choosePiece(BodyPart::Head, 1);
    h.choosePiece(BodyPart::Waist, 1);

    Lines effects;
    // Not every system needs to have an effect at 10 points, so the expected list is gathered from
    // the lookup itself, in system order.
    for (int system = 0; system < 30; ++system)
        if (std::optional<std::string> effect = lookUpEffect(system, 10))
            effects.push_back(*effect);
    // A short list would not show that long ones are kept whole.
    ASSERT_GT(effects.size(), 10u);

    const Lines& lines = h.items(ids::SkillDetailList);
    // Thirty system lines plus the multiplier line from the marked waist piece. The assertion also
    // guards the index 29 below.
    ASSERT_EQ(lines.size(), 31u);
    EXPECT_EQ(lines.front(), lineOf("+10", "S0"));
    EXPECT_EQ(lines[29], lineOf("+10", "S29"));
    EXPECT_EQ(lines.back(), repeatLine(2));
    EXPECT_EQ(h.items(ids::ActiveSkillList), effects);
    EXPECT_EQ(h.dialog.build().activatedSkills, effects);
}

TEST(ActivatedSkills, FilterChangeForgetsEarlierWeaponDecorations)
{
    DialogHarness h({ CatalogueRow::piece("頭", "h") });
    h.chooseWeaponSlot(0, VigourJewel);
    ASSERT_FALSE(h.items(ids::SkillDetailList).empty());
    // The radio button changes the piece filter, which also has to clear the weapon's decorations.
    // The head piece chosen next has no points, so anything left in the lists would come from the
    // old jewel.
    h.click(ids::MaleRadio);
    h.choosePiece(BodyPart::Head, 1);
    EXPECT_EQ(h.items(ids::SkillDetailList), Lines {});
    EXPECT_EQ(h.items(ids::ActiveSkillList), Lines {});
    EXPECT_EQ(h.dialog.build().points(PointRow::Weapon), SkillPoints {});
}

} // namespace
} // namespace varn

#include "catalogue/skill_effects.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdint>
#include <optional>
#include <ostream>
#include <set>
#include <string>

#include "text/cp932.h"

using varn::EffectLevelCount;
using varn::effectLevelFor;
using varn::lookUpEffect;
using varn::skillEffectTable;
using varn::SkillSystemCount;
using varn::text::cp932;

namespace {

// ---- Point totals to effect levels -------------------------------------------------------------

struct BandCase {
    int total;
    std::optional<int> level;
};

void PrintTo(const BandCase& c, std::ostream* os)
{
    *os << "total " << c.total;
}

class EffectLevelBands : public testing::TestWithParam<BandCase> { };

TEST_P(EffectLevelBands, TotalSelectsItsBand)
{
    EXPECT_EQ(effectLevelFor(GetParam().total), GetParam().level);
}

// Both edges of every band, plus the extremes of int so nothing overflows at the far ends.
INSTANTIATE_TEST_SUITE_P(Boundaries, EffectLevelBands,
    testing::Values(BandCase { INT_MIN, 0 }, BandCase { -200, 0 }, BandCase { -26, 0 }, BandCase { -25, 0 },
        BandCase { -24, 1 }, BandCase { -20, 1 }, BandCase { -19, 2 }, BandCase { -15, 2 },
        BandCase { -14, 3 }, BandCase { -10, 3 }, BandCase { -9, std::nullopt },
        BandCase { -1, std::nullopt }, BandCase { 0, std::nullopt }, BandCase { 1, std::nullopt },
        BandCase { 9, std::nullopt }, BandCase { 10, 4 }, BandCase { 14, 4 }, BandCase { 15, 5 },
        BandCase { 19, 5 }, BandCase { 20, 6 }, BandCase { 24, 6 }, BandCase { 25, 7 }, BandCase { 26, 7 },
        BandCase { 40, 7 }, BandCase { 200, 7 }, BandCase { INT_MAX, 7 }));

// ---- Looking up the effect of one system -------------------------------------------------------

struct LookUpCase {
    int system;
    int total;
    const char* utf8; // nullptr: no effect
};

void PrintTo(const LookUpCase& c, std::ostream* os)
{
    *os << "system " << c.system << " total " << c.total;
}

class EffectLookUp : public testing::TestWithParam<LookUpCase> { };

TEST_P(EffectLookUp, YieldsTheTextOfTheSelectedLevelOrNothing)
{
    const LookUpCase& c = GetParam();
    const std::optional<std::string> effect = lookUpEffect(c.system, c.total);
    if (c.utf8 == nullptr)
        EXPECT_EQ(effect, std::nullopt);
    else
        EXPECT_EQ(effect, cp932(c.utf8));
}

INSTANTIATE_TEST_SUITE_P(GradedAttack, EffectLookUp,
    testing::Values(LookUpCase { 31, 9, nullptr }, LookUpCase { 31, 10, "攻撃力UP【小】" },
        LookUpCase { 31, 14, "攻撃力UP【小】" }, LookUpCase { 31, 15, "攻撃力UP【中】" },
        LookUpCase { 31, 24, "攻撃力UP【中】" }, LookUpCase { 31, 25, "攻撃力UP【大】" },
        LookUpCase { 31, 200, "攻撃力UP【大】" }, LookUpCase { 31, -12, nullptr },
        LookUpCase { 31, -30, nullptr }));

// These two start only at level 5, so a plain "positive means active" rule would be caught here.
INSTANTIATE_TEST_SUITE_P(EffectFromLevelFive, EffectLookUp,
    testing::Values(LookUpCase { 66, 10, nullptr }, LookUpCase { 66, 14, nullptr },
        LookUpCase { 66, 15, "剥ぎ取り名人" }, LookUpCase { 66, 30, "剥ぎ取り名人" },
        LookUpCase { 66, -30, nullptr }, LookUpCase { 68, 10, nullptr }, LookUpCase { 68, 14, nullptr },
        LookUpCase { 68, 15, "耐震" }, LookUpCase { 68, -25, nullptr }));

// The only row whose gap sits among the negative levels.
INSTANTIATE_TEST_SUITE_P(GapAtLevelThree, EffectLookUp,
    testing::Values(LookUpCase { 59, -10, nullptr }, LookUpCase { 59, -14, nullptr },
        LookUpCase { 59, -15, "心配性" }, LookUpCase { 59, -40, "心配性" },
        LookUpCase { 59, 10, "火事場力+1" }, LookUpCase { 59, 15, "火事場力+2" },
        LookUpCase { 59, 25, "火事場力+2" }));

INSTANTIATE_TEST_SUITE_P(NegativeBands, EffectLookUp,
    testing::Values(LookUpCase { 7, -25, "体力-30" }, LookUpCase { 7, -20, "体力-30" },
        LookUpCase { 7, -19, "体力-20" }, LookUpCase { 7, -15, "体力-20" }, LookUpCase { 7, -14, "体力-10" },
        LookUpCase { 7, -10, "体力-10" }, LookUpCase { 7, -9, nullptr }, LookUpCase { 0, -10, "麻痺倍加" },
        LookUpCase { 0, -99, "麻痺倍加" }, LookUpCase { 51, -20, "災難" }, LookUpCase { 51, -19, "不運" }));

// The first and last rows, so an off-by-one in the row index shows.
INSTANTIATE_TEST_SUITE_P(EndRows, EffectLookUp,
    testing::Values(LookUpCase { 0, 10, "麻痺半減" }, LookUpCase { 0, 15, "麻痺無効" },
        LookUpCase { 71, 10, "砲術師" }, LookUpCase { 71, -10, nullptr },
        LookUpCase { 70, -10, "自称・焼き名人" }, LookUpCase { 70, 15, "焼き師匠" }));

TEST(EffectLookUp, TotalsInsideTheDeadBandYieldNothingInAnySystem)
{
    for (int system = 0; system < SkillSystemCount; ++system)
        for (int total : { -9, -1, 0, 1, 9 })
            EXPECT_EQ(lookUpEffect(system, total), std::nullopt) << "system " << system << " total " << total;
}

TEST(EffectLookUp, SystemOutsideTheTableYieldsNothing)
{
    for (int system : { INT_MIN, -1, SkillSystemCount, SkillSystemCount + 1, 1000, INT_MAX })
        for (int total : { -25, -10, 10, 25 })
            EXPECT_EQ(lookUpEffect(system, total), std::nullopt) << "system " << system << " total " << total;
}

// Guards the pairing of row and column inside the look-up against the table it reads.
TEST(EffectLookUp, AgreesWithTheTableInEveryCell)
{
    const std::array<int, EffectLevelCount> totalForLevel { -30, -22, -17, -12, 12, 17, 22, 30 };
    for (int system = 0; system < SkillSystemCount; ++system) {
        for (int level = 0; level < EffectLevelCount; ++level) {
            const std::string& cell = skillEffectTable()[system][level];
            const std::optional<std::string> expected
                = cell == "-" ? std::nullopt : std::optional<std::string>(cell);
            EXPECT_EQ(lookUpEffect(system, totalForLevel[level]), expected)
                << "system " << system << " level " << level;
        }
    }
}

// ---- The table itself --------------------------------------------------------------------------

struct RowCase {
    int system;
    std::array<const char*, EffectLevelCount> utf8;
};

void PrintTo(const RowCase& c, std::ostream* os)
{
    *os << "system " << c.system;
}

class EffectRows : public testing::TestWithParam<RowCase> { };

TEST_P(EffectRows, EveryLevelHoldsItsText)
{
    const RowCase& c = GetParam();
    for (int level = 0; level < EffectLevelCount; ++level)
        EXPECT_EQ(skillEffectTable()[c.system][level], cp932(c.utf8[level])) << "level " << level;
}

// Rows with the most runs and with gaps, where a wrong level range would show.
INSTANTIATE_TEST_SUITE_P(Rows, EffectRows,
    testing::Values(
        RowCase {
            7, { "体力-30", "体力-30", "体力-20", "体力-10", "体力+10", "体力+20", "体力+30", "体力+30" } },
        RowCase { 16,
            { "装填速度-2", "装填速度-2", "装填速度-2", "装填速度-1", "装填速度+1", "装填速度+2",
                "装填速度+3", "装填速度+3" } },
        RowCase { 44,
            { "暑さ倍加【大】", "暑さ倍加【大】", "暑さ倍加【小】", "暑さ倍加【小】", "暑さ半減",
                "暑さ【小】無効", "暑さ【大】無効", "暑さ【大】無効" } },
        RowCase {
            46, { "-", "-", "-", "-", "風圧【小】無効", "風圧【大】無効", "風圧【大】無効", "龍風圧無効" } },
        RowCase { 59,
            { "心配性", "心配性", "心配性", "-", "火事場力+1", "火事場力+2", "火事場力+2", "火事場力+2" } },
        RowCase { 66, { "-", "-", "-", "-", "-", "剥ぎ取り名人", "剥ぎ取り名人", "剥ぎ取り名人" } }));

struct BytesCase {
    int system;
    int level;
    std::string bytes;
};

void PrintTo(const BytesCase& c, std::ostream* os)
{
    *os << "system " << c.system << " level " << c.level;
}

class EffectBytes : public testing::TestWithParam<BytesCase> { };

// Written as raw code page 932 bytes so that a half-width digit where the game has a full-width
// one (or the reverse) cannot pass by going through the same converter twice.
TEST_P(EffectBytes, CellHoldsExactCodePageBytes)
{
    const BytesCase& c = GetParam();
    EXPECT_EQ(skillEffectTable()[c.system][c.level], c.bytes);
}

INSTANTIATE_TEST_SUITE_P(Texts, EffectBytes,
    testing::Values(BytesCase { 68, 5, "\x91\xCF\x90\x6B" }, // 耐震
                                                             // 通常弾ＬＶ１追加: full-width Ｌ, Ｖ and １
        BytesCase { 22, 4, "\x92\xCA\x8F\xED\x92\x65\x82\x6B\x82\x75\x82\x50\x92\xC7\x89\xC1" },
        // 貫通弾ＬＶ1&2追加: full-width ＬＶ, then half-width 1&2
        BytesCase { 23, 5, "\x8A\xD1\x92\xCA\x92\x65\x82\x6B\x82\x75\x31\x26\x32\x92\xC7\x89\xC1" },
        // でかいの来い！: full-width exclamation mark
        BytesCase { 64, 4, "\x82\xC5\x82\xA9\x82\xA2\x82\xCC\x97\x88\x82\xA2\x81\x49" },
        BytesCase { 55, 4, "\x92\xB2\x8D\x87\x90\xAC\x8C\xF7\x97\xA6\x2B\x35\x25" }, // 調合成功率+5%
        // 高速剥ぎ取り＆採取: full-width ampersand
        BytesCase { 49, 7, "\x8D\x82\x91\xAC\x94\x8D\x82\xAC\x8E\xE6\x82\xE8\x81\x95\x8D\xCC\x8E\xE6" },
        BytesCase { 31, 7, "\x8D\x55\x8C\x82\x97\xCD\x55\x50\x81\x79\x91\xE5\x81\x7A" }, // 攻撃力UP【大】
        // ダメージ回復速度-2: half-width hyphen-minus
        BytesCase { 8, 0, "\x83\x5F\x83\x81\x81\x5B\x83\x57\x89\xF1\x95\x9C\x91\xAC\x93\x78\x2D\x32" },
        BytesCase { 14, 0, "-" }));

TEST(EffectTable, EveryCellHoldsATextAndTheGapsAreWhereTheGameHasThem)
{
    int noEffectCells = 0;
    std::size_t totalBytes = 0;
    std::set<std::string> distinct;
    for (int system = 0; system < SkillSystemCount; ++system) {
        for (int level = 0; level < EffectLevelCount; ++level) {
            const std::string& cell = skillEffectTable()[system][level];
            EXPECT_FALSE(cell.empty()) << "system " << system << " level " << level;
            if (cell == "-")
                ++noEffectCells;
            totalBytes += cell.size();
            distinct.insert(cell);
        }
    }
    // 32 rows without effect at levels 0-3, two at 0-4, and system 59 at level 3.
    EXPECT_EQ(noEffectCells, 32 * 4 + 2 * 5 + 1);
    // Counted from the game's list: 198 effect texts plus "-", and 4684 bytes over all 576 cells.
    // A dropped, doubled or mis-sized character anywhere in the table moves the byte count.
    EXPECT_EQ(distinct.size(), 199u);
    EXPECT_EQ(totalBytes, 4684u);
}

// FNV-1a (64 bit) over every cell in system-then-level order, each cell's bytes followed by a NUL.
std::uint64_t fingerprint(const varn::SkillEffectTable& table)
{
    std::uint64_t hash = 0xcbf29ce484222325u;
    auto mix = [&hash](unsigned char byte) {
        hash ^= byte;
        hash *= 0x100000001b3u;
    };
    for (const varn::SkillEffect& row : table) {
        for (const std::string& cell : row) {
            for (char c : cell)
                mix(static_cast<unsigned char>(c));
            mix(0);
        }
    }
    return hash;
}

// The spot checks above cannot see a look-alike character swapped in elsewhere (一 for ー keeps
// every length); this value was computed from the game's list converted to code page 932.
TEST(EffectTable, WholeTableMatchesTheGamesListByteForByte)
{
    EXPECT_EQ(fingerprint(skillEffectTable()), 0xea10906be915aa53u);
}

} // namespace

#include "text/cp932.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <utility>

using varn::text::toCp932;
using varn::text::toUtf8;

namespace {

struct ByteCase {
    const char* utf8;
    std::string bytes;
};

class Cp932Bytes : public testing::TestWithParam<ByteCase> { };

TEST_P(Cp932Bytes, ConvertsToWindowsByteValuesAndBack)
{
    EXPECT_EQ(toCp932(GetParam().utf8), GetParam().bytes);
    EXPECT_EQ(toUtf8(GetParam().bytes), GetParam().utf8);
}

// The first three are where plain Shift_JIS tables disagree with the Windows code page.
INSTANTIATE_TEST_SUITE_P(Texts, Cp932Bytes,
    testing::Values(ByteCase { "－", "\x81\x7C" }, ByteCase { "×", "\x81\x7E" },
        ByteCase { "　", "\x81\x40" }, ByteCase { "頭", "\x93\xAA" }, ByteCase { "ソ", "\x83\x5C" },
        ByteCase { "ｚ", "\x82\x9A" }, ByteCase { "E", "E" }, ByteCase { "", "" }));

TEST(Cp932, TextWithoutCodePageFormIsRejected)
{
    EXPECT_THROW(toCp932("\xF0\x9F\x98\x80"), std::runtime_error); // an emoji
}

TEST(Cp932, InvalidBytesBecomeReplacementCharacterAndConversionContinues)
{
    // 0x81 starts a two-byte character, but a space is no valid second byte.
    EXPECT_EQ(toUtf8("A\x81 B"), "A\xEF\xBF\xBD B");
    // A lead byte cut off by the end of the text.
    EXPECT_EQ(toUtf8("A\x81"), "A\xEF\xBF\xBD");
    EXPECT_EQ(toUtf8("\xA0"
                     "x"),
        "\xEF\xBF\xBDx");
}

TEST(Cp932, LongTextsConvertWhole)
{
    std::string utf8;
    for (int i = 0; i < 2000; ++i)
        utf8 += "防御力";
    std::string bytes = toCp932(utf8);
    EXPECT_EQ(bytes.size(), 2000u * 6);
    EXPECT_EQ(toUtf8(bytes), utf8);
}

struct Utf8Case {
    const char* name;
    std::string bytes;
    size_t length; // of the character at offset 0; 0 when none starts there
};

TEST(Utf8, CharacterLengthTellsValidFormsFromMalformedOnes)
{
    using varn::text::utf8CharacterLength;
    const Utf8Case cases[] = {
        { "ASCII", "A", 1 },
        { "two bytes", "\xC3\xA9", 2 },
        { "three bytes", "\xE9\xA0\xAD", 3 }, // 頭
        { "four bytes", "\xF0\x9F\x98\x80", 4 },
        { "the last code point", "\xF4\x8F\xBF\xBF", 4 },
        { "a lone continuation byte", "\x80", 0 },
        { "overlong two bytes", "\xC0\x80", 0 },
        { "overlong three bytes", "\xE0\x80\x80", 0 },
        { "overlong four bytes", "\xF0\x80\x80\x80", 0 },
        { "a surrogate", "\xED\xA0\x80", 0 },
        { "past U+10FFFF", "\xF4\x90\x80\x80", 0 },
        { "a byte never used", "\xFF", 0 },
        { "cut short", "\xE9\xA0", 0 },
        { "a second byte that does not continue", "\xE9,\xAD", 0 },
        // Code page 932 text is no UTF-8: 頭 and 胴.
        { "code page 932", "\x93\xAA\x93\xB7", 0 },
    };
    for (const Utf8Case& c : cases)
        EXPECT_EQ(utf8CharacterLength(c.bytes, 0), c.length) << c.name;
}

TEST(Utf8, ScanCountsCharactersAndStrayBytesAndFindsTheFirstStray)
{
    using varn::text::scanUtf8;
    const varn::text::Utf8Scan clean = scanUtf8("頭,胴,é,x");
    EXPECT_EQ(clean.multibyte, 3u);
    EXPECT_EQ(clean.invalid, 0u);
    EXPECT_FALSE(clean.firstInvalid);

    const varn::text::Utf8Scan damaged = scanUtf8("ab頭\x93\xAA"
                                                  "c\xFF");
    EXPECT_EQ(damaged.multibyte, 1u);
    EXPECT_EQ(damaged.invalid, 3u);
    EXPECT_EQ(damaged.firstInvalid, 5u);
}

TEST(Cp932, FirstByteThatBelongsToNoCharacter)
{
    using varn::text::firstNonCp932;
    const std::pair<std::string, std::optional<size_t>> cases[] = {
        { "", std::nullopt },
        { "A,\x93\xAA,\x81\x40\xB1\xDF\n", std::nullopt }, // 頭, 　, half-width ｱﾟ
        { "\xFC\xFC\x81\x7E", std::nullopt }, // the highest lead and trail bytes
        { "ab\x80", 2 },
        { "\x93\xAA\xA0", 2 },
        { "\x93\xAA\xFD\x40", 2 },
        { "x\x93,", 1 }, // a field separator is no second byte
        { "x\x93\x7F", 1 },
        { "x\x93\n", 1 },
        { "xy\x93", 2 }, // cut off by the end
        // UTF-8 頭 happens to be code page 932 as well (鬆ｭ): shape alone cannot tell them apart.
        { "\xE9\xA0\xAD", std::nullopt },
    };
    for (const auto& [bytes, expected] : cases)
        EXPECT_EQ(firstNonCp932(bytes), expected) << toUtf8(bytes);
}

TEST(Cp932, SubstitutingConversionReplacesWhatItCannotConvertAndSaysWhere)
{
    using varn::text::toCp932Substituting;
    const std::string q = "\x81\x48"; // ？
    const auto clean = toCp932Substituting("頭,－,ｚ", q);
    EXPECT_EQ(clean.bytes, toCp932("頭,－,ｚ"));
    EXPECT_FALSE(clean.firstInvalid);
    EXPECT_FALSE(clean.firstUnmapped);

    const auto unmapped = toCp932Substituting("a\xF0\x9F\x98\x80"
                                              "b頭é",
        q);
    EXPECT_EQ(unmapped.bytes, "a" + q + "b" + toCp932("頭") + q);
    EXPECT_EQ(unmapped.firstUnmapped, 1u);
    EXPECT_FALSE(unmapped.firstInvalid);

    // Each stray byte becomes one substitute, a cut-off character at the end included.
    const auto invalid = toCp932Substituting("頭\x93\xAAx\xE9\xA0", q);
    EXPECT_EQ(invalid.bytes, toCp932("頭") + q + q + "x" + q + q);
    EXPECT_EQ(invalid.firstInvalid, 3u);
    EXPECT_FALSE(invalid.firstUnmapped);
}

TEST(Utf8, AnExcerptIsShortAndEveryByteOfItShowsAsACharacter)
{
    const std::string cut = "…";
    const std::string replaced = "\xEF\xBF\xBD";
    const std::pair<std::string, std::string> cases[] = {
        { "", "" }, { "目標 攻撃", "目標 攻撃" }, { std::string(5, 'w'), std::string(5, 'w') },
        { std::string(6, 'w'), std::string(5, 'w') + cut }, { "攻撃攻撃攻撃", "攻撃攻撃攻" + cut },
        { "a\xFF\x80"
          "b",
            "a" + replaced + replaced + "b" },
        { "\r\t\x7F\n", replaced + replaced + replaced + replaced },
        { "\xE6\x94", replaced + replaced }, // a character cut short
    };
    for (const auto& [text, excerpt] : cases)
        EXPECT_EQ(varn::text::excerptUtf8(text, 5), excerpt) << text;
    EXPECT_EQ(varn::text::excerptUtf8(std::string(60000, 'w')), std::string(40, 'w') + cut);
}

} // namespace

#include "text/cp932.h"

#include <gtest/gtest.h>

#include <stdexcept>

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

} // namespace

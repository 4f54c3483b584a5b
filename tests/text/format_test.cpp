/*
 * Checks that formatBytes measures field widths in bytes, where a full-width character of code
 * page 932 counts as two, and that signs, padding and code page bytes come out unchanged.
 */
#include "text/format.h"

#include "text/cp932.h"

#include <gtest/gtest.h>

using varn::text::cp932;
using varn::text::formatBytes;

namespace {

TEST(FormatBytes, WidthsCountBytesOfFullWidthText)
{
    // Five full-width characters are ten bytes: twelve spaces fill "%-22s".
    std::string name = cp932("ガンナー頭");
    EXPECT_EQ(formatBytes("%-22s|", name.c_str()), name + std::string(12, ' ') + "|");
}

TEST(FormatBytes, LongerTextIsNeverCut)
{
    // Sixteen full-width characters make 32 bytes, which already exceeds the width of 22, so no
    // padding is due.
    std::string name = cp932("とても長い名前の防具でございます");
    ASSERT_GT(name.size(), 22u);
    EXPECT_EQ(formatBytes("%-22s|", name.c_str()), name + "|");
}

TEST(FormatBytes, SignedAndPaddedNumbers)
{
    EXPECT_EQ(formatBytes("%+3d", 5), " +5");
    EXPECT_EQ(formatBytes("%+3d", 12), "+12");
    EXPECT_EQ(formatBytes("%+3d", -10), "-10");
    EXPECT_EQ(formatBytes("%6d[z]", 0), "     0[z]");
    EXPECT_EQ(formatBytes("%d", -7), "-7");
}

TEST(FormatBytes, Cp932FormatKeepsItsBytes)
{
    std::string format = cp932("%-10s  × %d");
    std::string label = cp932("重ね着");
    // The label is six bytes, so "%-10s" adds four spaces before the two written in the format.
    EXPECT_EQ(formatBytes(format.c_str(), label.c_str(), 2), label + "    " + "  \x81\x7E 2");
}

} // namespace

/*
 * Turns one hand-built list into text and compares the result byte for byte. materialListText ends
 * lines with LF and gives CP932, while materialListFile takes the same list, ends lines with CR LF
 * and writes the encoding asked for.
 */
#include "storage/material_text.h"

#include <gtest/gtest.h>

#include "text/cp932.h"

namespace varn {
namespace {

using text::cp932;

MaterialList sampleList()
{
    MaterialList list;
    list.materials = {
        { cp932("鉄鉱石"), 12, { cp932("鉄の兜"), cp932("鉄の鎧"), cp932("斬鉄珠") } },
        { cp932("竜の爪"), 3, { cp932("剛力珠") } },
    };
    list.totalPrice = 3200;
    return list;
}

TEST(MaterialText, OneMaterialALineWithItsUsersThenTheTotal)
{
    EXPECT_EQ(materialListText(sampleList()),
        cp932("鉄鉱石\t12\t鉄の兜、鉄の鎧、斬鉄珠\n"
              "竜の爪\t3\t剛力珠\n"
              "合計\t3200\n"));
    // An empty list still gets its total line, with price 0.
    EXPECT_EQ(materialListText(MaterialList {}), cp932("合計\t0\n"));
}

TEST(MaterialText, SavedFileHasCrLfLineEndsInTheChosenEncoding)
{
    const std::string expected = "鉄鉱石\t12\t鉄の兜、鉄の鎧、斬鉄珠\r\n"
                                 "竜の爪\t3\t剛力珠\r\n"
                                 "合計\t3200\r\n";
    EXPECT_EQ(materialListFile(sampleList(), TextEncoding::Cp932), cp932(expected));
    EXPECT_EQ(materialListFile(sampleList(), TextEncoding::Utf8), expected);
}

} // namespace
} // namespace varn

// How the bytes of a catalogue file become code page 932 text: which files count as UTF-8, what
// they turn into, and where the first problem is reported.

#include "catalogue/catalogue_text.h"

#include <gtest/gtest.h>

#include "support/catalogue_builder.h"
#include "text/cp932.h"

namespace varn {
namespace {

using testing::CatalogueRow;
using text::cp932;

const std::string Bom = "\xEF\xBB\xBF";

// A small catalogue written in UTF-8 and the same in code page 932.
std::string utf8Catalogue()
{
    return text::toUtf8(
        testing::catalogueFile({ CatalogueRow::piece("頭", "鉄の兜").material(0, 0, "鉄鉱石", 2),
            CatalogueRow::piece("胴", "革の鎧"), CatalogueRow::piece("脚", "ｶﾀｶﾅ脚") }));
}

TEST(CatalogueText, Utf8WithOrWithoutByteOrderMarkBecomesCodePage932)
{
    const std::string original = text::toCp932(utf8Catalogue());
    for (const std::string& mark : { std::string(), Bom }) {
        const CatalogueText text = catalogueTextOf(mark + utf8Catalogue());
        EXPECT_TRUE(text.fromUtf8);
        EXPECT_EQ(text.cp932, original);
        EXPECT_FALSE(text.problem);
    }
}

TEST(CatalogueText, CodePage932AndPlainAsciiStayAsTheyAre)
{
    for (const std::string& bytes :
        { text::toCp932(utf8Catalogue()), testing::catalogueFile({}), std::string() }) {
        const CatalogueText text = catalogueTextOf(bytes);
        EXPECT_FALSE(text.fromUtf8);
        EXPECT_EQ(text.cp932, bytes);
        EXPECT_FALSE(text.problem);
    }
}

struct ProblemCase {
    const char* name;
    std::string bytes;
    std::string cp932; // what the reader gets
    TextProblemKind kind;
    int line;
    std::string character;
};

// Each file has three lines; the second or third holds the problem, and the reader still gets
// every line.
TEST(CatalogueText, TheFirstProblemIsReportedWithItsLineAndTheTextIsTakenAllTheSame)
{
    const std::string q = cp932("？");
    const ProblemCase cases[] = {
        { "stray byte in code page 932", cp932("頭,a\r\n胴,b\r\n") + "\x80" + cp932("脚"),
            cp932("頭,a\r\n胴,b\r\n") + "\x80" + cp932("脚"), TextProblemKind::NotCp932, 3, {} },
        { "lead byte before a comma", cp932("頭,a\n") + "\x93," + cp932("b\n脚"),
            cp932("頭,a\n") + "\x93," + cp932("b\n脚"), TextProblemKind::NotCp932, 2, {} },
        { "character without a code page 932 form", "頭,a\n胴,\xF0\x9F\x98\x80\n脚,é",
            cp932("頭,a\n胴,") + q + cp932("\n脚,") + q, TextProblemKind::NoCp932Form, 2,
            "\xF0\x9F\x98\x80" },
        { "code page 932 bytes in a marked UTF-8 file", Bom + "頭,a\n胴,b\n脚," + cp932("頭"),
            cp932("頭,a\n胴,b\n脚,") + q + q, TextProblemKind::NotUtf8, 3, {} },
        // Mostly UTF-8 with one name pasted in code page 932: still a UTF-8 file.
        { "code page 932 name among UTF-8 lines",
            "頭,鉄の兜,鉄鉱石\n胴," + cp932("胴") + "\n脚,鉄の脚,鉄鉱石",
            cp932("頭,鉄の兜,鉄鉱石\n胴,") + q + q + cp932("\n脚,鉄の脚,鉄鉱石"), TextProblemKind::NotUtf8, 2,
            {} },
        // The earlier of two kinds of problem is the one told.
        { "stray byte before a character without form", Bom + "頭\n\xFF\né\xF0\x9F\x98\x80",
            cp932("頭\n") + q + "\n" + q + q, TextProblemKind::NotUtf8, 2, {} },
    };
    for (const ProblemCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CatalogueText text = catalogueTextOf(c.bytes);
        EXPECT_EQ(text.cp932, c.cp932);
        ASSERT_TRUE(text.problem);
        EXPECT_EQ(text.problem->kind, c.kind);
        EXPECT_EQ(text.problem->line, c.line);
        EXPECT_EQ(text.problem->character, c.character);
    }
}

TEST(CatalogueText, TheUserIsToldTheLineAndWhatBecameOfIt)
{
    EXPECT_EQ(describeTextProblem({ TextProblemKind::NoCp932Form, 12, "😀" }),
        "12 行目の「😀」はコードページ 932（Shift_JIS）にない文字です。「？」に置き換えて読み込みました。");
    EXPECT_EQ(describeTextProblem({ TextProblemKind::NotUtf8, 3, {} }),
        "3 行目に UTF-8 として読めないバイトがあります。「？」に置き換えて読み込みました。");
    EXPECT_EQ(describeTextProblem({ TextProblemKind::NotCp932, 7, {} }),
        "7 行目に UTF-8 でもコードページ 932（Shift_JIS）でもないバイトがあります。"
        "その行の文字は正しく表示されないことがあります。");
}

} // namespace
} // namespace varn

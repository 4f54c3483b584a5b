#include "storage/owned_file.h"

#include <gtest/gtest.h>

#include "support/file_helpers.h"

namespace varn {
namespace {

using testing::TempFolder;

const std::string Magic = "VARN 所持防具 1\n";

TEST(OwnedFile, ReadsBackWhatItWroteNamesWithSpacesAndEveryPartIncluded)
{
    const std::vector<OwnedPiece> pieces = {
        { BodyPart::Head, 12, 5, "ネフィラヘルム" },
        { BodyPart::Body, 3, 1, "バトル メイル 改" },
        { BodyPart::Arms, 255, 7, "Iron  Arms" }, // two spaces inside stay
        { BodyPart::Waist, 1, 3, "#付きの名前" },
        { BodyPart::Legs, 40, 2, "脚" },
    };
    const std::string text = writeOwnedFile(pieces);
    EXPECT_EQ(text,
        Magic
            + "頭 12 5 ネフィラヘルム\n胴 3 1 バトル メイル 改\n腕 255 7 Iron  Arms\n腰 1 3 #付きの名前\n脚 "
              "40 2 脚\n");
    const auto read = readOwnedFile(text);
    ASSERT_TRUE(std::holds_alternative<std::vector<OwnedPiece>>(read)) << std::get<std::string>(read);
    EXPECT_EQ(std::get<std::vector<OwnedPiece>>(read), pieces);
    EXPECT_EQ(writeOwnedFile({}), Magic);
    EXPECT_EQ(std::get<std::vector<OwnedPiece>>(readOwnedFile(Magic)), std::vector<OwnedPiece> {});
}

TEST(OwnedFile, TakesWhatAnEditorMakesOfIt)
{
    const std::string text = "\xEF\xBB\xBFVARN 所持防具 1\r\n"
                             "# 持っている防具\r\n"
                             "\r\n"
                             "   \t\r\n"
                             "腰\t7   4  ベルト  \r\n";
    const auto read = readOwnedFile(text);
    ASSERT_TRUE(std::holds_alternative<std::vector<OwnedPiece>>(read)) << std::get<std::string>(read);
    EXPECT_EQ(std::get<std::vector<OwnedPiece>>(read),
        (std::vector<OwnedPiece> { { BodyPart::Waist, 7, 4, "ベルト" } }));
}

struct BrokenCase {
    std::string text;
    std::string reason; // the message starts with this
};

class BrokenOwnedFile : public ::testing::TestWithParam<BrokenCase> { };

TEST_P(BrokenOwnedFile, IsRefusedWithTheLineAndTheReason)
{
    const auto read = readOwnedFile(GetParam().text);
    ASSERT_TRUE(std::holds_alternative<std::string>(read));
    EXPECT_TRUE(std::get<std::string>(read).starts_with(GetParam().reason)) << std::get<std::string>(read);
}

INSTANTIATE_TEST_SUITE_P(Lines, BrokenOwnedFile,
    ::testing::Values(BrokenCase { "", "所持防具のファイルではありません (空です)" },
        BrokenCase { "VARN セット検索 1\n頭 1 1 兜\n", "所持防具のファイルではありません (1 行目" },
        BrokenCase { "VARN 所持防具 2\n", "所持防具のファイルではありません (1 行目" },
        BrokenCase { Magic + "頭 1 1 兜\n首 1 1 首飾り\n", "3 行目: 部位" },
        BrokenCase { Magic + "頭 0 1 兜\n", "2 行目: 行番号は 1～255" },
        BrokenCase { Magic + "頭 256 1 兜\n", "2 行目: 行番号は 1～255" },
        BrokenCase { Magic + "頭 -3 1 兜\n", "2 行目: 行番号は 1～255" },
        BrokenCase { Magic + "頭 x 1 兜\n", "2 行目: 行番号は 1～255" },
        BrokenCase { Magic + "頭 1 0 兜\n", "2 行目: レベルは 1～7" },
        BrokenCase { Magic + "頭 1 8 兜\n", "2 行目: レベルは 1～7" },
        BrokenCase { Magic + "頭 1 Lv5 兜\n", "2 行目: レベルは 1～7" },
        BrokenCase { Magic + "頭 1 5\n", "2 行目: 防具の名前がありません" },
        BrokenCase { Magic + "頭 1 5    \n", "2 行目: 防具の名前がありません" },
        BrokenCase {
            Magic + "頭 4 5 兜\n胴 4 5 鎧\n頭 4 2 別の兜\n", "4 行目: 同じ部位の同じ行が二度あります" },
        BrokenCase { Magic + "頭 1 5 \x82\xA0\n", "2 行目: UTF-8 の文字ではない" }));

TEST(OwnedFile, MissingFileIsNothingOwnedAndABrokenOneNamesTheFile)
{
    const TempFolder folder;
    const auto none = loadOwnedFile(folder.file(OwnedFileName));
    ASSERT_TRUE(std::holds_alternative<std::vector<OwnedPiece>>(none));
    EXPECT_TRUE(std::get<std::vector<OwnedPiece>>(none).empty());

    const std::string broken = folder.write("broken.txt", Magic + "頭 1 9 兜\n");
    const auto refused = loadOwnedFile(broken);
    ASSERT_TRUE(std::holds_alternative<std::string>(refused));
    EXPECT_NE(std::get<std::string>(refused).find(broken), std::string::npos);
    EXPECT_NE(std::get<std::string>(refused).find("2 行目: レベルは"), std::string::npos);

    const auto folderItself = loadOwnedFile(folder.path().string());
    EXPECT_TRUE(std::holds_alternative<std::string>(folderItself));
}

TEST(OwnedFile, SavedFileLoadsAsItWasAndNothingIsLeftBeside)
{
    const TempFolder folder;
    const std::string path = folder.file(OwnedFileName);
    const std::vector<OwnedPiece> pieces
        = { { BodyPart::Legs, 9, 6, "グリーヴ ＥＸ" }, { BodyPart::Head, 2, 1, "帽子" } };
    ASSERT_TRUE(saveOwnedFile(path, pieces).ok);
    const auto loaded = loadOwnedFile(path);
    ASSERT_TRUE(std::holds_alternative<std::vector<OwnedPiece>>(loaded));
    EXPECT_EQ(std::get<std::vector<OwnedPiece>>(loaded), pieces);
    EXPECT_EQ(testing::entriesOf(folder.path()), std::set<std::string> { OwnedFileName });
}

} // namespace
} // namespace varn

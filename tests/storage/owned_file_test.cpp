/*
 * Checks the text form of the owned armour list, from strings in memory up to files on disk.
 * Pieces go through writeOwnedFile and back through readOwnedFile, which returns a variant: the
 * pieces, or a message saying why the text was refused. Exact texts and a table of broken ones fix
 * the format and the wording, and shuffled words then probe the round trip. The last tests repeat
 * this with real files through loadOwnedFile and saveOwnedFile. Each test builds its own data;
 * they share only the header line.
 */
#include "storage/owned_file.h"

#include <gtest/gtest.h>

#include "support/dice.h"
#include "support/file_helpers.h"

namespace varn {
namespace {

using testing::TempFolder;

// The line break belongs to the header: an empty list is written as exactly this string, and the
// tests append piece lines directly to it.
const std::string Magic = "VARN 所持防具 1\n";

TEST(OwnedFile, ReadsBackWhatItWroteNamesWithSpacesAndEveryPartIncluded)
{
    // Row numbers 1 and 255 are the two ends of the accepted range. The name starting with # must
    // survive, since that sign opens a comment only at the start of a line.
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
    // The streamed std::get runs only when the assertion fails, when the variant does hold the
    // message; on success it would throw.
    ASSERT_TRUE(std::holds_alternative<std::vector<OwnedPiece>>(read)) << std::get<std::string>(read);
    EXPECT_EQ(std::get<std::vector<OwnedPiece>>(read), pieces);
    EXPECT_EQ(writeOwnedFile({}), Magic);
    // A header with no pieces is a valid empty list, whereas a text without the header is refused.
    EXPECT_EQ(std::get<std::vector<OwnedPiece>>(readOwnedFile(Magic)), std::vector<OwnedPiece> {});
}

TEST(OwnedFile, TakesWhatAnEditorMakesOfIt)
{
    // A byte order mark, CR LF ends, a comment, blank lines, tabs or several spaces between fields
    // and trailing spaces must all leave just the one piece.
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
    // Only the beginning is compared, so the table can stop in the middle of a message.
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

TEST(OwnedFile, ABrokenLongLineIsNamedByAShortExcerpt)
{
    // Level 9 is refused while the line carries 60000 further bytes, so a message quoting it whole
    // would break the 300 byte limit below.
    const std::string line = "頭 1 9 " + std::string(60000, 'x');
    const auto read = readOwnedFile(Magic + line + "\n");
    ASSERT_TRUE(std::holds_alternative<std::string>(read));
    const std::string& message = std::get<std::string>(read);
    EXPECT_TRUE(message.starts_with("2 行目: レベルは 1～7")) << message;
    EXPECT_LT(message.size(), 300u);
    EXPECT_NE(message.find("…"), std::string::npos) << message;
}

// Lines made of the file's own words, spaces, tabs, odd bytes and line ends, shuffled: whatever
// the reader takes, it takes the same again from what is written for it.
TEST(OwnedFile, WhateverIsTakenIsWrittenAndReadBackTheSame)
{
    testing::Dice dice(39);
    // The line end is listed three times to make it come up more often and give several short
    // lines.
    const char* const words[] = { "頭", "胴", "腕", "腰", "脚", "1", "7", "255", "0", "8", "12", "兜", "#",
        " ", "  ", "\t", "\r", "\n", "\n", "\n", "名 前", "\xEF\xBB\xBF", "\x82", "Lv", "-1" };
    int taken = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string text = dice.chance(90) ? Magic : std::string();
        const int length = dice.between(0, 40);
        for (int i = 0; i < length; ++i)
            text += dice.pick(words);
        const auto read = readOwnedFile(text);
        if (const auto* pieces = std::get_if<std::vector<OwnedPiece>>(&read)) {
            ++taken;
            // The shuffled text itself may differ from what is written, so the pieces are compared
            // and not the text.
            const auto again = readOwnedFile(writeOwnedFile(*pieces));
            ASSERT_TRUE(std::holds_alternative<std::vector<OwnedPiece>>(again)) << text;
            EXPECT_EQ(std::get<std::vector<OwnedPiece>>(again), *pieces) << text;
            for (const OwnedPiece& piece : *pieces) {
                EXPECT_FALSE(piece.name.empty()) << text;
                EXPECT_TRUE(piece.level >= 1 && piece.level <= LevelCount) << text;
            }
        } else {
            EXPECT_FALSE(std::get<std::string>(read).empty());
        }
    }
    // Without this the round trip checks could pass by never running.
    EXPECT_GT(taken, 100); // the words do make files the reader takes
}

TEST(OwnedFile, NamesAreComparedWithoutTheSpacesAndControlCharactersAroundThem)
{
    EXPECT_EQ(trimmedPieceName(" \t鎧 改\r\x01 "), "鎧 改");
    EXPECT_EQ(trimmedPieceName("\r\n\t "), "");
    // Only the ends are trimmed; a control character inside the name stays.
    EXPECT_EQ(trimmedPieceName("a\rb"), "a\rb");
    // A name as the window marks it reads back the same, whatever the catalogue had around it.
    const OwnedPiece piece { BodyPart::Body, 3, 2, trimmedPieceName("鎧\r") };
    EXPECT_EQ(std::get<std::vector<OwnedPiece>>(readOwnedFile(writeOwnedFile({ piece }))),
        std::vector<OwnedPiece> { piece });
}

TEST(OwnedFile, MissingFileIsNothingOwnedAndABrokenOneNamesTheFile)
{
    const TempFolder folder;
    // A file that does not exist gives an empty list, not a message.
    const auto none = loadOwnedFile(folder.file(OwnedFileName));
    ASSERT_TRUE(std::holds_alternative<std::vector<OwnedPiece>>(none));
    EXPECT_TRUE(std::get<std::vector<OwnedPiece>>(none).empty());

    const std::string broken = folder.write("broken.txt", Magic + "頭 1 9 兜\n");
    const auto refused = loadOwnedFile(broken);
    ASSERT_TRUE(std::holds_alternative<std::string>(refused));
    EXPECT_NE(std::get<std::string>(refused).find(broken), std::string::npos);
    EXPECT_NE(std::get<std::string>(refused).find("2 行目: レベルは"), std::string::npos);

    // A folder does exist at this path, so it must give a message and not pass as a missing file.
    const auto folderItself = loadOwnedFile(folder.path().string());
    EXPECT_TRUE(std::holds_alternative<std::string>(folderItself));
}

TEST(OwnedFile, SavedFileLoadsAsItWasAndNothingIsLeftBeside)
{
    const TempFolder folder;
    const std::string path = folder.file(OwnedFileName);
    // Legs come before head here, so a save or load that sorted the pieces by part would fail.
    const std::vector<OwnedPiece> pieces
        = { { BodyPart::Legs, 9, 6, "グリーヴ ＥＸ" }, { BodyPart::Head, 2, 1, "帽子" } };
    ASSERT_TRUE(saveOwnedFile(path, pieces).ok);
    const auto loaded = loadOwnedFile(path);
    ASSERT_TRUE(std::holds_alternative<std::vector<OwnedPiece>>(loaded));
    EXPECT_EQ(std::get<std::vector<OwnedPiece>>(loaded), pieces);
    // The exact set of entries also catches a temporary file left by the save.
    EXPECT_EQ(testing::entriesOf(folder.path()), std::set<std::string> { OwnedFileName });
}

} // namespace
} // namespace varn

// The テキスト書出 button: the report's bytes, where it goes, and what happens when it cannot go there.

#include "storage/report.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/dialog_harness.h"
#include "support/small_disk.h"
#include "text/cp932.h"

namespace varn {
namespace {

using testing::CatalogueRow;
using testing::DialogHarness;
using testing::FakePlatform;
using testing::TempFolder;
using text::cp932;
namespace fs = std::filesystem;

const char* const PartLabels[] = { "頭", "胴", "腕", "腰", "脚" };

std::string spaces(size_t count)
{
    return std::string(count, ' ');
}

std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Three slot fields of empty slots: three ideographic spaces (6 bytes) and 2 spaces each.
std::string emptySlots()
{
    const std::string slot = cp932("　　　") + spaces(2);
    return slot + " " + slot + " " + slot;
}

// A level line whose four materials are the same text (padded by the caller) with count 0.
std::string sameMaterialsLine(int level, const std::string& paddedName, const std::string& price)
{
    std::string line = "Lv " + std::to_string(level) + "\t";
    for (int j = 0; j < 4; ++j)
        line += paddedName + "x0\t";
    return line + price + "[z]\r\n";
}

std::string emptySetReport()
{
    std::string expected;
    for (const char* part : PartLabels)
        expected += cp932(part) + ":" + spaces(22) + " Lv:1 " + emptySlots() + "\r\n";
    expected += "\r\n";
    expected += cp932("防御力:0／火耐性:0／水耐性:0／氷耐性:0／雷耐性:0／龍耐性:0") + "\r\n\r\n";
    expected += cp932("発動スキル:") + "\r\n\r\n\r\n";
    for (const char* part : PartLabels)
        expected += cp932(part) + ":\r\n" + sameMaterialsLine(1, spaces(20), "     0");
    return expected;
}

// Every line ends in CR LF, the last one included, and neither byte appears alone.
void expectCrLfLines(const std::string& text)
{
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            EXPECT_TRUE(i > 0 && text[i - 1] == '\r') << "lone LF at " << i;
        }
        if (text[i] == '\r') {
            EXPECT_TRUE(i + 1 < text.size() && text[i + 1] == '\n') << "lone CR at " << i;
        }
    }
}

std::string reportPath(const DialogHarness& h)
{
    return h.folder.file("Tessel.txt");
}

TEST(Report, EmptySetGivesBlankLinesWithPaddedFieldsAndOneLevelLinePerPart)
{
    DialogHarness h({ CatalogueRow::piece("頭", "unused").defence(0, 9) });
    h.click(ids::ReportButton);

    const std::string expected = emptySetReport();
    EXPECT_EQ(readBytes(reportPath(h)), expected);
    EXPECT_EQ(buildReport(h.dialog.build(), h.dialog.catalogue()), expected);
    expectCrLfLines(expected);
    EXPECT_TRUE(h.platform.errors.empty());
    EXPECT_EQ(h.platform.opened, std::vector<std::string> { reportPath(h) });
}

// Head 鉄兜 at level 7 with three decorations, body 鎧 counted twice because the waist 重ね腰 carries
// the body-repeat mark, and a weapon decoration, which counts for the skills but is not listed.
class FullSetReport : public ::testing::Test {
protected:
    static std::vector<CatalogueRow> rows()
    {
        CatalogueRow head = CatalogueRow::piece("頭", "鉄兜").slots(6, 3).resistance(4, 2).skill(31, 3);
        for (int k = 0; k < 7; ++k) {
            head.defence(k, 10 + k)
                .material(k, 0, "鉄鉱石", k + 1)
                .material(k, 1, "とても長い素材の名前です", 2) // 24 bytes: longer than its field
                .material(k, 3, "骨", 1)
                .price(k, 100 * (k + 1));
        }
        head.price(6, 1234567); // seven digits: wider than the field
        return {
            head,
            CatalogueRow::piece("胴", "鎧").defence(0, 20).resistance(0, -5).resistance(3, 1).skill(31, 4),
            CatalogueRow::piece("腰", "重ね腰").bodyRepeat().defence(0, 5).resistance(1, 3).skill(31, 9),
        };
    }

    DialogHarness h { rows() };

    void SetUp() override
    {
        h.choosePiece(BodyPart::Head, 1);
        h.chooseLevel(BodyPart::Head, 6);
        h.chooseSlot(BodyPart::Head, 0, 1); // 腕力珠
        h.chooseSlot(BodyPart::Head, 1, 4); // 守護珠
        h.chooseSlot(BodyPart::Head, 2, 10); // 耐麻痺珠
        h.choosePiece(BodyPart::Body, 1);
        h.choosePiece(BodyPart::Waist, 1);
        h.chooseWeaponSlot(1, 3); // 剛力珠
    }

    static std::string expected()
    {
        std::string text;
        text += cp932("頭:鉄兜") + spaces(18) + cp932(" Lv:7 腕力珠   守護珠   耐麻痺珠") + "\r\n";
        text += cp932("胴:鎧") + spaces(20) + " Lv:1 " + emptySlots() + "\r\n";
        text += cp932("腕:") + spaces(22) + " Lv:1 " + emptySlots() + "\r\n";
        text += cp932("腰:重ね腰") + spaces(16) + " Lv:1 " + emptySlots() + "\r\n";
        text += cp932("脚:") + spaces(22) + " Lv:1 " + emptySlots() + "\r\n\r\n";
        // Defence 16 + 20 + 5; fire only from the body; order defence, fire, water, ice, thunder, dragon.
        text += cp932("防御力:41／火耐性:-5／水耐性:3／氷耐性:2／雷耐性:0／龍耐性:1") + "\r\n\r\n";
        // 攻撃: head 3 + 腕力珠 1 + body 4 × 2 + weapon 5 = 17.
        text += cp932("発動スキル:") + "\r\n" + cp932("攻撃力UP【中】") + "\r\n\r\n\r\n";
        text += cp932("頭:鉄兜") + "\r\n";
        for (int level = 1; level <= 7; ++level) {
            text += "Lv " + std::to_string(level) + "\t";
            text += cp932("鉄鉱石") + spaces(14) + "x" + std::to_string(level) + "\t";
            text += cp932("とても長い素材の名前です") + "x2\t";
            text += "0" + spaces(19) + "x0\t"; // left empty in the catalogue file
            text += cp932("骨") + spaces(18) + "x1\t";
            text += (level < 7 ? spaces(3) + std::to_string(100 * level) : "1234567") + "[z]\r\n";
        }
        text += cp932("胴:鎧") + "\r\n" + sameMaterialsLine(1, "0" + spaces(19), "     0");
        text += cp932("腕:") + "\r\n" + sameMaterialsLine(1, spaces(20), "     0");
        text += cp932("腰:重ね腰") + "\r\n" + sameMaterialsLine(1, "0" + spaces(19), "     0");
        text += cp932("脚:") + "\r\n" + sameMaterialsLine(1, spaces(20), "     0");
        return text;
    }
};

TEST_F(FullSetReport, ListsLevelSevenDecorationsTotalsSkillsAndEveryLevelsMaterials)
{
    ASSERT_EQ(h.items(ids::ActiveSkillList), std::vector<std::string> { cp932("攻撃力UP【中】") });
    h.click(ids::ReportButton);
    const std::string written = readBytes(reportPath(h));
    EXPECT_EQ(written, expected());
    expectCrLfLines(written);
}

TEST_F(FullSetReport, ExportingAgainReplacesTheFileWhole)
{
    h.folder.write("Tessel.txt", std::string(20000, 'x'));
    h.click(ids::ReportButton);
    h.click(ids::ReportButton);
    EXPECT_EQ(readBytes(reportPath(h)), expected());
    EXPECT_EQ(h.platform.opened, (std::vector<std::string> { reportPath(h), reportPath(h) }));
}

// Set files chosen elsewhere do not move the report out of the folder the program started in.
TEST_F(FullSetReport, GoesToTheStartFolderWhereverSetFilesWere)
{
    const fs::path elsewhere = h.folder.path() / "sets";
    fs::create_directory(elsewhere);
    const std::string setPath = (elsewhere / "a.dat").string();
    h.platform.saveAnswers.push_back(setPath);
    h.click(ids::SaveButton);
    h.platform.openAnswers.push_back(setPath);
    h.click(ids::LoadButton);
    ASSERT_TRUE(h.platform.errors.empty());

    h.click(ids::ReportButton);
    EXPECT_EQ(readBytes(reportPath(h)), expected());
    EXPECT_FALSE(fs::exists(elsewhere / "Tessel.txt"));
}

TEST(Report, ThatCannotBeWrittenIsReportedAndNothingIsOpened)
{
    struct Case {
        const char* name;
        std::string folder; // relative to the test's folder
        bool reportIsAFolder;
    };
    const Case cases[] = {
        { "start folder gone", "gone", false },
        { "a folder named Tessel.txt", "start", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder temp;
        const std::string catalogue = temp.write(CatalogueFileName, testing::catalogueFile({}));
        const std::string folder = temp.file(c.folder);
        if (c.reportIsAFolder)
            fs::create_directories(fs::path(folder) / "Tessel.txt");
        HeadlessControls controls;
        FakePlatform platform;
        auto gameCatalogue = std::make_unique<GameCatalogue>();
        SimulatorDialog dialog(controls, platform, *gameCatalogue, folder);
        dialog.initialise(catalogue);

        dialog.notify(ids::ReportButton, Notification::Clicked);

        ASSERT_EQ(platform.errors.size(), 1u);
        EXPECT_NE(platform.errors[0].find(folder + "/Tessel.txt"), std::string::npos) << platform.errors[0];
        EXPECT_TRUE(platform.opened.empty());
    }
}

// The old report stays whole when the new one cannot be written whole: the disk is full, or the
// folder is on a read-only file system (which stops root too).
TEST(Report, ThatCannotBeFinishedLeavesTheOldReportWhole)
{
    for (const bool readOnly : { false, true }) {
        SCOPED_TRACE(readOnly ? "read-only" : "full disk");
        testing::SmallDisk disk(32 * 1024);
        if (!disk.mounted())
            GTEST_SKIP() << disk.why();
        const std::string catalogue = disk.write(CatalogueFileName, testing::catalogueFile({}));
        const std::string old(6000, 'o');
        const std::string path = disk.write("Tessel.txt", old);
        if (readOnly)
            ASSERT_TRUE(disk.makeReadOnly());
        else
            disk.fill();
        HeadlessControls controls;
        FakePlatform platform;
        auto gameCatalogue = std::make_unique<GameCatalogue>();
        SimulatorDialog dialog(controls, platform, *gameCatalogue, fs::path(path).parent_path().string());
        dialog.initialise(catalogue);

        dialog.notify(ids::ReportButton, Notification::Clicked);

        ASSERT_EQ(platform.errors.size(), 1u);
        EXPECT_NE(platform.errors[0].find(path), std::string::npos) << platform.errors[0];
        EXPECT_NE(
            platform.errors[0].find(readOnly ? "読み取り専用" : "ディスクの空き容量"), std::string::npos)
            << platform.errors[0];
        EXPECT_TRUE(platform.opened.empty());
        EXPECT_EQ(readBytes(path), old);
    }
}

// A link named Tessel.txt is replaced by the report; the file it pointed to is left alone.
TEST(Report, ALinkNamedLikeTheReportIsReplacedNotFollowed)
{
    DialogHarness h;
    TempFolder elsewhere;
    const std::string target = elsewhere.write("precious.txt", "keep me");
    const std::string path = h.folder.file("Tessel.txt");
    fs::create_symlink(target, path);
    h.click(ids::ReportButton);
    EXPECT_TRUE(h.platform.errors.empty());
    EXPECT_EQ(readBytes(target), "keep me");
    EXPECT_FALSE(fs::is_symlink(path));
    EXPECT_EQ(readBytes(path), buildReport(h.dialog.build(), h.dialog.catalogue()));
}

TEST(Report, ReadOnlyReportFileIsReportedAndKept)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "permission bits do not stop root from writing";
    DialogHarness h;
    const std::string path = h.folder.write("Tessel.txt", "old");
    ::chmod(path.c_str(), 0444);
    h.click(ids::ReportButton);
    ASSERT_EQ(h.platform.errors.size(), 1u);
    EXPECT_NE(h.platform.errors[0].find(path), std::string::npos);
    EXPECT_TRUE(h.platform.opened.empty());
    EXPECT_EQ(readBytes(path), "old");
}

// The installed launcher works in a folder the user does not know: without a viewer the user
// is told where the report is, by its full path, even when the window was given a relative one.
TEST(Report, WhenTheDesktopCannotOpenItTheUserIsToldItsFullPath)
{
    for (bool relative : { false, true }) {
        SCOPED_TRACE(relative ? "relative start folder" : "absolute start folder");
        TempFolder temp;
        const std::string catalogue = temp.write(CatalogueFileName, testing::catalogueFile({}));
        const std::string folder = relative ? fs::relative(temp.path()).string() : temp.path().string();
        ASSERT_EQ(fs::path(folder).is_absolute(), !relative);
        HeadlessControls controls;
        FakePlatform platform;
        platform.desktopOpens = false;
        auto gameCatalogue = std::make_unique<GameCatalogue>();
        SimulatorDialog dialog(controls, platform, *gameCatalogue, folder);
        dialog.initialise(catalogue);

        dialog.notify(ids::ReportButton, Notification::Clicked);

        const std::string path = temp.file("Tessel.txt");
        EXPECT_TRUE(fs::exists(path));
        EXPECT_TRUE(platform.errors.empty());
        EXPECT_EQ(platform.opened, std::vector<std::string> { path });
        ASSERT_EQ(platform.notes.size(), 1u);
        EXPECT_NE(platform.notes[0].find("\n" + path + "\n"), std::string::npos) << platform.notes[0];
    }
}

TEST(Report, AViewerThatOpensItNeedsNoMessage)
{
    DialogHarness h;
    h.click(ids::ReportButton);
    EXPECT_EQ(h.platform.opened.size(), 1u);
    EXPECT_TRUE(h.platform.notes.empty());
}

} // namespace
} // namespace varn

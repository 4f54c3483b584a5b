// 保存, 読込 and テキスト書出 through the window: the dialogs the user is asked with, what lands in
// the files, and what the user sees when a file is refused.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "text/cp932.h"
#include "window_fixture.h"

namespace varn {
namespace {

using testing::WindowUnderTest;

// Each test drives its own WindowUnderTest by clicking its buttons, then checks what the fixture
// recorded: asked dialogs, messages, opened documents and the window title. A path has to be
// queued in fileAnswers before the click, because the dialog is answered during that click; with
// nothing queued the dialog counts as cancelled. planSet and expectPlannedSet belong together, so
// a changed choice in one needs the same change in the other. readBytes and valueAt look at saved
// files independently of the program's own loader.
QString u(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// Binary mode keeps the bytes as stored, which the size checks rely on. A file that cannot be
// opened yields an empty string, so a missing file shows up as a wrong size.
std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Reads two bytes, low byte first: 02 00 gives 2 | 0 << 8 = 2. The unsigned casts keep bytes from
// 0x80 up from turning negative. Both offset and offset + 1 must lie inside the string, so callers
// check the size first.
int valueAt(const std::string& bytes, size_t offset)
{
    return static_cast<unsigned char>(bytes[offset]) | static_cast<unsigned char>(bytes[offset + 1]) << 8;
}

// Plans female + gunner, the iron helm at level 4 with an arm-strength jewel in its second slot.
void planSet(WindowUnderTest& w)
{
    w.click(ids::FemaleRadio);
    w.click(ids::GunnerRadio);
    w.pick(ids::PieceCombo[0], 1);
    // Entries count from 0, so index 3 is the one that reads "4".
    w.pickByKeys(ids::LevelCombo[0], 3);
    w.pick(ids::SlotCombo[0][1], 1);
    // A failed ASSERT leaves only this helper, and the calling test carries on.
    ASSERT_EQ(w.grid(0, 0), "16");
}

void expectPlannedSet(const WindowUnderTest& w)
{
    EXPECT_TRUE(w.control<QPushButton>(ids::FemaleRadio)->isChecked());
    EXPECT_TRUE(w.control<QPushButton>(ids::GunnerRadio)->isChecked());
    EXPECT_FALSE(w.control<QPushButton>(ids::AnyGenderRadio)->isChecked());
    // The blank first entry puts 鉄の兜 at index 1, the index planSet picks and the value the saved
    // file holds for the head piece.
    EXPECT_EQ(
        w.comboItems(ids::PieceCombo[0]), (QStringList { "", u("鉄の兜"), u("革の帽子"), u("姫の冠") }));
    EXPECT_EQ(w.combo(ids::PieceCombo[0])->currentText(), u("鉄の兜"));
    EXPECT_EQ(w.combo(ids::LevelCombo[0])->currentText(), "4");
    EXPECT_EQ(w.combo(ids::SlotCombo[0][1])->currentText(), u("腕力珠"));
    EXPECT_EQ(w.grid(0, 0), "16");
    EXPECT_EQ(w.trimmedRows(ids::SkillDetailList), (QStringList { "+7  S31", "-1  S32" }));
}

TEST(WindowSetFiles, SaveThenLoadBringsTheSetBack)
{
    WindowUnderTest w;
    planSet(w);
    const std::string path = w.folder.file("set.dat");
    w.fileAnswers.push_back(QString::fromStdString(path));
    w.click(ids::SaveButton);

    ASSERT_EQ(w.askedDialogs.size(), 1u);
    const testing::AskedDialog& save = w.askedDialogs[0];
    EXPECT_EQ(save.acceptMode, QFileDialog::AcceptSave);
    EXPECT_EQ(save.nameFilters, QStringList { "(*.dat)" });
    EXPECT_EQ(save.defaultSuffix, "dat");
    EXPECT_TRUE(save.confirmsOverwrite);
    EXPECT_EQ(w.window->windowTitle(), u("VARN スキルシミュレータ - ") + QString::fromStdString(path));

    const std::string bytes = readBytes(path);
    // Sixty bytes hold thirty two-byte values. Stopping here on a wrong size keeps the offsets
    // below within the string.
    ASSERT_EQ(bytes.size(), 60u);
    EXPECT_EQ(valueAt(bytes, 0), 2); // female
    EXPECT_EQ(valueAt(bytes, 2), 2); // gunner
    EXPECT_EQ(valueAt(bytes, 4), 1); // head piece row
    // The file stores the index of the choice, not the level shown.
    EXPECT_EQ(valueAt(bytes, 14), 3); // head level 4
    EXPECT_EQ(valueAt(bytes, 26), 1); // head slot 2

    // Changing the gender clears the head piece. Without this step the checks after loading would
    // pass even if loading restored nothing.
    w.click(ids::AnyGenderRadio); // the set is gone
    ASSERT_EQ(w.combo(ids::PieceCombo[0])->currentIndex(), -1);
    // Saving already put the path in the title, so it is overwritten to prove that loading sets it
    // again.
    w.window->setWindowTitle("other");

    w.fileAnswers.push_back(QString::fromStdString(path));
    w.click(ids::LoadButton);
    ASSERT_EQ(w.askedDialogs.size(), 2u);
    const testing::AskedDialog& load = w.askedDialogs[1];
    EXPECT_EQ(load.acceptMode, QFileDialog::AcceptOpen);
    EXPECT_EQ(load.fileMode, QFileDialog::AnyFile); // a typed name need not exist
    EXPECT_EQ(load.nameFilters, QStringList { "(*.dat)" });
    expectPlannedSet(w);
    EXPECT_EQ(w.window->windowTitle(), u("VARN スキルシミュレータ - ") + QString::fromStdString(path));
    EXPECT_TRUE(w.messages.empty());
}

TEST(WindowSetFiles, CancelledDialogsChangeNothing)
{
    WindowUnderTest w;
    planSet(w);
    w.click(ids::SaveButton);
    w.click(ids::LoadButton);
    EXPECT_EQ(w.askedDialogs.size(), 2u);
    expectPlannedSet(w);
    EXPECT_EQ(w.window->windowTitle(), u("VARN スキルシミュレータ"));
    // A default-constructed directory_iterator is the end, so the distance is the number of
    // entries in the folder.
    const auto entries = std::distance(std::filesystem::directory_iterator(w.folder.path()), {});
    EXPECT_EQ(entries, 1) << "only the catalogue";
}

// The name becomes the last part of the test's name, so it must be unique and made of letters,
// digits or underscores.
struct RefusedCase {
    const char* name;
    std::optional<std::string> bytes; // nothing: the file does not exist
};

class RefusedSetFile : public ::testing::TestWithParam<RefusedCase> { };

TEST_P(RefusedSetFile, ShowsAStopMessageNamingTheFileAndKeepsTheSet)
{
    WindowUnderTest w;
    planSet(w);
    const std::string path
        = GetParam().bytes ? w.folder.write("bad.dat", *GetParam().bytes) : w.folder.file("none.dat");
    w.fileAnswers.push_back(QString::fromStdString(path));
    w.click(ids::LoadButton);

    ASSERT_EQ(w.messages.size(), 1u);
    EXPECT_EQ(w.messages[0].icon, QMessageBox::Critical);
    EXPECT_EQ(w.messages[0].title, "app_tests");
    EXPECT_TRUE(w.messages[0].text.contains(QString::fromStdString(path)))
        << w.messages[0].text.toStdString();
    // Refusal must come before anything is applied. The file with head piece 40 has gender 0, for
    // instance, so a loader that applied values as it read them would already have lost the female
    // choice.
    expectPlannedSet(w);
    EXPECT_EQ(w.window->windowTitle(), u("VARN スキルシミュレータ"));
}

// Changes the low byte of one value and leaves the rest zero. An all-zero file loads without a
// message in the folder test below, so the changed value alone causes the refusal.
std::string setBytes(int offset, int value)
{
    std::string bytes(60, '\0');
    bytes[static_cast<size_t>(offset)] = static_cast<char>(value);
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(Load, RefusedSetFile,
    ::testing::Values(RefusedCase { "Missing", std::nullopt },
        RefusedCase { "GenderOutOfRange", setBytes(0, 7) },
        RefusedCase { "HeadPieceBeyondCatalogue", setBytes(4, 40) },
        RefusedCase { "LevelOutOfRange", setBytes(14, 9) }),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

// Saving and loading share one remembered folder, which moves only when a dialog is answered. The
// third dialog therefore still starts in "sets", although its answer lies in "other", and the
// fourth and fifth start in "other".
TEST(WindowSetFiles, DialogsStartInTheFolderOfTheSetUsedLast)
{
    WindowUnderTest w;
    const std::filesystem::path sets = w.folder.path() / "sets";
    const std::filesystem::path other = w.folder.path() / "other";
    std::filesystem::create_directories(sets);
    std::filesystem::create_directories(other);
    const QString setsFolder = QString::fromStdString(sets.string());
    const QString otherFolder = QString::fromStdString(other.string());

    w.fileAnswers.push_back(QString::fromStdString((sets / "a.dat").string()));
    w.click(ids::SaveButton);
    w.click(ids::LoadButton); // cancelled
    ASSERT_EQ(w.askedDialogs.size(), 2u);
    EXPECT_EQ(w.askedDialogs[1].directory, setsFolder);

    const std::string loaded = w.folder.write("other/b.dat", std::string(60, '\0'));
    w.fileAnswers.push_back(QString::fromStdString(loaded));
    w.click(ids::LoadButton);
    w.click(ids::SaveButton); // cancelled: the folder stays
    w.click(ids::SaveButton);
    ASSERT_EQ(w.askedDialogs.size(), 5u);
    EXPECT_EQ(w.askedDialogs[2].directory, setsFolder);
    EXPECT_EQ(w.askedDialogs[3].directory, otherFolder);
    EXPECT_EQ(w.askedDialogs[4].directory, otherFolder);
    EXPECT_TRUE(w.messages.empty());
}

// The folder is never created, so the write fails; the title must then not name the file.
TEST(WindowSetFiles, SaveIntoAMissingFolderShowsTheMessage)
{
    WindowUnderTest w;
    const std::string path = w.folder.file("no-such-folder/set.dat");
    w.fileAnswers.push_back(QString::fromStdString(path));
    w.click(ids::SaveButton);
    ASSERT_EQ(w.messages.size(), 1u);
    EXPECT_EQ(w.messages[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(w.messages[0].text.contains(QString::fromStdString(path)));
    EXPECT_EQ(w.window->windowTitle(), u("VARN スキルシミュレータ"));
}

// The real file dialog (Qt's own, not the desktop's): a name typed without extension gets ".dat",
// and replacing an existing file asks first.
TEST(WindowSetFiles, RealSaveDialogAddsTheExtensionAndConfirmsReplacing)
{
    WindowUnderTest w;
    int confirmations = 0;
    // Replaces the fixture's queued answers with a dialog that really runs, for both clicks below.
    w.window->platform().setFileDialogRunner([&](QFileDialog& dialog) -> std::optional<QString> {
        // The line edit looked up below is a child widget of Qt's own dialog; a native dialog
        // would not offer it.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setDirectory(QString::fromStdString(w.folder.path().string()));
        // exec() blocks until the dialog closes, so the typing is scheduled beforehand and runs
        // inside the dialog's event loop.
        QTimer::singleShot(50, &dialog, [&dialog] {
            auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
            name->setText("myset");
            QTest::keyClick(name, Qt::Key_Return);
        });
        auto confirm = [&confirmations](QMessageBox& box) {
            ++confirmations;
            box.button(QMessageBox::Yes)->click();
        };
        // Has to exist before exec(), because the replace question opens while exec() is still
        // running and would otherwise wait for an answer.
        testing::ModalWatcher<QMessageBox, decltype(confirm)> watcher(confirm);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        // value(0) gives an empty string for an empty list, where indexing would be invalid.
        return dialog.selectedFiles().value(0);
    });

    w.click(ids::SaveButton);
    EXPECT_TRUE(std::filesystem::exists(w.folder.file("myset.dat")));
    EXPECT_EQ(confirmations, 0);
    // The same name is typed again, but now myset.dat exists, so the count goes from 0 to 1.
    w.click(ids::SaveButton);
    EXPECT_EQ(confirmations, 1);
    EXPECT_EQ(readBytes(w.folder.file("myset.dat")).size(), 60u);
}

TEST(WindowReport, WritesTheReportAndAsksTheDesktopToOpenIt)
{
    WindowUnderTest w;
    w.pick(ids::PieceCombo[0], 1);
    w.click(ids::ReportButton);
    const std::string path = w.folder.file("Tessel.txt");
    ASSERT_TRUE(std::filesystem::exists(path));
    // rfind with position 0 can match only at the start, so this tests a prefix. The expected text
    // is converted to CP932 because the comparison is byte by byte.
    EXPECT_EQ(readBytes(path).rfind(text::cp932("頭:鉄の兜"), 0), 0u);
    ASSERT_EQ(w.openedDocuments.size(), 1u);
    EXPECT_EQ(w.openedDocuments[0],
        QUrl::fromLocalFile(QString::fromStdString(std::filesystem::absolute(path).string())));
    EXPECT_TRUE(w.openedDocuments[0].isLocalFile());
}

TEST(WindowReport, WithoutAViewerTheUserIsToldWhereTheReportIs)
{
    WindowUnderTest w;
    // The request to open is still recorded but reports failure. The report itself was written,
    // hence an Information message and not a Critical one.
    w.desktopOpens = false;
    w.click(ids::ReportButton);
    ASSERT_EQ(w.openedDocuments.size(), 1u);
    ASSERT_EQ(w.messages.size(), 1u);
    EXPECT_EQ(w.messages[0].icon, QMessageBox::Information);
    EXPECT_EQ(w.messages[0].title, "app_tests");
    const QString path
        = QString::fromStdString(std::filesystem::absolute(w.folder.file("Tessel.txt")).string());
    EXPECT_TRUE(w.messages[0].text.contains(path)) << w.messages[0].text.toStdString();
}

TEST(WindowReport, AReportThatCannotBeWrittenIsReportedAndNotOpened)
{
    WindowUnderTest w;
    // A directory of the same name makes opening the report for writing fail.
    std::filesystem::create_directory(w.folder.file("Tessel.txt")); // a folder stands in the way
    w.click(ids::ReportButton);
    ASSERT_EQ(w.messages.size(), 1u);
    EXPECT_EQ(w.messages[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(w.messages[0].text.contains("Tessel.txt"));
    EXPECT_TRUE(w.openedDocuments.empty());
}

} // namespace
} // namespace varn

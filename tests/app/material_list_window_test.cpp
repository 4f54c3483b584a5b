// 素材リスト and コピー through the real window: the list window's table and total, its copy and
// save buttons, and the share text from the context menu.

#include <gtest/gtest.h>

#include <filesystem>

#include <QCheckBox>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QTableWidget>

#include "app/material_list_window.h"
#include "support/file_helpers.h"
#include "text/cp932.h"
#include "text/format.h"
#include "window_fixture.h"

namespace varn {
namespace {

using app::MaterialListWindow;
using testing::readBytes;
using testing::WindowUnderTest;

QString u(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// The iron helm at level 4 (levels 1 and 4 need materials and cost 100 and 400) with an
// arm-strength jewel (three materials, 400) in its second slot.
void planSet(WindowUnderTest& w)
{
    // The piece comes first, because a reset leaves the slot combos disabled until a piece with
    // slots is chosen.
    w.pick(ids::PieceCombo[0], 1);
    // Rows count from zero, so row 3 is level 4.
    w.pickByKeys(ids::LevelCombo[0], 3);
    w.pick(ids::SlotCombo[0][1], 1);
}

// Tab-separated material, count and user, with the total last: 100 + 400 for the two helm levels
// and 400 for the jewel make 900. Lines end in a plain line feed, as on the clipboard; the save
// test converts them.
const char* const PlannedListText = "上鉄鉱石\t3\t鉄の兜\n"
                                    "鉄鉱石\t2\t鉄の兜\n"
                                    "とがった爪\t1\t腕力珠\n"
                                    "怪力の種\t1\t腕力珠\n"
                                    "竜の爪\t1\t腕力珠\n"
                                    "合計\t900\n";

// Presses the button as a user would and returns the platform's current list window, which may be
// one that was already open. Tests check it for null before use.
MaterialListWindow* openList(WindowUnderTest& w)
{
    w.click(ids::MaterialListButton);
    return w.window->platform().materialListWindow();
}

// A cell without an item becomes an empty string, so a missing cell shows up as a failed
// comparison instead of a null access.
QStringList tableRow(const QTableWidget& table, int row)
{
    QStringList cells;
    for (int column = 0; column < table.columnCount(); ++column)
        cells << (table.item(row, column) ? table.item(row, column)->text() : QString());
    return cells;
}

QStringList headings(const QTableWidget& table)
{
    QStringList texts;
    for (int column = 0; column < table.columnCount(); ++column)
        texts << table.horizontalHeaderItem(column)->text();
    return texts;
}

// The clipboard outlives a single test, so text left by an earlier copy could otherwise make a
// later check pass.
void clearClipboard()
{
    QGuiApplication::clipboard()->setText(QString());
}

// Covers the first opening and a second press of the button after the set has changed.
TEST(MaterialListWindow, ShowsTheSetsMaterialsAsATableWithTheTotalBesideTheMainWindow)
{
    WindowUnderTest w;
    planSet(w);
    MaterialListWindow* list = openList(w);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isVisible());
    EXPECT_FALSE(list->isModal());
    EXPECT_EQ(list->windowTitle(), u("素材リスト"));

    // The reference is used again after the second press, which works because the window and its
    // table are reused.
    const QTableWidget& table = list->table();
    EXPECT_EQ(headings(table), (QStringList { u("素材"), u("個数"), u("使う装備") }));
    ASSERT_EQ(table.rowCount(), 5);
    EXPECT_EQ(tableRow(table, 0), (QStringList { u("上鉄鉱石"), "3", u("鉄の兜") }));
    EXPECT_EQ(tableRow(table, 1), (QStringList { u("鉄鉱石"), "2", u("鉄の兜") }));
    EXPECT_EQ(tableRow(table, 2), (QStringList { u("とがった爪"), "1", u("腕力珠") }));
    EXPECT_EQ(tableRow(table, 4), (QStringList { u("竜の爪"), "1", u("腕力珠") }));
    EXPECT_EQ(list->totalLabel().text(), u("合計 900ｚ"));

    // The main window goes on taking choices; the button shows the new set in the same window.
    w.pick(ids::SlotCombo[0][1], 0);
    w.pickByKeys(ids::LevelCombo[0], 0);
    // Without the jewel and back at level 1, just the two ore of that level remain, and the total
    // falls by 400 + 400 from 900 to 100.
    EXPECT_EQ(openList(w), list);
    // Counts the windows as well, since a second one could exist beside the one that the platform
    // returns.
    EXPECT_EQ(w.window->findChildren<MaterialListWindow*>().size(), 1);
    ASSERT_EQ(table.rowCount(), 1);
    EXPECT_EQ(tableRow(table, 0), (QStringList { u("鉄鉱石"), "2", u("鉄の兜") }));
    EXPECT_EQ(list->totalLabel().text(), u("合計 100ｚ"));
}

TEST(MaterialListWindow, CopyPutsTheListAsTextOnTheClipboard)
{
    WindowUnderTest w;
    planSet(w);
    MaterialListWindow* list = openList(w);
    ASSERT_NE(list, nullptr);
    clearClipboard();
    QTest::mouseClick(&list->copyButton(), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u(PlannedListText));
}

// Saves three times from one window: with the box unticked, ticked, and with the file dialog
// cancelled.
TEST(MaterialListWindow, SaveWritesCodePage932WithCrLfOrUtf8WhenTicked)
{
    WindowUnderTest w;
    planSet(w);
    MaterialListWindow* list = openList(w);
    ASSERT_NE(list, nullptr);
    const std::string crLf = text::withCrLf(PlannedListText);

    const std::string cp932Path = w.folder.file("list.txt");
    // Queues the path that the next file dialog answers with. The third save finds nothing queued,
    // which counts as cancelling.
    w.fileAnswers.push_back(QString::fromStdString(cp932Path));
    QTest::mouseClick(&list->saveButton(), Qt::LeftButton);
    ASSERT_EQ(w.askedDialogs.size(), 1u);
    const testing::AskedDialog& asked = w.askedDialogs[0];
    EXPECT_EQ(asked.acceptMode, QFileDialog::AcceptSave);
    EXPECT_EQ(asked.nameFilters, QStringList { "(*.txt)" });
    EXPECT_EQ(asked.defaultSuffix, "txt");
    EXPECT_TRUE(asked.confirmsOverwrite);
    // Compared as raw bytes, so both the encoding and the line ends have to match.
    EXPECT_EQ(readBytes(cp932Path), text::cp932(crLf));

    list->utf8Box().setChecked(true);
    const std::string utf8Path = w.folder.file("list-utf8.txt");
    w.fileAnswers.push_back(QString::fromStdString(utf8Path));
    QTest::mouseClick(&list->saveButton(), Qt::LeftButton);
    // The UTF-8 file has to equal the converted text exactly, with nothing such as a byte order
    // mark added in front.
    EXPECT_EQ(readBytes(utf8Path), crLf);

    // Cancelled: nothing more is written.
    QTest::mouseClick(&list->saveButton(), Qt::LeftButton);
    EXPECT_EQ(w.askedDialogs.size(), 3u);
    // Lists the whole folder, so a stray file from the cancelled save would be noticed beside the
    // catalogue and the two saved lists.
    EXPECT_EQ(testing::entriesOf(w.folder.path()),
        (std::set<std::string> { CatalogueFileName, "list.txt", "list-utf8.txt" }));
    // Cancelling is no failure and must not raise a message.
    EXPECT_TRUE(w.messages.empty());
}

TEST(MaterialListWindow, ASaveThatFailsShowsAStopMessageNamingTheFile)
{
    WindowUnderTest w;
    MaterialListWindow* list = openList(w);
    ASSERT_NE(list, nullptr);
    // The folder "missing" is never created, so the file cannot be opened for writing. No set is
    // planned, as the failure does not depend on the list's content.
    const std::string path = w.folder.file("missing/list.txt");
    w.fileAnswers.push_back(QString::fromStdString(path));
    QTest::mouseClick(&list->saveButton(), Qt::LeftButton);
    ASSERT_EQ(w.messages.size(), 1u);
    EXPECT_EQ(w.messages[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(w.messages[0].text.contains(QString::fromStdString(path)))
        << w.messages[0].text.toStdString();
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(ContextMenuCopy, PutsTheSetAsShareTextOnTheClipboardWithTheAboutItemStillLast)
{
    WindowUnderTest w;
    planSet(w);
    const QPoint freeArea = w.window->units().rect(390, 4, 1, 1).topLeft();
    QTest::mouseClick(w.window.get(), Qt::RightButton, {}, freeArea);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> actions = menu->actions();
    QAction* copy = nullptr;
    // Looked up by its text, so the test fixes no position for the copy item; the about item is
    // the one that has to be last.
    for (QAction* action : actions)
        if (action->text() == u("コピー"))
            copy = action;
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(actions.back()->text(), u("バージョン情報 Tessel(&A)..."));

    clearClipboard();
    // The action is triggered directly after the popup is closed, so no open menu holds the input
    // while the text is made.
    menu->close();
    copy->trigger();
    // The parts appear in a fixed order, and an empty one is still listed as なし. The level is
    // written one-based, so row 3 gives Lv4, and a single jewel is not enough to activate a skill
    // here.
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
        u("頭：鉄の兜 Lv4（腕力珠）\n"
          "胴：なし\n"
          "腕：なし\n"
          "腰：なし\n"
          "脚：なし\n"
          "発動スキル：なし\n"
          "防御力 16／火 2／水 0／雷 0／龍 0／氷 -1\n"));
}

} // namespace
} // namespace varn

// 所持防具 and 比較 through the real windows (offscreen): marking pieces from the main window's
// menu and in the owned-pieces window, the material list of what is still to make, the finder's
// condition of owned pieces only, and sets pinned side by side and taken back.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>
#include <QTableView>
#include <QTableWidget>

#include "app/compare_window.h"
#include "app/found_set_model.h"
#include "app/material_list_window.h"
#include "app/owned_pieces_window.h"
#include "app/set_finder_window.h"
#include "support/file_helpers.h"
#include "window_fixture.h"

namespace varn {
namespace {

using testing::readBytes;
using testing::WindowUnderTest;

constexpr int Patience = 20000;
const std::string Magic = "VARN 所持防具 1\n";

QString u(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// The main window's menu item that marks the piece of `part` as owned.
void markFromMenu(WindowUnderTest& w, int part)
{
    auto* mark = w.window->windowMenu().findChild<QMenu*>(QStringLiteral("markOwnedMenu"));
    ASSERT_NE(mark, nullptr);
    Q_EMIT mark->aboutToShow();
    ASSERT_EQ(mark->actions().size(), PartCount);
    QAction* action = mark->actions()[part];
    ASSERT_TRUE(action->isEnabled());
    action->trigger();
}

TEST(OwnedWindow, MarksFromTheMenuAndTheWindowSaveBesideTheCatalogueAndMissingEntriesShow)
{
    WindowUnderTest w;
    const std::string path = w.folder.file(OwnedFileName);
    w.pick(ids::PieceCombo[0], 1);
    w.pickByKeys(ids::LevelCombo[0], 3);
    markFromMenu(w, 0);
    EXPECT_EQ(readBytes(path), Magic + "頭 1 4 鉄の兜\n");
    auto* mark = w.window->windowMenu().findChild<QMenu*>(QStringLiteral("markOwnedMenu"));
    Q_EMIT mark->aboutToShow();
    EXPECT_EQ(mark->actions()[0]->text(), u("頭: 鉄の兜 Lv4（所持 Lv4）"));
    EXPECT_FALSE(mark->actions()[1]->isEnabled()); // no body piece chosen

    app::OwnedPiecesWindow& owned = w.window->ownedPiecesWindow();
    owned.open();
    QTableWidget* table = owned.table();
    ASSERT_EQ(table->rowCount(), 4); // the four helms
    EXPECT_EQ(table->item(0, 0)->checkState(), Qt::Checked);
    EXPECT_EQ(table->item(0, 1)->text(), u("4"));
    EXPECT_EQ(table->item(1, 0)->text(), u("革の帽子"));
    EXPECT_EQ(table->item(1, 0)->checkState(), Qt::Unchecked);

    // A tick as the player gives it, then a level.
    table->item(1, 0)->setCheckState(Qt::Checked);
    EXPECT_EQ(readBytes(path), Magic + "頭 1 4 鉄の兜\n頭 2 7 革の帽子\n");
    // The level as the player edits it: a spin box of 1..7 in the cell, then Enter.
    owned.table()->editItem(owned.table()->item(1, 1));
    auto* spin = owned.table()->viewport()->findChild<QSpinBox*>();
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->maximum(), LevelCount);
    spin->setValue(2);
    QTest::keyClick(spin->findChild<QLineEdit*>(), Qt::Key_Return);
    // The view commits the edit once the event loop runs.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return readBytes(path).find("頭 2 2 ") != std::string::npos; }, Patience));
    EXPECT_EQ(readBytes(path), Magic + "頭 1 4 鉄の兜\n頭 2 2 革の帽子\n");
    owned.table()->item(0, 0)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(readBytes(path), Magic + "頭 2 2 革の帽子\n");

    // An entry the catalogue no longer has stays, shown as missing, until it is let go.
    w.folder.write(OwnedFileName, Magic + "脚 5 5 昔の脚\n");
    w.window->start(QString::fromStdString(w.folder.file(CatalogueFileName)));
    owned.showPart(BodyPart::Legs);
    ASSERT_EQ(owned.table()->rowCount(), 2);
    EXPECT_EQ(owned.table()->item(1, 0)->text(), u("昔の脚（カタログにありません）"));
    EXPECT_EQ(owned.table()->item(1, 0)->checkState(), Qt::Checked);
    owned.table()->item(0, 0)->setCheckState(Qt::Checked);
    EXPECT_EQ(readBytes(path), Magic + "脚 5 5 昔の脚\n脚 1 7 鉄の脚\n");
    owned.table()->item(1, 0)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(readBytes(path), Magic + "脚 1 7 鉄の脚\n");
}

TEST(OwnedWindow, ABrokenFileIsNamedAtStartAndKept)
{
    WindowUnderTest w;
    const std::string broken = Magic + "頭 1 0 鉄の兜\n";
    w.folder.write(OwnedFileName, broken);
    w.messages.clear();
    w.window->start(QString::fromStdString(w.folder.file(CatalogueFileName)));
    ASSERT_EQ(w.messages.size(), 1u);
    EXPECT_TRUE(w.messages[0].text.contains(u("2 行目: レベルは 1～7"))) << w.messages[0].text.toStdString();
    app::OwnedPiecesWindow& owned = w.window->ownedPiecesWindow();
    owned.open();
    owned.table()->item(0, 0)->setCheckState(Qt::Checked);
    EXPECT_FALSE(owned.status()->text().isEmpty());
    EXPECT_EQ(readBytes(w.folder.file(OwnedFileName)), broken);
    EXPECT_EQ(owned.table()->item(0, 0)->checkState(), Qt::Unchecked);
}

TEST(OwnedWindow, MaterialListLeavesOutTheLevelsMadeWhenTicked)
{
    WindowUnderTest w;
    w.pick(ids::PieceCombo[0], 1);
    w.pickByKeys(ids::LevelCombo[0], 0);
    markFromMenu(w, 0); // made to level 1: 鉄鉱石 ×2 and 100
    w.pickByKeys(ids::LevelCombo[0], 3);
    w.click(ids::MaterialListButton);
    app::MaterialListWindow* list = w.window->platform().materialListWindow();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->totalLabel().text(), u("合計 500ｚ"));
    EXPECT_EQ(list->table().rowCount(), 2);
    list->leaveOutMadeBox().click();
    EXPECT_EQ(list->totalLabel().text(), u("合計 400ｚ"));
    ASSERT_EQ(list->table().rowCount(), 1);
    EXPECT_EQ(list->table().item(0, 0)->text(), u("上鉄鉱石"));
    list->leaveOutMadeBox().click();
    EXPECT_EQ(list->totalLabel().text(), u("合計 500ｚ"));
}

TEST(CompareWindow, ShowsPinnedSetsSideBySideWithTheDifferencesInBoldAndTakesOneBack)
{
    WindowUnderTest w;
    w.pick(ids::PieceCombo[0], 1);
    w.pick(ids::PieceCombo[1], 1);
    w.window->pinCurrentSet();
    w.pick(ids::PieceCombo[0], 2);
    w.window->pinCurrentSet();
    app::CompareWindow& compare = w.window->compareWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&compare));
    QTableWidget* table = compare.table();
    ASSERT_EQ(table->columnCount(), 2);
    EXPECT_EQ(table->horizontalHeaderItem(0)->text(), u("1 メインウィンドウ"));
    const auto rowOf = [&](const char* label) {
        for (int r = 0; r < table->rowCount(); ++r)
            if (table->verticalHeaderItem(r)->text() == u(label))
                return r;
        ADD_FAILURE() << label;
        return 0;
    };
    const int head = rowOf("頭");
    EXPECT_EQ(table->item(head, 0)->text(), u("鉄の兜 Lv1"));
    EXPECT_EQ(table->item(head, 1)->text(), u("革の帽子 Lv1"));
    EXPECT_TRUE(table->item(head, 0)->font().bold());
    const int body = rowOf("胴");
    EXPECT_EQ(table->item(body, 1)->text(), u("鉄の鎧 Lv1"));
    EXPECT_FALSE(table->item(body, 0)->font().bold());
    EXPECT_TRUE(table->item(rowOf("防御力"), 0)->font().bold());

    // The same set again is refused; a fifth is too many.
    w.window->pinCurrentSet();
    EXPECT_EQ(table->columnCount(), 2);
    EXPECT_FALSE(compare.status()->text().isEmpty());
    for (int row : { 3, 4 }) {
        w.pick(ids::PieceCombo[0], row);
        w.window->pinCurrentSet();
    }
    w.pick(ids::PieceCombo[0], 0);
    w.window->pinCurrentSet();
    EXPECT_EQ(table->columnCount(), 4);

    // Column 1 back into the main window, as a set file would load.
    table->setCurrentCell(head, 0);
    QTest::mouseClick(compare.findChild<QPushButton*>(QStringLiteral("compareTake")), Qt::LeftButton);
    EXPECT_EQ(w.logic().build().part(BodyPart::Head).pieceIndex, 1);
    EXPECT_EQ(w.combo(ids::PieceCombo[0])->currentIndex(), 1);
    table->setCurrentCell(head, 1);
    QTest::mouseClick(compare.findChild<QPushButton*>(QStringLiteral("compareUnpin")), Qt::LeftButton);
    EXPECT_EQ(compare.pins().sets().size(), 3u);
    EXPECT_EQ(table->columnCount(), 3);
    EXPECT_EQ(compare.table()->item(head, 1)->text(), u("姫の冠 Lv1"));
}

// The finder on the small sample: pins from a result's menu survive a new search, and 所持している
// 防具だけ keeps to the owned pieces, searching again when they change.
TEST(CompareWindow, FinderPinsSurviveANewSearchAndOwnedOnlyKeepsToOwnedPieces)
{
    WindowUnderTest w;
    w.click(ids::SetFinderButton);
    app::SetFinderWindow* finder = w.window->setFinder();
    ASSERT_NE(finder, nullptr);
    const auto waitForAnswer = [&] {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !finder->busy() && !finder->searchPending(); }, Patience));
    };
    ASSERT_TRUE(finder->addTarget({ 31, 1 }));
    finder->startSearch();
    waitForAnswer();
    const std::uint64_t all = finder->results().total();
    ASSERT_GT(all, 2u);
    finder->pinResult(0);
    finder->pinResult(1);
    app::CompareWindow& compare = w.window->compareWindow();
    ASSERT_EQ(compare.pins().sets().size(), 2u);
    EXPECT_EQ(compare.comparison().headings[0], "1 検索 1 位");

    // Only the iron helm owned: the head holds it or nothing, every other part nothing.
    w.pick(ids::PieceCombo[0], 1);
    markFromMenu(w, 0);
    auto* ownedOnly = finder->findChild<QCheckBox*>(QStringLiteral("ownedOnly"));
    ASSERT_NE(ownedOnly, nullptr);
    ownedOnly->click();
    waitForAnswer();
    ASSERT_EQ(finder->results().total(), 2u);
    for (int row = 0; row < 2; ++row) {
        const finder::FoundSet* set = finder->results().foundSetAt(finder->results().rankOf(row));
        ASSERT_NE(set, nullptr);
        EXPECT_LE(set->rows[0], 1);
        EXPECT_EQ(set->rows[1] + set->rows[2] + set->rows[3] + set->rows[4], 0);
    }
    EXPECT_EQ(compare.pins().sets().size(), 2u); // the pins outlive the search they came from

    // A body piece owned as well: the search runs again by itself.
    w.pick(ids::PieceCombo[1], 1);
    markFromMenu(w, 1);
    waitForAnswer();
    EXPECT_EQ(finder->results().total(), 4u);
    ownedOnly->click();
    waitForAnswer();
    EXPECT_EQ(finder->results().total(), all);
}

} // namespace
} // namespace varn

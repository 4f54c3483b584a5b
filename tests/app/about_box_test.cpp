// The window menu's about item and the about box it opens.

#include <gtest/gtest.h>

#include <QLabel>
#include <QMenu>

#include "app/about_dialog.h"
#include "app/dialog_units.h"
#include "window_fixture.h"

namespace varn {
namespace {

using app::AboutDialog;
using testing::WindowUnderTest;

QString u(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// Copies of what the box showed, so that the tests can check them after the box has closed.
struct SeenAbout {
    QString caption;
    QString text;
    bool okIsDefault = false;
    bool hasPicture = false;
    QSize size;
    QSize expectedSize;
};

// The returned callable holds a reference to `seen`, so the vector must outlive the watcher that
// uses it. Recording comes before the key press, because that press closes the box.
auto recordAndClose(std::vector<SeenAbout>& seen)
{
    return [&seen](AboutDialog& box) {
        SeenAbout about;
        about.caption = box.windowTitle();
        // A label that is not found leaves the field at its default, so the test fails on a
        // comparison instead of on a null pointer.
        if (auto* text = box.findChild<QLabel*>("aboutText"))
            about.text = text->text();
        if (auto* picture = box.findChild<QLabel*>("aboutIcon"))
            about.hasPicture = !picture->pixmap().isNull();
        auto* ok = box.findChild<QPushButton*>("aboutOk");
        about.okIsDefault = ok && ok->isDefault() && ok->text() == "OK";
        about.size = box.size();
        const app::DialogUnits units = app::DialogUnits::of(box.font());
        // Worked out from the box's own font, so the expected size holds with whichever font the
        // test runs.
        about.expectedSize = QSize(units.x(235), units.y(55));
        seen.push_back(about);
        QTest::keyClick(&box, Qt::Key_Return); // the default button closes it
    };
}

TEST(AboutItem, RightClickOnTheWindowOffersTheAboutItemLastAfterASeparator)
{
    WindowUnderTest w;
    // Given in the window's units, so the point moves with the layout when the font changes.
    const QPoint freeArea = w.window->units().rect(390, 4, 1, 1).topLeft();
    QTest::mouseClick(w.window.get(), Qt::RightButton, {}, freeArea);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> actions = menu->actions();
    // Stops the test before the index size - 2 could go below zero.
    ASSERT_GE(actions.size(), 2);
    EXPECT_TRUE(actions[actions.size() - 2]->isSeparator());
    EXPECT_EQ(actions.back()->text(), u("バージョン情報 Tessel(&A)..."));

    std::vector<SeenAbout> seen;
    auto inspect = recordAndClose(seen);
    // Must exist before the key press, since the box opens, is recorded and closes while that
    // press is handled.
    testing::ModalWatcher<AboutDialog, decltype(inspect)> watcher(inspect);
    QTest::keyClick(menu, Qt::Key_A); // the item's mnemonic
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].caption, u("バージョン情報"));
    EXPECT_EQ(seen[0].text, u("VARN スキルシミュレータ Version 1.10"));
    EXPECT_TRUE(seen[0].okIsDefault);
    EXPECT_TRUE(seen[0].hasPicture);
    EXPECT_EQ(seen[0].size, seen[0].expectedSize);
    EXPECT_TRUE(w.window->isVisible());
}

TEST(AboutItem, TheMenuKeyOpensTheSameMenu)
{
    WindowUnderTest w;
    // Qt sends the menu key's event to the widget with the focus, so the test does the same
    // instead of addressing the window.
    QContextMenuEvent event(
        QContextMenuEvent::Keyboard, QPoint(10, 10), w.window->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(w.window->focusWidget(), &event);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    // Comparing the pointers shows that this is the window's own menu, so its items need no second
    // check.
    EXPECT_EQ(menu, &w.window->windowMenu());
    menu->close();
}

TEST(AboutItem, EachChoiceOpensAFreshBoxAndLeavesTheSetAsItWas)
{
    WindowUnderTest w;
    // Gives the window a set that could be lost; the checks at the end look for this piece and its
    // first grid value.
    w.pick(ids::PieceCombo[0], 1);
    QAction* about = w.window->windowMenu().actions().back();
    // The second round shows that closing the box does not use up the menu item. Each round has
    // its own vector, so exactly one box is expected per choice.
    for (int round = 0; round < 2; ++round) {
        std::vector<SeenAbout> seen;
        auto inspect = recordAndClose(seen);
        testing::ModalWatcher<AboutDialog, decltype(inspect)> watcher(inspect);
        about->trigger();
        EXPECT_EQ(seen.size(), 1u) << round;
        // The box is gone once closed: the next choice has to make a new one.
        EXPECT_TRUE(w.window->findChildren<AboutDialog*>().isEmpty());
        // findChildren sees just the window's descendants; a box left without a parent would turn
        // up here.
        for (QWidget* top : QApplication::topLevelWidgets())
            EXPECT_EQ(qobject_cast<AboutDialog*>(top), nullptr);
    }
    EXPECT_EQ(w.combo(ids::PieceCombo[0])->currentText(), u("鉄の兜"));
    EXPECT_EQ(w.grid(0, 0), "10");
}

struct CommandCase {
    int command;
    bool opensAbout;
};

class SystemCommand : public ::testing::TestWithParam<CommandCase> { };

TEST_P(SystemCommand, OnlyTheAboutCommandsOpenTheBox)
{
    WindowUnderTest w;
    std::vector<SeenAbout> seen;
    auto inspect = recordAndClose(seen);
    testing::ModalWatcher<AboutDialog, decltype(inspect)> watcher(inspect);
    w.window->runSystemCommand(GetParam().command);
    // Lets pending events run before counting, so that a box opened with a delay is noticed in the
    // cases that expect none.
    QTest::qWait(50);
    EXPECT_EQ(seen.size(), GetParam().opensAbout ? 1u : 0u);
    EXPECT_TRUE(w.window->isVisible());
}

// 16, 17 and 31 must open the box while 15 and 32 must not, which tests both edges of the range 16
// to 31.
INSTANTIATE_TEST_SUITE_P(Ids, SystemCommand,
    ::testing::Values(CommandCase { 16, true }, CommandCase { 17, true }, CommandCase { 31, true },
        CommandCase { 32, false }, CommandCase { 15, false }, CommandCase { 0, false }));

} // namespace
} // namespace varn

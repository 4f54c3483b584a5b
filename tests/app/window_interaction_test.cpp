// The real window driven with the mouse and the keyboard: what the user sees after start-up and
// after each kind of choice.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include <QWheelEvent>

#include "text/cp932.h"
#include "window_fixture.h"

namespace varn {
namespace {

using testing::WindowUnderTest;

// Drives the window through simulated clicks, key presses and wheel turns, then compares what its
// widgets hold with expected values. Each test builds its own WindowUnderTest, so no choice made
// in one test reaches another. After a pick, the tests read the grid, the lists and the detail
// fields, and at times the logic behind them. Message boxes are collected in the fixture's
// messages, and an answer for a file dialog has to be queued before the key that might open it.
// Japanese literals pass through u, which decodes them as UTF-8.
QString u(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

TEST(WindowStartUp, ShowsEveryPieceWithNothingChosen)
{
    WindowUnderTest w;
    EXPECT_TRUE(w.control<QPushButton>(ids::AnyGenderRadio)->isChecked());
    EXPECT_TRUE(w.control<QPushButton>(ids::AnyClassRadio)->isChecked());
    for (int id : { ids::MaleRadio, ids::FemaleRadio, ids::BlademasterRadio, ids::GunnerRadio })
        EXPECT_FALSE(w.control<QPushButton>(id)->isChecked()) << id;

    EXPECT_EQ(w.comboItems(ids::PieceCombo[0]),
        (QStringList { "", u("鉄の兜"), u("革の帽子"), u("姫の冠"), u("剣の兜") }));
    EXPECT_EQ(w.comboItems(ids::PieceCombo[2]), (QStringList { "", u("鉄の篭手") }));
    for (int id : ids::PieceCombo) {
        // Index -1 means that no entry is selected. It differs from index 0, the blank entry at
        // the head of the list, although both show an empty text.
        EXPECT_EQ(w.combo(id)->currentIndex(), -1) << id;
        EXPECT_EQ(w.combo(id)->currentText(), QString()) << id;
    }
    EXPECT_EQ(w.combo(ids::SkillSearchCombo)->count(), 73);
    EXPECT_EQ(w.combo(ids::SkillSearchCombo)->itemText(72), u("重ね着"));
    EXPECT_EQ(w.combo(ids::SkillSearchCombo)->currentIndex(), -1);
    for (int id : ids::LevelCombo) {
        EXPECT_EQ(w.comboItems(id), (QStringList { "1", "2", "3", "4", "5", "6", "7" })) << id;
        EXPECT_EQ(w.combo(id)->currentText(), "1") << id;
    }
    // Slots belong to a piece, so with no piece chosen these combos are disabled and show three
    // full-width spaces. The weapon combos below are enabled from the start.
    for (const auto& slots : ids::SlotCombo)
        for (int id : slots) {
            EXPECT_FALSE(w.combo(id)->isEnabled()) << id;
            EXPECT_EQ(w.combo(id)->currentText(), u("　　　")) << id;
        }
    for (int id : ids::WeaponSlotCombo) {
        EXPECT_TRUE(w.combo(id)->isEnabled()) << id;
        EXPECT_EQ(w.combo(id)->count(), 123) << id;
    }
    // A fresh list holds one blank row, not zero rows.
    for (int id : { 1006, 1007, 1008, 1009, 1010, 1050, 1051, 1092 })
        EXPECT_EQ(w.rows(id), QStringList { QString() }) << id;
    for (int id = 1013; id <= 1048; ++id)
        EXPECT_EQ(w.editText(id), "0") << id;
    EXPECT_EQ(w.editText(ids::DetailName), QString());
    EXPECT_EQ(w.editText(ids::DetailPrice), "0");
    EXPECT_FALSE(w.control(ids::DetailSlotsNeeded)->isEnabled());

    EXPECT_EQ(w.window->focusWidget(), w.control(ids::CloseButton));
    EXPECT_EQ(w.window->windowTitle(), u("VARN スキルシミュレータ"));
    EXPECT_TRUE(w.messages.empty());
}

TEST(WindowStartUp, MissingCatalogueIsReportedAndTheWindowStillOpens)
{
    WindowUnderTest w({}, /*writeCatalogue=*/false);
    // An ASSERT and not an EXPECT, since front() on an empty vector is undefined and the test has
    // to stop here if no message came.
    ASSERT_EQ(w.messages.size(), 1u);
    const testing::CapturedMessage& message = w.messages.front();
    EXPECT_EQ(message.icon, QMessageBox::Critical);
    EXPECT_EQ(message.title, "app_tests");
    EXPECT_TRUE(message.text.contains("varn_all_s.csv")) << message.text.toStdString();
    EXPECT_TRUE(message.text.contains(QString::fromStdString(w.folder.path().string())))
        << message.text.toStdString();
    EXPECT_TRUE(w.window->isVisible());
    // With no pieces the combos still get their blank entry, so one empty string is expected.
    for (int id : ids::PieceCombo)
        EXPECT_EQ(w.comboItems(id), QStringList { QString() }) << id;
}

// Covers a file of zero bytes and one of 4096 NUL bytes. Both exist on disk, unlike the catalogue
// in the test above, so the message has to say that there is no armour in it.
TEST(WindowStartUp, ACatalogueWithNoPiecesIsSaidToHoldNoneAndTheWindowStillOpens)
{
    for (const std::string& bytes : { std::string(), std::string(4096, '\0') }) {
        SCOPED_TRACE(bytes.size());
        WindowUnderTest w(WindowUnderTest::CatalogueBytes { bytes });
        ASSERT_EQ(w.messages.size(), 1u);
        const QString& text = w.messages.front().text;
        EXPECT_TRUE(text.contains(u("varn_all_s.csv"))) << text.toStdString();
        EXPECT_TRUE(text.contains(u("防具がありません"))) << text.toStdString();
        EXPECT_TRUE(w.window->isVisible());
        for (int id : ids::PieceCombo)
            EXPECT_EQ(w.comboItems(id), QStringList { QString() }) << id;
    }
}

// The sample file is converted to UTF-8 and led by the byte order mark EF BB BF. The names must
// come out as in the start-up test.
TEST(WindowStartUp, Utf8CatalogueShowsItsNamesWithoutAWord)
{
    WindowUnderTest w(WindowUnderTest::CatalogueBytes {
        "\xEF\xBB\xBF" + text::toUtf8(testing::catalogueFile(testing::sampleRows())) });
    EXPECT_TRUE(w.messages.empty());
    EXPECT_EQ(w.comboItems(ids::PieceCombo[0]),
        (QStringList { "", u("鉄の兜"), u("革の帽子"), u("姫の冠"), u("剣の兜") }));
    EXPECT_EQ(w.combo(ids::SkillSearchCombo)->itemText(72), u("重ね着"));
}

TEST(WindowStartUp, TextThatCannotBeReadIsReportedWithItsLineAndTheRestIsOffered)
{
    // The fourth line (the third head piece) holds a byte that belongs to no character.
    std::string bytes = testing::catalogueFile(testing::sampleRows());
    // Each pass moves just past the next newline, so after three passes line4 is the offset at
    // which the fourth line starts.
    size_t line4 = 0;
    for (int n = 0; n < 3; ++n)
        line4 = bytes.find('\n', line4) + 1;
    // Replacing zero characters inserts the byte without removing any, directly after the first
    // comma of that line, so the number of lines and fields stays the same.
    bytes.replace(bytes.find(',', line4) + 1, 0, "\x80");
    WindowUnderTest w(WindowUnderTest::CatalogueBytes { bytes });

    ASSERT_EQ(w.messages.size(), 1u);
    const testing::CapturedMessage& message = w.messages.front();
    EXPECT_EQ(message.icon, QMessageBox::Critical);
    EXPECT_TRUE(message.text.contains("varn_all_s.csv")) << message.text.toStdString();
    EXPECT_TRUE(message.text.contains(QString::fromStdString(w.folder.path().string())));
    EXPECT_TRUE(message.text.contains(u("4 行目"))) << message.text.toStdString();
    // Five entries are the blank one and the four head pieces, so the damaged line is still
    // offered.
    EXPECT_EQ(w.combo(ids::PieceCombo[0])->count(), 5);
    EXPECT_EQ(w.combo(ids::PieceCombo[0])->itemText(1), u("鉄の兜"));
}

TEST(WindowChoices, PieceLevelAndDecorationUpdateGridListsAndDetails)
{
    WindowUnderTest w;
    const int head = ids::PieceCombo[0];

    w.pick(head, 1);
    EXPECT_EQ(w.combo(head)->currentText(), u("鉄の兜"));
    EXPECT_EQ(w.grid(0, 0), "10");
    // Column 5 holds the total. With only the head piece worn it equals column 0.
    EXPECT_EQ(w.grid(0, 5), "10");
    EXPECT_EQ(w.grid(1, 0), "2"); // fire
    EXPECT_EQ(w.grid(5, 0), "-1"); // ice, the last row
    EXPECT_EQ(w.grid(5, 5), "-1");
    EXPECT_EQ(w.trimmedRows(ids::SkillDetailList), QStringList { "+6  S31" });
    // Six points are not enough to activate the skill. Once computed, a list without results has
    // no rows, not even the blank one of a fresh window.
    EXPECT_TRUE(w.rows(ids::ActiveSkillList).isEmpty());
    EXPECT_EQ(w.editText(ids::DetailName), u("鉄の兜"));
    EXPECT_EQ(w.editText(ids::DetailRarity), "2");
    EXPECT_EQ(w.editText(ids::DetailMaterial[0]), u("鉄鉱石"));
    EXPECT_EQ(w.editText(ids::DetailMaterialCount[0]), "2");
    EXPECT_EQ(w.editText(ids::DetailPrice), "100");
    EXPECT_EQ(w.editText(ids::DetailSkillName[0]), "S31");
    EXPECT_EQ(w.editText(ids::DetailSkillPoints[0]), "6");
    // The piece has one slot at level 1, so just the first of its combos is enabled. At level 4 it
    // has two, which enables the second and leaves the third disabled.
    EXPECT_TRUE(w.combo(ids::SlotCombo[0][0])->isEnabled());
    EXPECT_FALSE(w.combo(ids::SlotCombo[0][1])->isEnabled());

    // Index 3 is the entry that reads 4, as levels are counted from zero. Defence, material and
    // price belong to the level and change with it.
    w.pickByKeys(ids::LevelCombo[0], 3);
    EXPECT_EQ(w.combo(ids::LevelCombo[0])->currentText(), "4");
    EXPECT_EQ(w.grid(0, 0), "16");
    EXPECT_EQ(w.editText(ids::DetailMaterial[0]), u("上鉄鉱石"));
    EXPECT_EQ(w.editText(ids::DetailPrice), "400");
    EXPECT_TRUE(w.combo(ids::SlotCombo[0][1])->isEnabled());
    EXPECT_FALSE(w.combo(ids::SlotCombo[0][2])->isEnabled());

    w.pick(ids::SlotCombo[0][1], 1); // 腕力珠: S31 +1, S32 -1
    // The piece gives +6 to S31 and the decoration +1, which makes +7; S32 comes from the
    // decoration alone.
    EXPECT_EQ(w.trimmedRows(ids::SkillDetailList), (QStringList { "+7  S31", "-1  S32" }));
    EXPECT_EQ(w.editText(ids::DetailName), u("腕力珠"));
    EXPECT_EQ(w.editText(ids::DetailSlotsNeeded), "1");
    EXPECT_TRUE(w.control(ids::DetailSlotsNeeded)->isEnabled());

    w.pick(ids::PieceCombo[1], 1); // +4 more S31 activates the attack skill
    EXPECT_EQ(w.trimmedRows(ids::SkillDetailList), (QStringList { "+11  S31", "-1  S32" }));
    EXPECT_EQ(w.rows(ids::ActiveSkillList), QStringList { u("攻撃力UP【小】") });
    // 16 from the head at level 4 plus 20 from the body piece.
    EXPECT_EQ(w.grid(0, 5), "36");
}

// A click on a radio that is already checked changes no filter, so it must not discard the set the
// way a change of filter does in RadioClick.
TEST(WindowChoices, ClickingTheCheckedRadioAgainKeepsItCheckedAndTheSetKept)
{
    WindowUnderTest w;
    w.pick(ids::PieceCombo[0], 1);
    w.click(ids::AnyGenderRadio);
    EXPECT_TRUE(w.control<QPushButton>(ids::AnyGenderRadio)->isChecked());
    EXPECT_EQ(w.combo(ids::PieceCombo[0])->currentText(), u("鉄の兜"));
    EXPECT_EQ(w.grid(0, 0), "10");
}

struct RadioCase {
    int radio;
    std::vector<int> uncheckedInGroup;
    QStringList headPieces;
};

class RadioClick : public ::testing::TestWithParam<RadioCase> { };

// Two pieces are worn before the click so that there is a set to lose. After it the combos, the
// grid, the skill list and the details have to be back in their start-up state.
TEST_P(RadioClick, ChecksItsButtonFiltersThePiecesAndDiscardsTheSet)
{
    const RadioCase& c = GetParam();
    WindowUnderTest w;
    w.pick(ids::PieceCombo[0], 1);
    w.pick(ids::PieceCombo[3], 1);
    // 10 from the head piece and 7 from the other. A total of zero here would make the zeros
    // expected after the click prove nothing.
    ASSERT_EQ(w.grid(0, 5), "17");

    w.click(c.radio);
    EXPECT_TRUE(w.control<QPushButton>(c.radio)->isChecked());
    for (int id : c.uncheckedInGroup)
        EXPECT_FALSE(w.control<QPushButton>(id)->isChecked()) << id;
    EXPECT_EQ(w.comboItems(ids::PieceCombo[0]), c.headPieces);
    for (int id : ids::PieceCombo)
        EXPECT_EQ(w.combo(id)->currentIndex(), -1) << id;
    for (int id = 1013; id <= 1048; ++id)
        EXPECT_EQ(w.editText(id), "0") << id;
    EXPECT_EQ(w.rows(ids::SkillDetailList), QStringList { QString() });
    EXPECT_EQ(w.editText(ids::DetailName), QString());
}

// Compared with the full list, the male filter drops 姫の冠 and the gunner filter drops 剣の兜, while
// the female and blademaster filters drop none of the sample head pieces.
INSTANTIATE_TEST_SUITE_P(GenderAndClass, RadioClick,
    ::testing::Values(RadioCase { ids::FemaleRadio, { ids::MaleRadio, ids::AnyGenderRadio },
                          { "", u("鉄の兜"), u("革の帽子"), u("姫の冠"), u("剣の兜") } },
        RadioCase { ids::MaleRadio, { ids::FemaleRadio, ids::AnyGenderRadio },
            { "", u("鉄の兜"), u("革の帽子"), u("剣の兜") } },
        RadioCase { ids::GunnerRadio, { ids::BlademasterRadio, ids::AnyClassRadio },
            { "", u("鉄の兜"), u("革の帽子"), u("姫の冠") } },
        RadioCase { ids::BlademasterRadio, { ids::GunnerRadio, ids::AnyClassRadio },
            { "", u("鉄の兜"), u("革の帽子"), u("姫の冠"), u("剣の兜") } }));

// If both groups were one exclusive group, the second click would uncheck the first choice.
TEST(WindowChoices, RadioGroupsAreIndependent)
{
    WindowUnderTest w;
    w.click(ids::FemaleRadio);
    w.click(ids::GunnerRadio);
    EXPECT_TRUE(w.control<QPushButton>(ids::FemaleRadio)->isChecked());
    EXPECT_TRUE(w.control<QPushButton>(ids::GunnerRadio)->isChecked());
    EXPECT_FALSE(w.control<QPushButton>(ids::AnyGenderRadio)->isChecked());
    EXPECT_FALSE(w.control<QPushButton>(ids::AnyClassRadio)->isChecked());
    EXPECT_EQ(w.logic().genderFilter(), 2);
    EXPECT_EQ(w.logic().classFilter(), 2);
}

TEST(WindowSkillSearch, DoubleClickOnAResultTakesThePiece)
{
    WindowUnderTest w;
    w.pickByKeys(ids::SkillSearchCombo, 31);
    EXPECT_EQ(w.trimmedRows(ids::SearchResultList[0]), QStringList { u("+6  鉄の兜") });
    EXPECT_EQ(w.trimmedRows(ids::SearchResultList[1]), QStringList { u("+4  鉄の鎧") });
    EXPECT_EQ(w.trimmedRows(ids::DecorationList).first(), u("+1  腕力珠"));
    // The search only lists candidates. Nothing is worn until a row is double-clicked.
    EXPECT_EQ(w.combo(ids::PieceCombo[0])->currentIndex(), -1);

    w.doubleClickRow(ids::SearchResultList[0], 0);
    EXPECT_EQ(w.combo(ids::PieceCombo[0])->currentText(), u("鉄の兜"));
    EXPECT_EQ(w.grid(0, 0), "10");
    EXPECT_EQ(w.editText(ids::DetailName), u("鉄の兜"));
}

// The blank row of a fresh list can be hit by a double click, yet it stands for no piece, so the
// combo and the total stay as they were.
TEST(WindowSkillSearch, DoubleClickOnTheEmptyRowOfAFreshListTakesNothing)
{
    WindowUnderTest w;
    w.doubleClickRow(ids::SearchResultList[0], 0);
    EXPECT_EQ(w.combo(ids::PieceCombo[0])->currentIndex(), -1);
    EXPECT_EQ(w.grid(0, 5), "0");
}

TEST(WindowSlotWarning, OverfilledSlotCombosTurnRedWithATooltipUntilTheDecorationsFit)
{
    WindowUnderTest w;
    const auto& head = ids::SlotCombo[0];
    // Read before the warning appears, because the last loop compares the restored colour with it.
    const QColor normalText = w.combo(head[0])->palette().color(QPalette::Active, QPalette::ButtonText);
    const QColor red = QColor::fromRgb(app::QtControls::WarningColour);
    ASSERT_NE(normalText, red);

    w.pick(ids::PieceCombo[0], 1); // one slot at level 1, two at level 4
    w.pick(head[0], 2); // 怪力珠 needs two slots
    // The shortage concerns the piece as a whole, so all its combos carry the warning, not just
    // the one that holds the decoration. The weapon's combo stays without it.
    for (int id : head) {
        EXPECT_EQ(w.combo(id)->toolTip(), u("スロット不足: 必要 2 / 空き 1")) << id;
        EXPECT_EQ(w.combo(id)->palette().color(QPalette::Active, QPalette::ButtonText), red) << id;
    }
    EXPECT_EQ(w.combo(ids::WeaponSlotCombo[0])->toolTip(), QString());
    // 6 from the piece and 3 from the decoration make 9.
    EXPECT_EQ(w.trimmedRows(ids::SkillDetailList), (QStringList { "+9  S31", "-1  S32" })); // counted in full

    // Level 4 brings the second slot, so the same decoration fits and the warning has to go
    // without a new pick.
    w.pickByKeys(ids::LevelCombo[0], 3);
    for (int id : head) {
        EXPECT_EQ(w.combo(id)->toolTip(), QString()) << id;
        EXPECT_EQ(w.combo(id)->palette().color(QPalette::Active, QPalette::ButtonText), normalText) << id;
    }
}

// A focused control, a key and the outcome. The result is compared only when closes is true, so
// the Rejected of EnterOnSaveSavesInstead is not looked at.
struct CloseCase {
    const char* name;
    int focusId;
    Qt::Key key;
    bool closes;
    QDialog::DialogCode result;
};

class WindowKeys : public ::testing::TestWithParam<CloseCase> { };

// Return presses a focused push button that has autoDefault; from other controls it goes to the
// dialog's default button, here the close button. Closing by Return gives Accepted, by Escape
// Rejected.
TEST_P(WindowKeys, EnterActivatesTheDefaultButtonAndEscapeCloses)
{
    const CloseCase& c = GetParam();
    WindowUnderTest w;
    w.pick(ids::PieceCombo[0], 1);
    w.fileAnswers.push_back(std::nullopt); // in case a file dialog comes up: cancel it
    QWidget* focus = w.control(c.focusId);
    focus->setFocus();
    QTest::keyClick(focus, c.key);
    EXPECT_EQ(w.window->isVisible(), !c.closes);
    if (c.closes) {
        EXPECT_EQ(w.window->result(), c.result);
    }
}

// The lambda replaces the numbered suffix of each test by the name of its case. The framework
// accepts only letters, digits and underscores there, and the names have to be unique.
INSTANTIATE_TEST_SUITE_P(Keys, WindowKeys,
    ::testing::Values(CloseCase { "EnterOnClose", ids::CloseButton, Qt::Key_Return, true, QDialog::Accepted },
        CloseCase { "EnterOnNameCombo", ids::PieceCombo[2], Qt::Key_Return, true, QDialog::Accepted },
        CloseCase { "KeypadEnterOnEdit", ids::gridCell(0, 0), Qt::Key_Enter, true, QDialog::Accepted },
        CloseCase { "EnterOnSearchList", ids::SearchResultList[0], Qt::Key_Return, true, QDialog::Accepted },
        CloseCase { "EnterOnSaveSavesInstead", ids::SaveButton, Qt::Key_Return, false, QDialog::Rejected },
        CloseCase { "EscapeOnCombo", ids::PieceCombo[0], Qt::Key_Escape, true, QDialog::Rejected },
        CloseCase { "EscapeOnClose", ids::CloseButton, Qt::Key_Escape, true, QDialog::Rejected }),
    [](const ::testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

// The radio is built on a push button, but it must not take Return for itself, or the window would
// stay open.
TEST(WindowKeys, EnterOnARadioButtonStillClosesTheWindow)
{
    WindowUnderTest w;
    w.click(ids::MaleRadio); // a click gives it the focus
    ASSERT_EQ(w.window->focusWidget(), w.control(ids::MaleRadio));
    QTest::keyClick(w.control(ids::MaleRadio), Qt::Key_Return);
    EXPECT_FALSE(w.window->isVisible());
    EXPECT_EQ(w.window->result(), QDialog::Accepted);
}

TEST(WindowKeys, EnterOnSaveAsksForAFileInsteadOfClosing)
{
    WindowUnderTest w;
    w.control(ids::SaveButton)->setFocus();
    QTest::keyClick(w.control(ids::SaveButton), Qt::Key_Return);
    EXPECT_EQ(w.askedDialogs.size(), 1u);
    EXPECT_TRUE(w.window->isVisible());
}

TEST(WindowKeys, TheCloseBoxClosesTheWindow)
{
    WindowUnderTest w;
    EXPECT_TRUE(w.window->close());
    EXPECT_FALSE(w.window->isVisible());
    EXPECT_EQ(w.window->result(), QDialog::Rejected);
}

TEST(WindowKeys, TabVisitsTheControlsInKeyboardOrder)
{
    WindowUnderTest w;
    struct Range {
        int first;
        int last;
    };
    // Inclusive id ranges in the order Tab has to visit them, which is not the order of the ids:
    // 1006 comes after 1048. Radio buttons such as 1096 and 1100 are left out, since they take no
    // focus by Tab.
    const Range order[] = { { 1, 1 }, { 1001, 1005 }, { 1008, 1010 }, { 1011, 1011 }, { 1013, 1048 },
        { 1006, 1007 }, { 1050, 1051 }, { 1049, 1049 }, { 1052, 1054 }, { 1055, 1055 }, { 1056, 1062 },
        { 1063, 1070 }, { 1071, 1076 }, { 1079, 1082 }, { 1077, 1077 }, { 1078, 1078 }, { 1083, 1091 },
        { 1092, 1092 }, { 1097, 1097 }, { 1098, 1098 }, { 1099, 1099 }, { 1102, 1102 }, { 1106, 1106 },
        { 1107, 1107 }, { 1103, 1105 } };
    std::vector<int> expected;
    for (const Range& range : order)
        for (int id = range.first; id <= range.last; ++id)
            if (w.control(id)->isEnabled()) // disabled slot combos and 1077 are passed by
                expected.push_back(id);
    // With the close button at both ends, the last key press shows that the order wraps round.
    expected.push_back(ids::CloseButton); // round again

    // The id is read from the object name after its first seven characters. The first entry is the
    // widget focused at start-up, so the loop presses Tab once less than there are entries.
    std::vector<int> visited { w.window->focusWidget()->objectName().mid(7).toInt() };
    for (size_t i = 1; i < expected.size(); ++i) {
        QTest::keyClick(w.window->focusWidget(), Qt::Key_Tab);
        visited.push_back(w.window->focusWidget()->objectName().mid(7).toInt());
    }
    EXPECT_EQ(visited, expected);
}

// Turns the mouse wheel over the widget by one notch.
void turnWheelDown(QWidget* widget)
{
    const QPointF at = widget->rect().center();
    // Wheel angles come in eighths of a degree and a notch is 15 degrees, hence 120; the negative
    // sign moves a combo to its next entry. sendEvent delivers the event at once to this widget,
    // wherever the pointer is.
    QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
        Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

TEST(WindowChoices, TheWheelChangesAComboOnlyWhileItHasTheFocus)
{
    WindowUnderTest w;
    const int level = ids::LevelCombo[0];
    w.pick(ids::PieceCombo[0], 1); // 鉄の兜: defence 10 at level 1, 16 at level 4
    QApplication::setActiveWindow(w.window.get()); // back from the combo's list
    w.control(ids::CloseButton)->setFocus();
    // A wheel turned over a combo that takes the focus by the wheel would focus it first.
    EXPECT_FALSE(w.combo(level)->focusPolicy() & Qt::WheelFocus & ~Qt::StrongFocus);

    for (int notch = 0; notch < 3; ++notch)
        turnWheelDown(w.combo(level));
    EXPECT_EQ(w.combo(level)->currentIndex(), 0);
    EXPECT_FALSE(w.combo(level)->hasFocus());
    // The build behind the window is checked as well as the widget, as one could change without
    // the other.
    EXPECT_EQ(w.logic().build().part(BodyPart::Head).level, 0);
    EXPECT_EQ(w.grid(0, 0), "10");

    w.combo(level)->setFocus();
    for (int notch = 0; notch < 3; ++notch)
        turnWheelDown(w.combo(level));
    // Three notches lead from index 0 to index 3, which is level 4.
    EXPECT_EQ(w.combo(level)->currentIndex(), 3);
    EXPECT_EQ(w.logic().build().part(BodyPart::Head).level, 3);
    EXPECT_EQ(w.grid(0, 0), "16");
}

TEST(WindowDetails, ALongNameShowsFromItsFirstCharacter)
{
    const char* name = "とても長い名前の付いた立派な兜の最上級品";
    WindowUnderTest w({ testing::CatalogueRow::piece("頭", name) });
    w.pick(ids::PieceCombo[0], 1);
    auto* edit = w.control<QLineEdit>(ids::DetailName);
    ASSERT_EQ(edit->text(), u(name));
    // The text has to be wider than the field. If it fitted, the positions below would not tell
    // which end is shown.
    ASSERT_GT(edit->fontMetrics().horizontalAdvance(edit->text()), edit->width()) << "the name is cut";

    // Which character of the text stands at the left and at the right end of the edit.
    const int middle = edit->height() / 2;
    EXPECT_EQ(edit->cursorPositionAt(QPoint(4, middle)), 0);
    // The right end of the field must fall more than two characters short of the end of the text,
    // so it is the tail that is cut.
    EXPECT_LT(edit->cursorPositionAt(QPoint(edit->width() - 4, middle)), edit->text().size() - 2);
}

// The average colour of what the widget shows.
QColor meanColour(QWidget* widget)
{
    // Renders the widget itself, so other windows in front of it do not matter. The image must not
    // be empty, since the sums are divided by its pixel count.
    const QImage image = widget->grab().toImage();
    double red = 0, green = 0, blue = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            red += pixel.redF();
            green += pixel.greenF();
            blue += pixel.blueF();
        }
    const double count = image.width() * image.height();
    return QColor::fromRgbF(red / count, green / count, blue / count);
}

// Sum of the differences of the three 8-bit channels, from 0 for equal colours to 765 for black
// against white. For example (10, 20, 30) and (40, 20, 0) are 30 + 0 + 30 = 60 apart.
double colourDistance(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// A checked radio button looks plainly unlike itself unchecked, whether the user checked it or the
// program (the 指定なし buttons at start-up).
TEST(WindowLook, TheCheckedRadioButtonStandsOut)
{
    WindowUnderTest w;
    // Moves the pointer into the lower left corner before each picture, because a click leaves it
    // on a button and a highlight there would shift the mean.
    auto look = [&](int id) {
        QTest::mouseMove(w.window.get(), QPoint(1, w.window->height() - 2)); // no hover
        return meanColour(w.control(id));
    };
    const QColor anyChecked = look(ids::AnyGenderRadio);
    const QColor maleUnchecked = look(ids::MaleRadio);
    w.click(ids::MaleRadio);
    // 150 over three channels is an average of 50 levels in each. The limit of 3 further down
    // leaves room for little more than rounding.
    EXPECT_GT(colourDistance(look(ids::MaleRadio), maleUnchecked), 150);
    EXPECT_GT(colourDistance(look(ids::AnyGenderRadio), anyChecked), 150);
    // Back to where it started.
    w.click(ids::AnyGenderRadio);
    EXPECT_LT(colourDistance(look(ids::MaleRadio), maleUnchecked), 3);
    EXPECT_LT(colourDistance(look(ids::AnyGenderRadio), anyChecked), 3);
}

} // namespace
} // namespace varn

// The window's controls, their places in dialog units, the fonts they are measured with, and the
// window's own look.

#include <gtest/gtest.h>

#include <set>

#include <QButtonGroup>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QScreen>
#include <QTest>

#include "app/app_icon.h"
#include "app/control_table.h"
#include "app/dialog_units.h"
#include "window_fixture.h"

namespace varn {
namespace {

using app::ControlEntry;
using app::ControlKind;
using app::DialogUnits;
using testing::WindowUnderTest;

// Compares the built window with the table that describes it. mainWindowControls gives one
// ControlEntry per row, widgetForRow the widget made for it, and DialogUnits turns the entry's
// place into the pixels the widget must have. expectEveryControlInPlace does this for a whole
// window, at the normal font size and again for a small screen, while DescribedPlace checks a
// sample of rows against values written here. Other tests cover the unit arithmetic, fonts,
// colours and icon, and how font size and position adapt to the screen. Tests that measure fonts
// without a window have to call qtApplication first.
QString u(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// What the widget shows as its text, for the kinds that have one.
QString shownText(QWidget* widget)
{
    if (auto* label = qobject_cast<QLabel*>(widget))
        return label->text();
    if (auto* box = qobject_cast<QGroupBox*>(widget))
        return box->title();
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        return button->text();
    // Combos, lists and edits end here. The null string equals an empty text in the table, since
    // QString's comparison treats null and empty alike.
    return QString();
}

// Checks the class of the widget and also the properties that set one kind apart from another.
// qobject_cast gives null for a widget of another class, which leads to false.
bool hasKind(QWidget* widget, ControlKind kind)
{
    switch (kind) {
    case ControlKind::Label:
        return qobject_cast<QLabel*>(widget) != nullptr;
    case ControlKind::GroupBox:
        return qobject_cast<QGroupBox*>(widget) != nullptr;
    // Push and radio buttons are both QPushButton, so the class alone cannot tell them apart.
    case ControlKind::PushButton: {
        auto* button = qobject_cast<QPushButton*>(widget);
        return button && !button->isCheckable() && button->autoDefault();
    }
    // A radio needs an exclusive group, so that checking one unchecks the others, and must not
    // take the focus by Tab. Without autoDefault it leaves Return to the window's default button.
    case ControlKind::RadioButton: {
        auto* button = qobject_cast<QPushButton*>(widget);
        return button && button->isCheckable() && !button->autoDefault() && button->group()
            && button->group()->exclusive() && !(button->focusPolicy() & Qt::TabFocus);
    }
    case ControlKind::Combo: {
        auto* combo = qobject_cast<QComboBox*>(widget);
        return combo && !combo->isEditable();
    }
    // With sorting on, the items would lose their order of insertion.
    case ControlKind::ListBox: {
        auto* list = qobject_cast<QListWidget*>(widget);
        return list && !list->isSortingEnabled();
    }
    case ControlKind::TextEdit:
    case ControlKind::NumberEdit: {
        auto* edit = qobject_cast<QLineEdit*>(widget);
        // The two kinds of edit differ only in alignment. The mask drops the vertical flag, which
        // QLineEdit sets by default and which would make the comparison fail.
        const Qt::Alignment horizontal = kind == ControlKind::NumberEdit ? Qt::AlignHCenter : Qt::AlignLeft;
        return edit && edit->isReadOnly() && (edit->alignment() & Qt::AlignHorizontal_Mask) == horizontal;
    }
    }
    return false;
}

// Every row of the control table is a widget of its kind, with its text, at its place in the
// window's dialog units.
void expectEveryControlInPlace(const WindowUnderTest& w)
{
    const DialogUnits& units = w.window->units();
    const auto table = app::mainWindowControls();
    // Goes by row and not by id, since rows with NoId cannot be told apart by it.
    for (size_t row = 0; row < table.size(); ++row) {
        const ControlEntry& entry = table[row];
        QWidget* widget = w.window->widgetForRow(row);
        SCOPED_TRACE(::testing::Message() << "row " << row << " id " << entry.id << " " << entry.text);
        // On a null widget this leaves the function, so later rows go unchecked while the calling
        // test runs on. ASSERT macros also need the function to return void.
        ASSERT_NE(widget, nullptr);
        EXPECT_TRUE(hasKind(widget, entry.kind));
        EXPECT_EQ(shownText(widget), u(entry.text));
        if (entry.id != app::NoId) {
            EXPECT_EQ(w.window->control(entry.id), widget);
        }
        // isVisibleTo tells whether the widget would be seen if the window were shown, so the
        // answer does not depend on the window's own state.
        EXPECT_EQ(widget->isVisibleTo(w.window.get()), !entry.has(app::Hidden));

        const QRect place = units.rect(entry);
        EXPECT_EQ(widget->pos(), place.topLeft());
        EXPECT_EQ(widget->width(), place.width());
        if (entry.kind == ControlKind::Combo) {
            // The table holds the dropped height; the field is shorter and the list fits in it.
            EXPECT_LE(widget->height(), place.height());
            EXPECT_GE(static_cast<QComboBox*>(widget)->maxVisibleItems(), 1);
        } else {
            EXPECT_EQ(widget->height(), place.height());
        }
        EXPECT_TRUE(w.window->rect().contains(widget->geometry())) << "outside the client area";
    }
}

TEST(WindowLayout, EveryRowOfTheControlTableIsAWidgetInItsPlace)
{
    WindowUnderTest w;
    expectEveryControlInPlace(w);
}

// Rows without an id are counted, the others have to form an exact set. 72 labels, 1 group box and
// 108 ids make 181 rows.
TEST(WindowLayout, TableHoldsEveryControlOfTheWindowOnce)
{
    const auto table = app::mainWindowControls();
    std::set<int> seen;
    int labels = 0;
    int groupBoxes = 0;
    for (const ControlEntry& entry : table) {
        if (entry.id == app::NoId) {
            (entry.kind == ControlKind::GroupBox ? groupBoxes : labels)++;
            continue;
        }
        // insert returns false in second when the id is already in the set.
        EXPECT_TRUE(seen.insert(entry.id).second) << "id twice: " << entry.id;
    }
    EXPECT_EQ(labels, 72);
    EXPECT_EQ(groupBoxes, 1);

    // 終了, every id from 1001 to 1106, and 素材リスト.
    std::set<int> expected { ids::CloseButton, ids::MaterialListButton };
    for (int id = 1001; id <= 1106; ++id)
        expected.insert(id);
    EXPECT_EQ(seen, expected);
}

// Position and size are in dialog units, not pixels. For a combo the height is that of the dropped
// list, 108 in the cases below, and is not compared with the widget.
struct PlaceCase {
    int id;
    ControlKind kind;
    const char* text;
    int x, y, width, height;
};

// Rows copied from the window description, so a slip in the table shows up here.
class DescribedPlace : public ::testing::TestWithParam<PlaceCase> { };

TEST_P(DescribedPlace, WidgetStandsWhereTheDescriptionPutsIt)
{
    const PlaceCase& c = GetParam();
    WindowUnderTest w;
    const DialogUnits& units = w.window->units();
    QWidget* widget = nullptr;
    const auto table = app::mainWindowControls();
    for (size_t row = 0; row < table.size(); ++row) {
        const ControlEntry& entry = table[row];
        // Labels share NoId and could share a text, so the position is part of the match. If no
        // row fits, widget stays null and the ASSERT below stops the test.
        if (entry.kind == c.kind && entry.id == c.id && u(entry.text) == u(c.text) && entry.x == c.x
            && entry.y == c.y)
            widget = w.window->widgetForRow(row);
    }
    ASSERT_NE(widget, nullptr);
    const QRect place = units.rect(c.x, c.y, c.width, c.height);
    EXPECT_EQ(widget->pos(), place.topLeft());
    EXPECT_EQ(widget->width(), place.width());
    if (c.kind != ControlKind::Combo) {
        EXPECT_EQ(widget->height(), place.height());
    }
    EXPECT_EQ(shownText(widget), u(c.text));
}

INSTANTIATE_TEST_SUITE_P(Window, DescribedPlace,
    ::testing::Values(PlaceCase { 1096, ControlKind::RadioButton, "男", 16, 8, 44, 12 },
        PlaceCase { 1100, ControlKind::RadioButton, "指定なし", 104, 24, 44, 12 },
        PlaceCase { 1102, ControlKind::PushButton, "テキスト書出", 228, 8, 48, 12 },
        PlaceCase { 1106, ControlKind::PushButton, "セット検索", 228, 24, 48, 12 },
        PlaceCase { 1107, ControlKind::PushButton, "素材リスト", 284, 8, 48, 12 },
        PlaceCase { 1, ControlKind::PushButton, "終了", 324, 420, 50, 16 },
        PlaceCase { 1004, ControlKind::Combo, "", 16, 108, 92, 108 },
        PlaceCase { 1067, ControlKind::Combo, "", 236, 76, 44, 108 },
        PlaceCase { 1104, ControlKind::Combo, "", 188, 140, 44, 108 },
        PlaceCase { 1036, ControlKind::NumberEdit, "", 156, 245, 16, 16 },
        PlaceCase { 1043, ControlKind::NumberEdit, "", 32, 285, 16, 16 },
        PlaceCase { 1010, ControlKind::ListBox, "", 308, 292, 96, 56 },
        PlaceCase { 1051, ControlKind::ListBox, "", 180, 270, 72, 32 },
        PlaceCase { 1077, ControlKind::NumberEdit, "", 60, 421, 24, 14 },
        PlaceCase { 1090, ControlKind::TextEdit, "", 160, 421, 80, 14 },
        PlaceCase { app::NoId, ControlKind::GroupBox, "スキル", 156, 328, 120, 112 },
        PlaceCase { app::NoId, ControlKind::Label, "スキル2", 312, 36, 32, 12 },
        PlaceCase { app::NoId, ControlKind::Label, "ｚ", 136, 420, 12, 12 },
        PlaceCase { app::NoId, ControlKind::Label, "龍耐性", 4, 265, 28, 16 },
        PlaceCase { app::NoId, ControlKind::Label, "=", 144, 285, 8, 16 },
        PlaceCase { app::NoId, ControlKind::Label, "武器", 8, 140, 28, 12 },
        PlaceCase { app::NoId, ControlKind::Label, "装飾品", 276, 356, 32, 8 }));

TEST(WindowLayout, HiddenSecondSkillComboAndItsLabelStayHidden)
{
    WindowUnderTest w;
    EXPECT_FALSE(w.control(ids::SecondSkillCombo)->isVisible());
    // Hidden does not mean unfilled: the combo gets as many entries as the visible skill combo.
    EXPECT_EQ(w.combo(ids::SecondSkillCombo)->count(), 73);
    int labels = 0;
    // The label has no id, so it is found by its text. The count after the loop makes sure that it
    // was met, as otherwise nothing would have been checked.
    for (QLabel* label : w.window->findChildren<QLabel*>()) {
        if (label->text() == u("スキル2")) {
            ++labels;
            EXPECT_FALSE(label->isVisible());
        }
    }
    EXPECT_EQ(labels, 1);
}

TEST(WindowLayout, ItemsKeepTheirOrderOfInsertion)
{
    // Japanese names that a sorted list would reorder.
    WindowUnderTest w({ testing::CatalogueRow::piece("脚", "ん脚"),
        testing::CatalogueRow::piece("脚", "あ脚"), testing::CatalogueRow::piece("脚", "か脚") });
    // A sort would give あ, か, ん, so the ん in front shows that none took place.
    EXPECT_EQ(w.comboItems(ids::PieceCombo[4]), (QStringList { "", u("ん脚"), u("あ脚"), u("か脚") }));
}

TEST(DialogUnits, BaseUnitsComeFromTheLatinLettersAndTheFontHeight)
{
    // Qt needs its application object before fonts can be measured, and no window is built here.
    testing::qtApplication();
    for (const QFont& font : { app::mainWindowFont(), app::aboutBoxFont() }) {
        const QFontMetrics metrics(font);
        const int letters = metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
        const DialogUnits units = DialogUnits::of(font);
        // Mean width of the 52 letters, with half the divisor added so that the integer division
        // rounds to the nearest: 338 pixels are 6.5 per letter and give (338 + 26) / 52 = 7.
        EXPECT_EQ(units.baseX, (letters + 26) / 52);
        EXPECT_EQ(units.baseY, metrics.height());
    }
}

// Base units, a rectangle in dialog units and the pixels it has to become. A horizontal unit is a
// quarter of baseX, a vertical unit an eighth of baseY.
struct MappingCase {
    int baseX, baseY;
    int x, y, width, height;
    QRect pixels;
};

class DialogUnitMapping : public ::testing::TestWithParam<MappingCase> { };

// The edges are rounded, not the size. With baseY 13, a top at 1 unit is 1.625 and gives 2, a
// bottom at 2 units is 3.25 and gives 3, so the height is 1, although 1.625 alone would round to
// 2. Controls that share an edge thus neither overlap nor leave a gap.
TEST_P(DialogUnitMapping, EdgesAreScaledAndRounded)
{
    const MappingCase& c = GetParam();
    const DialogUnits units { c.baseX, c.baseY };
    EXPECT_EQ(units.rect(c.x, c.y, c.width, c.height), c.pixels);
}

// With bases 4 and 8 a unit is exactly one pixel, with 8 and 16 exactly two. The other cases need
// rounding.
INSTANTIATE_TEST_SUITE_P(Rects, DialogUnitMapping,
    ::testing::Values(MappingCase { 4, 8, 10, 20, 30, 40, QRect(10, 20, 30, 40) },
        MappingCase { 8, 16, 10, 20, 30, 40, QRect(20, 40, 60, 80) },
        // 14/8 per unit: 3 units are 5.25 pixels, 4 units 7; the bottom edge at 7 units is 12.25.
        MappingCase { 8, 14, 1, 3, 2, 4, QRect(2, 5, 4, 7) },
        // 6/4 per unit: x 1 is 1.5, rounded up; right edge 3 units is 4.5, rounded up to 5.
        MappingCase { 6, 13, 1, 1, 2, 1, QRect(2, 2, 3, 1) }));

TEST(WindowLook, FixedSizeTitleButtonsAndFonts)
{
    WindowUnderTest w;
    const DialogUnits& units = w.window->units();
    EXPECT_EQ(w.window->size(), QSize(units.x(410), units.y(445)));
    // Equal minimum and maximum sizes keep the user from resizing the window.
    EXPECT_EQ(w.window->minimumSize(), w.window->maximumSize());
    const Qt::WindowFlags flags = w.window->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    // The window type is a group of bits, not a single flag. Qt::Dialog contains the bit of
    // Qt::Window, so a plain test for that bit would accept a dialog too.
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Window); // a button of its own in the task bar

    EXPECT_EQ(w.window->font().pointSize(), 10);
    // Only the first three families are fixed here; others may follow them.
    EXPECT_EQ(w.window->font().families().mid(0, 3),
        (QStringList { u("ＭＳ Ｐゴシック"), "MS PGothic", "IPAPGothic" }));
    // With neither Windows font installed, the Japanese Gothic of the set-up is the one used.
    const QString used = QFontInfo(w.window->font()).family();
    // QFontInfo names the font that was really matched, which depends on the fonts installed.
    EXPECT_TRUE(app::japaneseSansFamilies().contains(used) || used.contains("MS")) << used.toStdString();
    EXPECT_EQ(app::aboutBoxFont().families().first(), "MS UI Gothic");
    EXPECT_EQ(app::aboutBoxFont().pointSize(), 9);
}

TEST(WindowLook, HeadNameComboTextIsBlack)
{
    WindowUnderTest w;
    const QPalette palette = w.combo(ids::PieceCombo[0])->palette();
    for (QPalette::ColorRole role : { QPalette::Text, QPalette::ButtonText })
        EXPECT_EQ(palette.color(QPalette::Active, role), QColor(Qt::black));
}

TEST(WindowLook, IconHasBothSizesInSixteenColours)
{
    testing::qtApplication();
    WindowUnderTest w;
    const QList<QSize> sizes = w.window->windowIcon().availableSizes();
    EXPECT_TRUE(sizes.contains(QSize(16, 16)));
    EXPECT_TRUE(sizes.contains(QSize(32, 32)));
    for (int size : { 16, 32 }) {
        const QImage image = app::applicationIconImage(size).toImage();
        ASSERT_EQ(image.size(), QSize(size, size));
        std::set<QRgb> colours;
        bool transparent = false;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const QRgb pixel = image.pixel(x, y);
                // A fully transparent pixel does not count as a colour. The others are compared
                // with their alpha included.
                if (qAlpha(pixel) == 0)
                    transparent = true;
                else
                    colours.insert(pixel);
            }
        // The lower limit of 3 makes a blank or one-coloured picture fail.
        EXPECT_LE(colours.size(), 16u) << size;
        EXPECT_GE(colours.size(), 3u) << size;
        EXPECT_TRUE(transparent) << size;
    }
}

// An image stands in for a screen of the given pixel density.
QImage screenOf(int dpi)
{
    QImage image(1, 1, QImage::Format_RGB32);
    // An inch is 0.0254 metres, so 96 dpi are 3779.5 dots per metre, rounded to 3780.
    const int dotsPerMeter = qRound(dpi / 0.0254);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    return image;
}

// The device sets the number of pixels per point, so the same font needs more room on a denser
// screen. FrameAllowance is added once to the width and once to the height.
bool windowFits(const QFont& font, QSize available, const QPaintDevice* device)
{
    const QSize needed = DialogUnits::of(font, device).size(app::MainClientSize)
        + QSize(app::FrameAllowance, app::FrameAllowance);
    return needed.width() <= available.width() && needed.height() <= available.height();
}

TEST(SmallScreens, TheFontShrinksJustEnoughForTheWindowAndItsFrameToFit)
{
    testing::qtApplication();
    struct Case {
        const char* name;
        int dpi;
        QSize available; // the screen less a panel
        bool shrinks;
    };
    // The 1280x1024 screen needs no change at 96 dpi but a smaller font at 120, where a point
    // takes 1.25 times as many pixels.
    const Case cases[] = {
        { "1920x1080", 96, { 1920, 1052 }, false },
        { "1280x1024", 96, { 1280, 996 }, false },
        { "1366x768", 96, { 1366, 740 }, true },
        { "1280x1024 at 120 dpi", 120, { 1280, 996 }, true },
        { "1920x1080 at 120 dpi", 120, { 1920, 1052 }, false },
    };
    const QFont font = app::mainWindowFont();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage screen = screenOf(c.dpi);
        const QFont fitted = app::fittingFont(font, app::MainClientSize, c.available, &screen);
        EXPECT_EQ(fitted.families(), font.families());
        EXPECT_TRUE(windowFits(fitted, c.available, &screen)) << fitted.pointSizeF();
        EXPECT_EQ(fitted.pointSizeF() < font.pointSizeF(), c.shrinks) << fitted.pointSizeF();
        if (c.shrinks) {
            // Half a point more would not fit: no smaller than it has to be.
            QFont larger = fitted;
            larger.setPointSizeF(fitted.pointSizeF() + 0.5);
            EXPECT_FALSE(windowFits(larger, c.available, &screen)) << fitted.pointSizeF();
            EXPECT_GE(fitted.pointSizeF(), app::MinimumPointSize);
        }
    }
}

TEST(SmallScreens, TheFontStaysLegibleWhereNothingFits)
{
    testing::qtApplication();
    const QImage screen = screenOf(96);
    const QFont fitted = app::fittingFont(app::mainWindowFont(), app::MainClientSize, { 640, 480 }, &screen);
    // Where no permitted size fits, the font stops at the lower limit and the window stays larger
    // than the screen.
    EXPECT_EQ(fitted.pointSizeF(), app::MinimumPointSize);
    // A default-built QSize is -1 by -1 and describes no screen, so the font keeps its 10 points.
    EXPECT_EQ(app::fittingFont(app::mainWindowFont(), app::MainClientSize, {}, &screen).pointSizeF(), 10.0);
}

TEST(SmallScreens, OnALaptopScreenTheWholeWindowFitsWithEveryControlInItsPlace)
{
    const QSize available(1366, 740);
    WindowUnderTest w(WindowUnderTest::Screen { available });
    EXPECT_LT(w.window->font().pointSizeF(), 10.0);
    EXPECT_EQ(w.window->font().families(), app::mainWindowFont().families());
    const DialogUnits& units = w.window->units();
    // The size in dialog units is the same as on a large screen. The window gets smaller because
    // the units follow the smaller font.
    EXPECT_EQ(w.window->size(), QSize(units.x(410), units.y(445)));
    EXPECT_LE(w.window->height() + app::FrameAllowance, available.height());
    // The bottom row is inside the window.
    EXPECT_TRUE(w.window->rect().contains(w.control(ids::CloseButton)->geometry()));
    // Smaller units round differently, so the whole table is checked again.
    expectEveryControlInPlace(w);
}

// The main window lies inside the screen wherever it was about to go: a dialog centred on a
// screen shorter than itself would put its title bar above the top.
TEST(SmallScreens, TheMainWindowPlacesItselfInsideTheScreen)
{
    const QSize client(800, 700);
    const int frame = app::FrameAllowance;
    struct Case {
        const char* what;
        QRect available;
        QPoint at;
        QPoint placed;
    };
    // In the third case 900 + 800 passes the right edge at 1366, so x becomes 566 less the frame,
    // and y becomes 68 less the frame. In the last one the bottom edge would ask for a y above the
    // screen, and the top edge wins with 24. Coordinates may be negative, as on the screen that
    // begins at -1280.
    const Case cases[] = {
        { "fits where it is", { 0, 0, 1366, 740 }, { 100, 10 }, { 100, 10 } },
        { "centred above the top", { 0, 28, 1366, 740 }, { 283, -20 }, { 283, 28 } },
        { "past the right and bottom", { 0, 0, 1366, 768 }, { 900, 300 },
            { 1366 - 800 - frame, 768 - 700 - frame } },
        { "on a second screen to the left", { -1280, 0, 1280, 1024 }, { -1500, 50 }, { -1280, 50 } },
        { "taller than the screen: the title bar stays in", { 0, 24, 1024, 600 }, { 100, -50 }, { 100, 24 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(app::placedInside(client, c.available, c.at), c.placed);
    }

    // The real window, at its first showing.
    WindowUnderTest w;
    w.window->show();
    // The window system may still move the window after show returns, so the position is read only
    // once it is exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.window.get()));
    const QRect available = w.window->screen()->availableGeometry();
    EXPECT_GE(w.window->pos().y(), available.top());
    EXPECT_GE(w.window->pos().x(), available.left());
}

} // namespace
} // namespace varn

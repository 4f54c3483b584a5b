// The set finder window end to end on the real widgets (offscreen): picking targets as a player
// does, searching in the background, taking results into the main window, keeping and refusing
// pieces, the answer when nothing qualifies, and stopping or closing mid-search.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>
#include <new>
#include <sstream>
#include <system_error>
#include <thread>

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QSplitter>
#include <QStyleOptionFrame>
#include <QTableView>
#include <QTimer>

#include "app/dialog_units.h"
#include "app/found_set_model.h"
#include "app/set_finder_window.h"
#include "app/set_search_runner.h"
#include "catalogue/filters.h"
#include "catalogue/skill_effects.h"
#include "finder/finder.h"
#include "finder/listing/groups.h"
#include "finder/listing/orders.h"
#include "maximal_catalogue.h"
#include "support/small_disk.h"
#include "text/cp932.h"
#include "window/ordered_answer.h"
#include "window/rank_pager.h"
#include "window/result_ranks.h"
#include "window/set_groups.h"
#include "window_fixture.h"

namespace varn {
namespace {

using app::FoundSetModel;
using app::SetFinderWindow;
using testing::WindowUnderTest;

// These numbers index the per-system arrays, such as the totals that mainTotal reads, and they
// also serve as row numbers in systemCombo. They therefore have to agree with the catalogue's own
// numbering of skill systems.
constexpr int Attack = 31; // 攻撃
constexpr int Insight = 11; // 見切り
constexpr int Evasion = 58; // 回避性能
constexpr int Patience = 5000; // ms; generous, only a failing test waits this long
// Milliseconds, for waits that may span a whole search or count. qWaitFor returns as soon as its
// condition holds, so a large limit costs a passing test nothing.
constexpr int LongPatience = 120000;

// The literals in these tests are UTF-8 and mostly Japanese, so they are decoded explicitly here.
// Plain ASCII such as "7" is compared without it.
QString u(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// Types text key by key; QTest::keyClicks knows only ASCII keys.
void typeText(QWidget* widget, const QString& text)
{
    // The widget takes the character from the event's text, since the key code says nothing. One
    // event is sent per UTF-16 unit, so a character outside the basic plane would arrive as two
    // halves; the strings typed here have none.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

std::string sampleCatalogueBytes()
{
    // Binary mode hands the bytes over unchanged, which matters because the catalogue reader does
    // its own decoding. The path is fixed at build time through VARN_DATA_DIR.
    std::ifstream file(std::string(VARN_DATA_DIR) + "/varn_all_s.csv", std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// The main window on the bundled sample catalogue, with its set finder open.
class SetFinder : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so the main window starts fresh every
    // time. What does carry over from test to test is the settings and the history file, which
    // SetUp clears.
    WindowUnderTest w { WindowUnderTest::CatalogueBytes { sampleCatalogueBytes() } };
    // Not owned here: the finder goes when the main window in `w` goes, so the pointer must not be
    // used after that.
    SetFinderWindow* finder = nullptr;

    // The settings and the history file go before the click on the button, because a finder reads
    // its history as it is built. A failed ASSERT in here makes GoogleTest skip the test body, so
    // the tests can use `finder` without checking it for null.
    void SetUp() override
    {
        // As at first: no setting remembered.
        QSettings().remove(QString::fromLatin1(SetFinderWindow::NoNegativeSetting));
        QSettings().remove(QString::fromLatin1(SetFinderWindow::HistorySetting));
        // Often there is no such file yet; remove() then just returns false, which is ignored.
        QFile::remove(SetFinderWindow::historyPath());
        w.click(ids::SetFinderButton);
        finder = w.window->setFinder();
        ASSERT_NE(finder, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(finder));
    }

    // Finds a child by object name and type, at any depth, so both the name and the Widget
    // argument must match the window's. A function that returns a value cannot use ASSERT, so a
    // wrong name is reported with EXPECT and the null pointer is still returned.
    template <class Widget> Widget* part(const char* name) const
    {
        auto* widget = finder->findChild<Widget*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QString status() const { return part<QLabel>("status")->text(); }
    FoundSetModel& model() const { return finder->results(); }
    QTableView* table() const { return finder->resultView(); }

    // Types into the effect field and clicks the offered line `label`.
    void pickEffect(const char* typed, const char* label)
    {
        QLineEdit* field = part<QLineEdit>("effectField");
        // The count before the pick, so that the last wait can tell that exactly one target was
        // added, whatever the list held already.
        const int before = part<QListWidget>("targetList")->count();
        // setFocus gives a widget the keyboard only when its window is active, so the window is
        // activated first.
        finder->activateWindow();
        field->setFocus();
        typeText(field, u(typed));
        QAbstractItemView* popup = field->completer()->popup();
        ASSERT_TRUE(QTest::qWaitFor([&] { return popup->isVisible(); }, Patience));
        // Looked up in the popup's own model, so a label the completer filtered out fails the test
        // even if the effect exists.
        const QModelIndex line = offeredLine(popup, u(label));
        ASSERT_TRUE(line.isValid()) << label;
        // A line below the visible part of the popup has a rectangle outside the viewport, and a
        // click at its centre would miss; scrolling brings it inside.
        popup->scrollTo(line);
        QTest::mouseClick(popup->viewport(), Qt::LeftButton, {}, popup->visualRect(line).center());
        // The target may be added after the click has returned, so the list is watched rather than
        // read once.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return part<QListWidget>("targetList")->count() == before + 1; }, Patience));
    }

    // Compares the whole shown text, not a part of it. When no line matches, the result is an
    // invalid index, which callers test with isValid().
    static QModelIndex offeredLine(QAbstractItemView* popup, const QString& label)
    {
        for (int row = 0; row < popup->model()->rowCount(); ++row) {
            const QModelIndex index = popup->model()->index(row, 0);
            if (index.data().toString() == label)
                return index;
        }
        return {};
    }

    // Clicks the button as a player does, then waits. A test that expects the search to be refused
    // has to click the button itself, as there is nothing to wait for.
    void search()
    {
        QTest::mouseClick(part<QPushButton>("searchButton"), Qt::LeftButton);
        waitUntilShown();
    }
    // Until the search under way, if any, is done and its first rows are shown.
    void waitUntilShown() const
    {
        // Both conditions are needed. A changed condition first leaves a search pending, and in
        // that interval the finder is not yet busy; waiting for busy() alone could return with the
        // old answer still on show. A failure here ends only this helper, and the calling test
        // goes on unless it checks HasFailure().
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return !finder->busy() && !finder->searchPending(); }, LongPatience));
    }
    // Chooses item `item` of 並び順, which is to be `text`, and waits for the answer; the statuses
    // told while the order's searches ran.
    QStringList chooseOrder(int item, const QString& text) const
    {
        QStringList told;
        // Connected before the order changes, so that the first signal is not missed. The status
        // is copied at each `ordering` signal because the text is replaced once the answer is in.
        const QMetaObject::Connection watching = QObject::connect(
            &finder->runner(), &app::SetSearchRunner::ordering, finder, [&] { told << status(); });
        // Ties the bare item number to its name: if the items of the box are rearranged, this
        // fails rather than some comparison of sets further on.
        EXPECT_EQ(part<QComboBox>("order")->itemText(item), text);
        part<QComboBox>("order")->setCurrentIndex(item);
        waitUntilShown();
        // The lambda holds a reference to the local list, so the connection must be gone before
        // this function returns.
        QObject::disconnect(watching);
        return told;
    }
    // Goes from the row on show to its rank in the whole answer, and from there to the set. The
    // model has no set for a rank whose page is not made yet, so wait for shownRowsReady() or
    // waitUntilShown() first.
    const finder::FoundSet& shownSet(int row) const
    {
        const finder::FoundSet* set = model().foundSetAt(model().rankOf(row));
        EXPECT_NE(set, nullptr) << row;
        // Something for the reference to point to when the set is missing: the failure is already
        // recorded, and the caller's comparison then fails instead of crashing.
        static const finder::FoundSet none;
        return set ? *set : none;
    }

    // What the finder library answers for these targets with the window's default options.
    finder::SearchOptions optionsFor(std::vector<finder::Target> targets) const
    {
        // The fields not set here keep the library's defaults. Comparing counts with the window
        // works only as long as those defaults agree with the window's first state, such as level
        // 7 and three weapon slots.
        finder::SearchOptions options;
        options.targets = std::move(targets);
        options.noNegativeSkills = true; // the box is on at first
        return options;
    }

    // The main window's total of a skill system.
    int mainTotal(int system) const
    {
        // Computed from the main window's logic at each call, so it reflects the set taken last.
        // The cast is for the array index; `system` must be a valid system number.
        return w.logic().build().points(PointRow::Total)[static_cast<size_t>(system)];
    }

    QStringList mainActiveSkills() const { return w.rows(ids::ActiveSkillList); }

    // The text as the player reads it. It holds a placeholder while the row is still being made,
    // so wait for the rows before comparing.
    QString cell(int row, int column) const { return model().index(row, column).data().toString(); }
};

TEST_F(SetFinder, OpensFromTheButtonAndCtrlFAsOneNonModalWindowThatKeepsItsTargets)
{
    EXPECT_EQ(finder->windowTitle(), u("セット検索"));
    EXPECT_FALSE(finder->isModal());
    EXPECT_TRUE(finder->isWindow());
    EXPECT_NE(finder->minimumSize(), finder->maximumSize()); // resizable
    EXPECT_EQ(part<QSpinBox>("level")->value(), 7);
    EXPECT_EQ(part<QSpinBox>("weaponSlots")->value(), 3);

    ASSERT_TRUE(finder->addTarget({ Attack, 25 }));
    // An unusual size, so that finding it again after reopening shows that it was kept.
    finder->resize(900, 600);
    finder->close();
    EXPECT_FALSE(finder->isVisible());

    // The main window's filters changed meanwhile: the finder starts from them when it reopens.
    w.click(ids::FemaleRadio);
    w.click(ids::GunnerRadio);
    // focusWidget() and the shortcut need the main window to be the active one, and activation is
    // only a request to the window system, hence the wait before the key.
    w.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.window.get()));
    QTest::keyClick(w.window->focusWidget(), Qt::Key_F, Qt::ControlModifier);
    // Reopening shows the same object again instead of building a second one. That is how the
    // target and the size survive, whereas gender and class are read anew from the main window.
    EXPECT_EQ(w.window->setFinder(), finder);
    EXPECT_TRUE(finder->isVisible());
    EXPECT_EQ(finder->size(), QSize(900, 600));
    EXPECT_EQ(part<QListWidget>("targetList")->count(), 1);
    EXPECT_EQ(part<QComboBox>("gender")->currentIndex(), 2);
    EXPECT_EQ(part<QComboBox>("class")->currentIndex(), 2);

    // The main window stays usable while the finder is open.
    w.pick(ids::PieceCombo[0], 1);
    // Picking the piece must change the grid at once; an entry still at "0" would mean the main
    // window did not take the input.
    EXPECT_NE(w.grid(0, 0), "0");
}

TEST_F(SetFinder, TypedSkillNameOffersItsEffectsWithSystemAndPoints)
{
    QLineEdit* field = part<QLineEdit>("effectField");
    finder->activateWindow();
    field->setFocus();
    typeText(field, u("攻撃"));
    QAbstractItemView* popup = field->completer()->popup();
    ASSERT_TRUE(QTest::qWaitFor([&] { return popup->isVisible(); }, Patience));
    for (const char* label :
        { "攻撃力UP【小】 — 攻撃 10", "攻撃力UP【中】 — 攻撃 15", "攻撃力UP【大】 — 攻撃 25" })
        EXPECT_TRUE(offeredLine(popup, u(label)).isValid()) << label;
    // A system that does not match the typed text must be gone from the popup, or the list would
    // merely be sorted and not filtered.
    EXPECT_FALSE(offeredLine(popup, u("見切り+1 — 見切り 15")).isValid());
    // Best match first: the effects named 攻撃…, not those that merely contain it.
    EXPECT_EQ(popup->model()->index(0, 0).data().toString(), u("攻撃力UP【小】 — 攻撃 10"));
    // The completer's current completion must be the top line of the popup, so the two cannot
    // disagree about the best match.
    EXPECT_EQ(field->completer()->currentCompletion(), u("攻撃力UP【小】 — 攻撃 10"));

    // Emptied first, or the new text would be appended to the old one.
    field->clear();
    typeText(field, u("見切り"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return popup->isVisible(); }, Patience));
    // The last of the three, 心眼, does not contain the typed word in its own name. It is offered
    // because its skill system does, and it comes after the effects whose names match.
    ASSERT_EQ(popup->model()->rowCount(), 3);
    EXPECT_EQ(popup->model()->index(0, 0).data().toString(), u("見切り+1 — 見切り 15"));
    EXPECT_EQ(popup->model()->index(2, 0).data().toString(), u("心眼 — 見切り 10"));
}

TEST_F(SetFinder, SameSystemTwiceIsRefusedWithAWordWhy)
{
    pickEffect("攻撃", "攻撃力UP【大】 — 攻撃 25");
    // A successful pick empties the field, ready for the next skill.
    EXPECT_EQ(part<QLineEdit>("effectField")->text(), QString());
    part<QComboBox>("systemCombo")->setCurrentIndex(Attack);
    part<QSpinBox>("pointsSpin")->setValue(10);
    QTest::mouseClick(part<QPushButton>("addTarget"), Qt::LeftButton);
    // The refusal goes by the system alone: 10 points differ from the 25 already listed, yet the
    // count stays at 1 and the listed target is not changed.
    EXPECT_EQ(part<QListWidget>("targetList")->count(), 1);
    EXPECT_TRUE(part<QLabel>("targetMessage")->text().contains(u("既に目標にあります")))
        << part<QLabel>("targetMessage")->text().toStdString();

    part<QComboBox>("systemCombo")->setCurrentIndex(Insight);
    QTest::mouseClick(part<QPushButton>("addTarget"), Qt::LeftButton);
    // The name in brackets is the effect those points reach. In this system 10 points give 心眼 and
    // 15 give 見切り+1, so the name has to follow when the points are edited below.
    EXPECT_EQ(part<QListWidget>("targetList")->item(1)->text(), u("見切り 10 以上 (心眼)"));
    EXPECT_EQ(part<QLabel>("targetMessage")->text(), QString());

    // The points of a listed target change in place.
    part<QListWidget>("targetList")->setCurrentRow(1);
    // This box edits the target of the current row, so a row must be selected first; selecting it
    // enables the box and loads that target's points.
    QSpinBox* points = part<QSpinBox>("targetPoints");
    ASSERT_TRUE(points->isEnabled());
    EXPECT_EQ(points->value(), 10);
    points->setValue(15);
    EXPECT_EQ(part<QListWidget>("targetList")->item(1)->text(), u("見切り 15 以上 (見切り+1)"));
    // The edit must not lose the selection, or the next step of the spin box would have no target
    // to change.
    EXPECT_EQ(part<QListWidget>("targetList")->currentRow(), 1);

    // A refusal is told until the list changes.
    QTest::mouseClick(part<QPushButton>("addTarget"), Qt::LeftButton);
    EXPECT_FALSE(part<QLabel>("targetMessage")->text().isEmpty());
    part<QListWidget>("targetList")->setCurrentRow(0);
    QTest::mouseClick(part<QPushButton>("removeTarget"), Qt::LeftButton);
    // Compares the targets themselves and not the list's text: the edited 15 must have reached the
    // data, and removing row 0 must have left the other target alone.
    EXPECT_EQ(finder->targets().list(), (std::vector<SkillTarget> { { Insight, 15 } }));
    EXPECT_EQ(part<QLabel>("targetMessage")->text(), QString());
}

TEST_F(SetFinder, SearchCountsAsTheLibraryDoesAndEveryWayOfTakingASetActivatesTheTargets)
{
    pickEffect("攻撃", "攻撃力UP【大】 — 攻撃 25");
    pickEffect("見切", "見切り+1 — 見切り 15");
    // The spy exists before the search starts, so it also records progress reported during the
    // click.
    QSignalSpy progress(&finder->runner(), &app::SetSearchRunner::progressed);
    search();

    const finder::SearchOptions options = optionsFor({ { Attack, 25 }, { Insight, 15 } });
    const finder::SearchResult expected = finder::findSets(*w.catalogue, options);
    // More than two pages of results, so that paging down really leaves the first page.
    ASSERT_GT(expected.count(), static_cast<std::uint64_t>(2 * FoundSetModel::PageSize));
    EXPECT_EQ(status(), u("該当 %1 件").arg(expected.count()));
    ASSERT_GE(progress.count(), 1);
    EXPECT_EQ(progress.back().at(0).toDouble(), 1.0);
    EXPECT_EQ(part<QProgressBar>("progress")->value(), part<QProgressBar>("progress")->maximum());

    // The shown rows from the top, then paging on with the keys, in the library's order.
    EXPECT_EQ(model().top(), 0u);
    ASSERT_GT(model().rowCount(), 5);
    EXPECT_EQ(model().total(), expected.count());
    std::vector<finder::FoundSet> listed;
    finder::SearchResult::Stream stream = expected.stream();
    // The size is tested before next() is called, so the stream is not advanced past what is kept.
    // Three pages are enough for the checks below, which stay near the start.
    for (finder::FoundSet set; listed.size() < 3 * FoundSetModel::PageSize && stream.next(set);)
        listed.push_back(set);
    // Compares pieces and decorations at each visible rank with the library's list. An ASSERT
    // inside a lambda leaves only the lambda; the rank is checked against the list's size before
    // it is used as an index.
    const auto checkShown = [&] {
        for (int row = 0; row < model().rowCount(); ++row) {
            const std::uint64_t rank = model().rankOf(row);
            ASSERT_LT(rank, listed.size());
            ASSERT_EQ(shownSet(row).rows, listed[rank].rows) << rank;
            ASSERT_EQ(shownSet(row).decorations, listed[rank].decorations) << rank;
        }
    };
    checkShown();
    table()->setFocus();
    for (int page = 0; page < 4; ++page)
        QTest::keyClick(table(), Qt::Key_PageDown);
    EXPECT_GT(model().top(), 0u);
    // After paging, the rows may still be in the making on a worker thread, and shownSet would
    // find nothing for them.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model().shownRowsReady(); }, Patience));
    checkShown();
    // Back to rank 0 also matters for the loop below, which takes the row number plus one to be
    // the rank told in the status.
    QTest::keyClick(table(), Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(model().top(), 0u);

    // One way of taking a set, with the row it is tried on. The rows differ (first, sixth and
    // last), so a way that took a fixed row would be caught.
    struct Way {
        const char* name;
        int row;
        std::function<void(int)> take;
    };
    const Way ways[] = {
        { "double-click", 0,
            [&](int row) {
                const QRect place = table()->visualRect(model().index(row, 1));
                QTest::mouseDClick(table()->viewport(), Qt::LeftButton, {}, place.center());
            } },
        { "Enter", 5,
            [&](int row) {
                table()->setFocus();
                table()->setCurrentIndex(model().index(row, 0));
                QTest::keyClick(table(), Qt::Key_Return);
            } },
        { "the button", model().rowCount() - 1,
            [&](int row) {
                table()->setCurrentIndex(model().index(row, 0));
                QTest::mouseClick(part<QPushButton>("useButton"), Qt::LeftButton);
            } },
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        // Clears the head piece before each way, so that a way that does nothing cannot pass on
        // what the previous one left behind.
        w.pick(ids::PieceCombo[0], 0); // something to undo
        way.take(way.row);
        EXPECT_EQ(status(), u("%1 番目のセットをメインウィンドウに読み込みました").arg(way.row + 1));
        for (size_t p = 0; p < PartCount; ++p) {
            // An empty part is blank text in the main window but なし in the finder's table, so the
            // blank is translated before comparing.
            const QString shown = w.combo(ids::PieceCombo[p])->currentText();
            EXPECT_EQ(shown.isEmpty() ? u("なし") : shown,
                cell(way.row, FoundSetModel::FirstPieceColumn + static_cast<int>(p)))
                << p;
            // The level searched for must be taken along with the pieces, since the totals depend
            // on it.
            EXPECT_EQ(w.combo(ids::LevelCombo[p])->currentText(), "7") << p;
        }
        // At least, not exactly: a set qualifies with more points than asked for.
        EXPECT_GE(mainTotal(Attack), 25);
        EXPECT_GE(mainTotal(Insight), 15);
        EXPECT_TRUE(mainActiveSkills().contains(u("攻撃力UP【大】")))
            << mainActiveSkills().join(",").toStdString();
        // The effect's name is looked up from the actual total, because a set may exceed the 15
        // points asked for and reach a higher effect than the one picked.
        EXPECT_TRUE(mainActiveSkills().contains(
            QString::fromStdString(text::toUtf8(*lookUpEffect(Insight, mainTotal(Insight))))));
        // The two windows must agree on the active skills and on their order, joined here as the
        // table joins them.
        EXPECT_EQ(cell(way.row, FoundSetModel::SkillsColumn), mainActiveSkills().join(u("、")));
        EXPECT_TRUE(finder->isVisible());
    }
}

TEST_F(SetFinder, NoResultShowsHowFarEachTargetGetsAndListsTheClosestSets)
{
    for (SkillTarget target :
        { SkillTarget { Attack, 25 }, SkillTarget { Insight, 25 }, SkillTarget { Evasion, 15 } })
        ASSERT_TRUE(finder->addTarget(target));
    search();
    QLabel* reachable = part<QLabel>("reachable");
    EXPECT_TRUE(reachable->isVisible());

    const finder::SearchOptions options = optionsFor({ { Attack, 25 }, { Insight, 25 }, { Evasion, 15 } });
    // Makes sure that the catalogue really has no such set; otherwise the list of closest sets
    // would not be shown at all.
    ASSERT_EQ(finder::findSets(*w.catalogue, options).count(), 0u);
    const finder::ClosestSets closest = finder::findClosestSets(*w.catalogue, options);
    ASSERT_GT(closest.shortfall, 0);
    EXPECT_EQ(status(),
        u("該当 0 件 — 最も近いセット %1 件（不足 合計 %2）")
            .arg(closest.sets.count())
            .arg(closest.shortfall));
    const QStringList lines = reachable->text().split('\n');
    ASSERT_EQ(lines.size(), 5);
    EXPECT_TRUE(lines[4].contains(u("合わせて %1").arg(closest.shortfall))) << lines[4].toStdString();

    // The closest sets in the library's order, each with what each target lacks.
    EXPECT_EQ(model().total(), closest.sets.count());
    EXPECT_FALSE(table()->isColumnHidden(FoundSetModel::ShortfallColumn));
    EXPECT_EQ(model().headerData(FoundSetModel::ShortfallColumn, Qt::Horizontal).toString(), u("不足"));
    finder::SearchResult::Stream stream = closest.sets.stream();
    finder::SetDescriber describer(*w.catalogue, options);
    finder::FoundSet set;
    // Stops at five rows or when either side runs out. The stream advances by one set per row,
    // which keeps the two in step.
    for (int row = 0; row < std::min(model().rowCount(), 5) && stream.next(set); ++row) {
        ASSERT_EQ(shownSet(row).rows, set.rows) << row;
        const QString lacking = cell(row, FoundSetModel::ShortfallColumn);
        EXPECT_EQ(lacking.toStdString(),
            text::toUtf8(finder::shortfallText(*w.catalogue, options, describer.describe(set))));
        EXPECT_FALSE(lacking.isEmpty());
    }
    // Taken as any result is.
    finder->takeResult(0);
    EXPECT_EQ(status(), u("1 番目のセットをメインウィンドウに読み込みました"));
    // Only what is missing counts: a surplus in one target does not make up for a lack in another.
    // With 30 of 25 and 20 of 25 points the shortfall is 5, not 0.
    int lackingInMain = 0;
    for (const finder::Target& target : options.targets)
        lackingInMain += std::max(0, target.points - mainTotal(target.system));
    EXPECT_EQ(lackingInMain, closest.shortfall);
    const char* names[] = { "攻撃 25 以上 → ", "見切り 25 以上 → ", "回避性能 15 以上 → " };
    for (size_t i = 0; i < 3; ++i) {
        // The most points target i can reach while the other targets are met. A negative answer
        // means that the others already cannot be met together, and this gets its own wording.
        const int reached = finder::maxReachablePoints(*w.catalogue, options, i);
        const QString expected = u("・") + u(names[i])
            + (reached < 0 ? u("ほかの目標だけでも満たせません") : u("最大 %1").arg(reached));
        EXPECT_EQ(lines[static_cast<int>(i) + 1], expected);
    }
}

// A search that runs out of memory tells the player so in the window, which stays usable: the
// next search runs as usual. One that cannot start its helper threads finds what it always does.
TEST_F(SetFinder, ASearchThatFailsSaysWhyAndTheNextOneRuns)
{
    ASSERT_TRUE(finder->addTarget({ Attack, 10 }));
    // Counted by the library directly, without the failing hooks below, so it is the true number
    // that both the undisturbed and the helperless search must show.
    const QString found
        = u("該当 %1 件").arg(finder::findSets(*w.catalogue, optionsFor({ { Attack, 10 } })).count());
    struct Case {
        const char* what;
        bool atCreation;
        const char* told; // nullptr: the usual status
    };
    for (const Case& c : { Case { "memory runs out", false, "メモリが足りず" },
             Case { "a thread cannot be created", true, nullptr } }) {
        SCOPED_TRACE(c.what);
        finder::SearchControl counting;
        counting.threads = 3;
        // Takes the flag by value, because the runner keeps the function after this pass of the
        // loop. One function serves both hooks: called before a thread is created it refuses
        // thread 2, and called from a started thread it throws in thread 0.
        auto fail = [atCreation = c.atCreation](int thread) {
            if (atCreation && thread == 2)
                throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
            if (!atCreation && thread == 0)
                throw std::bad_alloc();
        };
        (c.atCreation ? counting.beforeThread : counting.threadStarted) = fail;
        finder->runner().setCounting(counting);
        search();
        // Running out of memory ends the search with a reason and no rows. Failing to create a
        // helper is no error for the player: the threads that did start do the whole count, and
        // the result is the same.
        if (c.told) {
            EXPECT_TRUE(status().startsWith(u("検索できません: ") + u(c.told))) << status().toStdString();
            EXPECT_EQ(model().rowCount(), 0);
        } else {
            EXPECT_EQ(status(), found);
            EXPECT_GT(model().rowCount(), 0);
        }
    }
    // An empty control takes the failing hooks out, so the last search also shows that the failed
    // one left nothing behind.
    finder->runner().setCounting({});
    search();
    EXPECT_EQ(status(), found);
}

TEST_F(SetFinder, EveryChangeOfAConditionSearchesAgainAndTheOldRowsCannotBeTakenMeanwhile)
{
    ASSERT_TRUE(finder->addTarget({ Attack, 15 }));
    ASSERT_TRUE(finder->addTarget({ Insight, 10 }));
    search();
    ASSERT_GT(model().total(), 0u);
    // Carried along through the loop: each change is applied to the window and to these options,
    // and they add up. The last comparison therefore covers all the changes together.
    finder::SearchOptions expected = optionsFor({ { Attack, 15 }, { Insight, 10 } });

    // A change made in the window, and the same change made to the library's options. A new
    // condition belongs in both.
    struct Change {
        const char* what;
        std::function<void()> change;
        std::function<void(finder::SearchOptions&)> same;
    };
    const Change changes[] = {
        { "レベル 7 → 6", [&] { part<QSpinBox>("level")->setValue(6); },
            [](finder::SearchOptions& o) { o.level = 6; } },
        { "職業", [&] { part<QComboBox>("class")->setCurrentIndex(Blademaster); },
            [](finder::SearchOptions& o) { o.fightingClass = Blademaster; } },
        { "武器スロット", [&] { part<QSpinBox>("weaponSlots")->setValue(1); },
            [](finder::SearchOptions& o) { o.weaponSlots = 1; } },
        { "a target's points",
            [&] {
                // The points box works on the current row, so the first target is selected before
                // its points are set.
                part<QListWidget>("targetList")->setCurrentRow(0);
                part<QSpinBox>("targetPoints")->setValue(10);
            },
            [](finder::SearchOptions& o) { o.targets[0].points = 10; } },
        { "least defence", [&] { part<QSpinBox>("minDefence")->setValue(30); },
            [](finder::SearchOptions& o) { o.minDefence = 30; } },
        { "least fire resistance", [&] { part<QLineEdit>("minResist0")->setText(u("２")); },
            [](finder::SearchOptions& o) { o.minResistance[0] = 2; } },
        { "free slots", [&] { part<QSpinBox>("minFreeSlots")->setValue(1); },
            [](finder::SearchOptions& o) { o.minFreeSlots = 1; } },
        { "マイナススキルなし off", [&] { part<QCheckBox>("noNegative")->setChecked(false); },
            [](finder::SearchOptions& o) { o.noNegativeSkills = false; } },
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        const QString before = status();
        // The head piece is cleared so that the check after the refused take can tell that nothing
        // was loaded.
        w.pick(ids::PieceCombo[0], 0);
        // No event is processed between this change and the checks that follow: the rows have to
        // turn stale as part of the change itself, not when the new search begins.
        change.change();
        // Until the new answer is in, the old rows are grey and refused.
        EXPECT_TRUE(model().stale());
        EXPECT_EQ(model().index(0, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::gray));
        finder->takeResult(0);
        EXPECT_TRUE(status().contains(u("古くなっています"))) << status().toStdString();
        EXPECT_EQ(w.combo(ids::PieceCombo[0])->currentIndex(), 0) << "nothing was taken";

        waitUntilShown();
        // Only now do the options follow, so that the library's answer is compared with the
        // finished search.
        change.same(expected);
        EXPECT_FALSE(model().stale());
        EXPECT_EQ(status(), u("該当 %1 件").arg(finder::findSets(*w.catalogue, expected).count()));
        EXPECT_EQ(model().total(), finder::findSets(*w.catalogue, expected).count());
    }

    // Taking a row now takes the set of the conditions on show: level 6 and the rest.
    ASSERT_GT(model().total(), 0u);
    // The sixth level comes from the first change in the list; a set taken with the level of the
    // first search would show 7.
    finder->takeResult(0);
    for (size_t p = 0; p < PartCount; ++p)
        EXPECT_EQ(w.combo(ids::LevelCombo[p])->currentText(), "6") << p;

    // A resistance that is no number is told and searches nothing.
    part<QLineEdit>("minResist3")->setText(u("たくさん"));
    // Nothing may even be pending: a search started later with the last valid conditions would
    // answer something the fields do not say.
    EXPECT_FALSE(finder->searchPending());
    EXPECT_FALSE(finder->runner().isSearching());
    EXPECT_EQ(status(), u("龍耐性の下限は -999～999 の整数か、空欄 (指定なし) にしてください"));
    EXPECT_TRUE(model().stale());
    part<QLineEdit>("minResist3")->clear();
    // Checked without any wait: with the field empty the conditions equal those of the answer on
    // show, so the rows become valid again with no new search.
    EXPECT_FALSE(model().stale()) << "back to the conditions on show";
}

// The box is on at first, its state is remembered for the next window, and a search loaded from a
// file sets it as the file says.
TEST_F(SetFinder, NoNegativeSkillsIsOnAtFirstRememberedAndTakenFromALoadedSearch)
{
    QCheckBox* box = part<QCheckBox>("noNegative");
    EXPECT_TRUE(box->isEnabled());
    EXPECT_TRUE(box->isChecked());
    ASSERT_TRUE(finder->addTarget({ Attack, 10 }));
    std::optional<FinderConditions> asked = finder->conditions();
    ASSERT_TRUE(asked);
    EXPECT_TRUE(asked->noNegativeSkills);

    box->setChecked(false);
    // The default passed here is true, so reading false proves that the setting was written and
    // not merely absent.
    EXPECT_FALSE(QSettings().value(QString::fromLatin1(SetFinderWindow::NoNegativeSetting), true).toBool());
    ASSERT_TRUE(finder->conditions());
    EXPECT_FALSE(finder->conditions()->noNegativeSkills);

    asked->noNegativeSkills = true;
    finder->restoreSearch(*asked);
    // The restored search wins over the remembered setting, which was set to off just before.
    EXPECT_TRUE(box->isChecked());
    ASSERT_TRUE(finder->conditions());
    EXPECT_TRUE(finder->conditions()->noNegativeSkills);
}

TEST_F(SetFinder, CtrlCCopiesTheSelectedRowsWithAHeaderLine)
{
    ASSERT_TRUE(finder->addTarget({ Attack, 15 }));
    search();
    ASSERT_GE(model().rowCount(), 3);
    table()->setFocus();
    // The selection names column 0 only; the Rows flag widens it to whole rows.
    table()->selectionModel()->select(QItemSelection(model().index(1, 0), model().index(2, 0)),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QTest::keyClick(table(), Qt::Key_C, Qt::ControlModifier);
    // The last line ends with a line break, and skipping empty parts drops the empty piece after
    // it. Two rows and the header make three lines.
    const QStringList lines = QApplication::clipboard()->text().split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    const QStringList header = lines[0].split('\t');
    // The rank comes first and is no column of the model, so the text has one field more than the
    // table and model column c is field c + 1.
    ASSERT_EQ(header.size(), FoundSetModel::ColumnCount + 1);
    EXPECT_EQ(header[0], u("順位"));
    EXPECT_EQ(header[1 + FoundSetModel::SkillsColumn], u("発動スキル"));
    for (int row = 1; row <= 2; ++row) {
        const QStringList fields = lines[row].split('\t');
        ASSERT_EQ(fields.size(), FoundSetModel::ColumnCount + 1);
        EXPECT_EQ(fields[0], QString::number(row + 1));
        for (int column = 0; column < FoundSetModel::ColumnCount; ++column)
            EXPECT_EQ(fields[column + 1], cell(row, column)) << column;
    }
}

// The first `count` sets of the library's listing.
std::vector<finder::FoundSet> firstSets(const finder::SearchResult& result, size_t count)
{
    std::vector<finder::FoundSet> sets;
    finder::SearchResult::Stream stream = result.stream();
    // The size is checked before the stream is asked, so no set is made in vain. A shorter listing
    // simply yields fewer sets.
    for (finder::FoundSet set; sets.size() < count && stream.next(set);)
        sets.push_back(set);
    return sets;
}

TEST_F(SetFinder, JumpsStopsAndResetsMidPageLeaveOnlyTheRightSetsAtTheirRanks)
{
    ASSERT_TRUE(finder->addTarget({ Attack, 10 }));
    search();
    const finder::SearchResult expected = finder::findSets(*w.catalogue, optionsFor({ { Attack, 10 } }));
    ASSERT_GT(expected.count(), 20000u);
    // The jumps below go to ranks 15000, 18000 and 19000, so the first 20000 sets cover them
    // together with the rows shown after them.
    const std::vector<finder::FoundSet> sets = firstSets(expected, 20000);
    // Every produced row on show is the library's set at its rank.
    const auto consistent = [&] {
        EXPECT_EQ(model().total(), expected.count());
        for (int row = 0; row < model().rowCount(); ++row) {
            const std::uint64_t rank = model().rankOf(row);
            // Rows not made yet are passed over, which allows the check in the middle of a page.
            // What is there already must be right; how much is there does not matter.
            if (const finder::FoundSet* set = model().foundSetAt(rank)) {
                ASSERT_LT(rank, sets.size());
                ASSERT_EQ(set->rows, sets[rank].rows) << rank;
                ASSERT_EQ(set->decorations, sets[rank].decorations) << rank;
                ASSERT_EQ(model().headerData(row, Qt::Vertical).toString(), QString::number(rank + 1));
            }
        }
    };
    // Kind 0 is a rank, and kind 1 is a value of the key the answer is ordered by, here the
    // defence.
    const auto jumpTo = [&](int kind, const QString& value) {
        part<QComboBox>("jumpKind")->setCurrentIndex(kind);
        part<QLineEdit>("jumpField")->setText(value);
        QTest::mouseClick(part<QPushButton>("jumpButton"), Qt::LeftButton);
    };

    // By rank: the row asked for is on show and current.
    jumpTo(0, u("15000"));
    // Players count from 1 and the model from 0, so rank 15000 puts 14999 at the top.
    EXPECT_EQ(model().top(), 14999u);
    EXPECT_EQ(table()->currentIndex().row(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model().shownRowsReady(); }, LongPatience));
    consistent();
    // The bar's value is derived from the top rank through RankScroll, so the expectation uses the
    // same conversion instead of assuming one step for each rank.
    EXPECT_EQ(part<QScrollBar>("rankBar")->value(),
        RankScroll(model().total(), model().visibleRows()).valueOf(model().top()));

    // By defence: the first set at or below it.
    const std::int64_t defence = sets[12345].defence;
    // Watches from before the click, because the rank may be found while the click is handled and
    // a later spy would wait in vain.
    QSignalSpy found(&model(), &FoundSetModel::rankFound);
    jumpTo(1, QString::number(defence));
    // The answer may come while the click is still being handled, before any wait.
    ASSERT_TRUE(!found.isEmpty() || found.wait(LongPatience));
    EXPECT_EQ(model().rankOf(table()->currentIndex().row()), model().top());
    ASSERT_TRUE(QTest::qWaitFor([&] { return model().foundSetAt(model().top()) != nullptr; }, LongPatience));
    EXPECT_LE(model().foundSetAt(model().top())->defence, defence);
    if (model().top() > 0) {
        // The set just before must have a higher defence; otherwise the jump went too far and
        // skipped sets with the same value.
        EXPECT_GT(sets[model().top() - 1].defence, defence);
    }
    consistent();

    // A stop while a page is produced: what is there stays right, and moving on produces the rest.
    jumpTo(0, u("18000"));
    // Stops at once after the jump, when the page may be empty, partial or complete. The checks
    // have to hold in each of these cases.
    finder->stopSearch();
    consistent();
    table()->setFocus();
    QTest::keyClick(table(), Qt::Key_PageUp);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model().shownRowsReady(); }, LongPatience));
    consistent();

    // A new search while a page is produced: the new answer from its first set.
    jumpTo(0, u("19000"));
    // The change comes while rows of the old answer may still be under way. None of them may turn
    // up among the rows of the new one, which is compared from rank 0.
    part<QSpinBox>("level")->setValue(5);
    waitUntilShown();
    finder::SearchOptions level5 = optionsFor({ { Attack, 10 } });
    level5.level = 5;
    const finder::SearchResult other = finder::findSets(*w.catalogue, level5);
    EXPECT_EQ(model().total(), other.count());
    EXPECT_EQ(model().top(), 0u);
    const std::vector<finder::FoundSet> first = firstSets(other, static_cast<size_t>(model().rowCount()));
    for (int row = 0; row < model().rowCount(); ++row)
        ASSERT_EQ(shownSet(row).rows, first[static_cast<size_t>(row)].rows) << row;

    // Out of range is told.
    jumpTo(0, u("0"));
    EXPECT_TRUE(status().startsWith(u("順位は 1～"))) << status().toStdString();
}

TEST_F(SetFinder, TheScrollBarSpansTheWholeAnswerAndItsEndShowsTheLastSets)
{
    ASSERT_TRUE(finder->addTarget({ Attack, 10 }));
    search();
    QScrollBar* bar = part<QScrollBar>("rankBar");
    const std::uint64_t total = model().total();
    ASSERT_GT(total, static_cast<std::uint64_t>(model().visibleRows()));
    // The largest value is the top rank at which the last rows just fill the view. With 100 sets
    // and 20 visible rows the bar would end at 80, and ranks 80 to 99 would be shown.
    EXPECT_EQ(static_cast<std::uint64_t>(bar->maximum()),
        total - static_cast<std::uint64_t>(model().visibleRows()));
    bar->setValue(bar->maximum());
    EXPECT_EQ(model().top() + static_cast<std::uint64_t>(model().rowCount()), total);
    table()->setFocus();
    QTest::keyClick(table(), Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(bar->value(), 0);
    QTest::keyClick(table(), Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(bar->value(), bar->maximum());
    // Ctrl+End makes the last set current, not just visible; its rank is one less than the total.
    EXPECT_EQ(model().rankOf(table()->currentIndex().row()), total - 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model().shownRowsReady(); }, LongPatience));
    // The last rows of the listing, reached without listing the ones before.
    finder::SearchResult::Stream tail = finder::findSets(*w.catalogue,
        optionsFor({ { Attack, 10 } })).streamFrom(model().foundSetAt(model().top())->defence);
    finder::FoundSet set;
    std::vector<finder::FoundSet> last;
    while (tail.next(set))
        last.push_back(set);
    ASSERT_GE(last.size(), static_cast<size_t>(model().rowCount()));
    // With 30 sets in the tail and 20 rows on show, row 0 is compared with set 10 and row 19 with
    // set 29.
    for (int row = 0; row < model().rowCount(); ++row)
        EXPECT_EQ(shownSet(row).rows, last[last.size() - static_cast<size_t>(model().rowCount() - row)].rows);
}

TEST_F(SetFinder, SearchesAreKeptInAHistoryAndInFilesAndABrokenFileChangesNothing)
{
    ASSERT_TRUE(finder->addTarget({ Attack, 15 }));
    search();
    const std::optional<FinderConditions> first = finder->conditions();
    ASSERT_TRUE(first);
    part<QSpinBox>("level")->setValue(5);
    part<QLineEdit>("minResist1")->setText(u("-3"));
    // The box is clicked like the others so that the second search differs from the first in three
    // kinds of input: a number, a text field and a check box.
    QTest::mouseClick(part<QCheckBox>("fix4"), Qt::LeftButton); // legs: none chosen in the main window
    waitUntilShown();
    const std::optional<FinderConditions> second = finder->conditions();
    ASSERT_TRUE(second);
    // At least two, because the changes above may have led to more than one search on the way.
    ASSERT_GE(finder->history().entries().size(), 2u);
    EXPECT_EQ(finder->history().entries()[0], *second);

    // The menu offers them newest first; taking the older one restores and searches it.
    auto* menu = part<QMenu>("historyMenu");
    // The entries are filled in when the menu is about to open, so the signal is sent by hand in
    // place of opening it.
    Q_EMIT menu->aboutToShow();
    QList<QAction*> entries = menu->actions();
    ASSERT_EQ(entries.size(), static_cast<int>(finder->history().entries().size()));
    // Looked up by value, since the older search need not be the second entry.
    const auto older
        = std::find(finder->history().entries().begin(), finder->history().entries().end(), *first);
    ASSERT_NE(older, finder->history().entries().end());
    // The menu lists the entries in the order of the history, so the position in one is the
    // position in the other.
    entries[static_cast<int>(older - finder->history().entries().begin())]->trigger();
    waitUntilShown();
    EXPECT_EQ(finder->conditions(), first);
    EXPECT_EQ(part<QSpinBox>("level")->value(), 7);
    EXPECT_FALSE(part<QCheckBox>("fix4")->isChecked());
    EXPECT_EQ(status(),
        u("該当 %1 件").arg(finder::findSets(*w.catalogue, optionsFor({ { Attack, 15 } })).count()));

    // The history outlives the window.
    SetFinderWindow another(
        w.logic(), [](const StoredSet&) { return CommandResult {}; }, nullptr);
    // The second window reads the history from the file, so equal entries show that the searches
    // were written out and not just held in memory.
    EXPECT_EQ(another.history().entries(), finder->history().entries());

    // A saved search loads back whole, and runs.
    finder->restoreSearch(*second);
    waitUntilShown();
    const QString path = QString::fromStdString(w.folder.file("mine.txt"));
    ASSERT_TRUE(finder->saveSearchTo(path));
    // Goes back to the first search, so that loading the file has something to change.
    finder->restoreSearch(*first);
    waitUntilShown();
    ASSERT_TRUE(finder->loadSearchFrom(path));
    waitUntilShown();
    EXPECT_EQ(finder->conditions(), second);
    EXPECT_EQ(part<QLineEdit>("minResist1")->text(), u("-3"));
    EXPECT_TRUE(part<QCheckBox>("fix4")->isChecked());

    // A broken one is refused with the reason and nothing else changes.
    const QString broken = QString::fromStdString(w.folder.file("broken.txt"));
    std::ofstream(broken.toStdString()) << "VARN セット検索 1\n目標 攻撃 15\nレベル 9\n";
    const QString before = QString::number(model().total());
    EXPECT_FALSE(finder->loadSearchFrom(broken));
    EXPECT_EQ(status(), u("「%1」を読み込めません。\n3 行目: レベルは 1～7 です: 「レベル 9」").arg(broken));
    EXPECT_EQ(finder->conditions(), second);
    // A refused file must not start a search, so the answer on show keeps its total.
    EXPECT_FALSE(finder->runner().isSearching());
    EXPECT_EQ(QString::number(model().total()), before);
    const QString missing = QString::fromStdString(w.folder.file("missing.txt"));
    EXPECT_FALSE(finder->loadSearchFrom(missing));
    EXPECT_EQ(status(), u("「%1」を開けません: ファイルまたはフォルダが見つかりません").arg(missing));
    EXPECT_EQ(finder->conditions(), second);
}

// A save on a full disk says so and leaves the search saved before whole.
TEST_F(SetFinder, ASaveThatCannotFinishSaysSoAndKeepsTheFileSavedBefore)
{
    // A tiny file system of its own, so that filling it affects nothing else. Where it cannot be
    // mounted the test is skipped, not failed.
    testing::SmallDisk disk(16 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << disk.why();
    ASSERT_TRUE(finder->addTarget({ Attack, 15 }));
    const QString path = QString::fromStdString(disk.file("mine.txt"));
    ASSERT_TRUE(finder->saveSearchTo(path));
    // The bytes of the good save, read before the disk fills up, are what must still be there at
    // the end.
    const std::string old = testing::readBytes(path.toStdString());
    disk.fill();
    // Makes the second save differ from the first; with the same content, an overwritten file
    // could not be told from a kept one.
    ASSERT_TRUE(finder->addTarget({ Insight, 10 }));
    EXPECT_FALSE(finder->saveSearchTo(path));
    EXPECT_EQ(status(), u("「%1」に保存できません: ディスクの空き容量が足りません").arg(path));
    EXPECT_EQ(testing::readBytes(path.toStdString()), old);
}

// Whatever a file holds, the status shows a short excerpt of it and the window keeps its width;
// a pipe or a device is refused at once.
TEST_F(SetFinder, AFileThatCannotBeLoadedIsNamedBrieflyAndNeverWidensTheWindow)
{
    finder->resize(900, finder->height());
    // Lets the resize and the layout settle, so that the width measured next is the one the later
    // checks can hold the window to.
    QCoreApplication::processEvents();
    const int width = finder->width();
    const std::string fifo = w.folder.file("fifo.txt");
    // Opening a pipe for reading blocks until someone writes to it, and nobody does here. A loader
    // that opened it without looking at its type would hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::pair<std::string, QString> cases[] = {
        { w.folder.write("long.txt", "VARN セット検索 1\n" + std::string(60000, 'w') + "\n"),
            u("2 行目: 読めない行です: 「%1…」").arg(QString(40, QLatin1Char('w'))) },
        { w.folder.write("bytes.txt", "VARN セット検索 1\n\xFF\xFE\n"),
            u("読めない行です: 「\uFFFD\uFFFD」") },
        { fifo, u("を開けません: 通常のファイルではありません") },
        { "/dev/zero", u("を開けません: 通常のファイルではありません") },
    };
    for (const auto& [path, told] : cases) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(finder->loadSearchFrom(QString::fromStdString(path)));
        EXPECT_TRUE(status().contains(told)) << status().toStdString();
        EXPECT_LT(status().size(), 200);
        QCoreApplication::processEvents();
        EXPECT_EQ(finder->width(), width);
        // The width alone could still look right while the layout already asks for more room, so
        // the smallest size the window claims is checked as well.
        EXPECT_LE(finder->minimumSizeHint().width(), width);
    }
    // A path is named whole, and the status wraps or cuts it rather than widen the window.
    const QString longName = QString::fromStdString(w.folder.file(std::string(240, 'n') + ".txt"));
    EXPECT_FALSE(finder->loadSearchFrom(longName));
    EXPECT_TRUE(status().contains(longName));
    QCoreApplication::processEvents();
    EXPECT_EQ(finder->width(), width);
    EXPECT_LE(finder->minimumSizeHint().width(), width);
}

// Searches the open catalogue cannot read stay in the history file, for the catalogue they came
// from; a history that cannot be saved says so once.
TEST_F(SetFinder, TheHistoryKeepsOtherCataloguesSearchesAndSaysOnceWhenItCannotBeSaved)
{
    const std::string foreign = "VARN セット検索 1\n目標 どこにもない系統 10\n";
    const std::string known = "VARN セット検索 1\n目標 攻撃 10\n";
    const QString path = SetFinderWindow::historyPath();
    // On a first run the folder of the history file does not exist yet, and the stream below would
    // not create it.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    // The unreadable search comes first, so the readable one is found only if the reader goes on
    // after it.
    std::ofstream(path.toStdString(), std::ios::binary) << foreign << known;

    auto another = std::make_unique<SetFinderWindow>(
        w.logic(), [](const StoredSet&) { return CommandResult {}; }, nullptr);
    // Only the search this catalogue can read becomes an entry; the other one is kept aside and
    // counted in the menu's note.
    ASSERT_EQ(another->history().entries().size(), 1u);
    EXPECT_EQ(another->history().entries()[0].targets, (std::vector<SkillTarget> { { Attack, 10 } }));
    auto* menu = another->findChild<QMenu*>(QStringLiteral("historyMenu"));
    ASSERT_NE(menu, nullptr);
    Q_EMIT menu->aboutToShow();
    // One entry and one line that tells of the searches kept for other catalogues. That line is
    // disabled, as there is nothing to run.
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[1]->text(), u("(ほかのカタログの検索 1 件は保存したままです)"));
    EXPECT_FALSE(menu->actions()[1]->isEnabled());

    // The window opened before the file was written plays no part from here on.
    const auto searchIn = [](SetFinderWindow& window) {
        window.startSearch();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window.busy() && !window.searchPending(); }, LongPatience));
    };
    ASSERT_TRUE(another->addTarget({ Insight, 10 }));
    searchIn(*another);
    // Read after a search that added an entry, that is, after the file was rewritten: it must hold
    // the new entry and the foreign text unchanged.
    const std::string kept = testing::readBytes(path.toStdString());
    EXPECT_NE(kept.find("目標 見切り 10\n"), std::string::npos) << kept;
    EXPECT_NE(kept.find(foreign), std::string::npos) << kept;
    EXPECT_TRUE(another->findChildren<QMessageBox*>(QStringLiteral("historyProblem")).isEmpty());

    // A folder where the file should be: no save can replace it.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir().mkpath(path));
    // Two different targets make two new entries and so two attempts to save, yet only one message
    // may appear.
    for (int points : { 11, 12 }) {
        FinderConditions next;
        next.targets = { { Attack, points } };
        another->restoreSearch(next);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !another->busy(); }, LongPatience));
    }
    const QList<QMessageBox*> told = another->findChildren<QMessageBox*>(QStringLiteral("historyProblem"));
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0]->text().contains(path)) << told[0]->text().toStdString();
    told[0]->close();
    // The folder must go, since SetUp removes the history as a file and would not clear it for the
    // next test.
    QDir(path).removeRecursively();
}

TEST(SetFinderOnALaptopScreen, FitsA768RowScreenWithItsBottomRowInside)
{
    const QSize available(1366, 740); // 1366x768 less a panel
    WindowUnderTest w(WindowUnderTest::Screen { available });
    w.click(ids::SetFinderButton);
    SetFinderWindow* finder = w.window->setFinder();
    ASSERT_NE(finder, nullptr);
    const QSize least = finder->minimumSizeHint();
    // The size hint covers the contents only; the allowance stands for the frame and title bar
    // that the window system adds.
    EXPECT_LE(least.height() + app::FrameAllowance, available.height()) << least.height();
    EXPECT_LE(least.width(), available.width());
    // Shrunk to the smallest size, where a button at the bottom would be the first to be cut off.
    finder->resize(least);
    QCoreApplication::processEvents();
    auto* use = finder->findChild<QPushButton*>("useButton");
    // The button's position is relative to its own parent, so it is mapped to the finder before
    // the two rectangles are compared.
    const QRect place(use->mapTo(finder, QPoint(0, 0)), use->size());
    EXPECT_TRUE(finder->rect().contains(place));
    EXPECT_GE(finder->results().visibleRows(), 3) << "some rows still show";
}

// At 1366x768 the table shows a screenful with the conditions folded away, the extra skills open
// beside it, and the least resistances show their placeholder whole however narrow the window.
TEST(SetFinderOnALaptopScreen, TheTableGetsTheRoomAndTheFieldsShowTheirTextWhole)
{
    const QSize available(1366, 740);
    WindowUnderTest w(WindowUnderTest::Screen { available });
    w.click(ids::SetFinderButton);
    SetFinderWindow* finder = w.window->setFinder();
    ASSERT_NE(finder, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(finder));
    // Matches the resistance fields by the start of their names. The count check guards the loop
    // below: with none found it would pass without testing anything.
    const auto fields = finder->findChildren<QLineEdit*>(QRegularExpression(QStringLiteral("^minResist")));
    ASSERT_EQ(fields.size(), ResistanceCount);
    // The narrowest window, and one that nearly fills the screen at 1350 by 692.
    for (const QSize size : { finder->minimumSizeHint(), available - QSize(16, 48) }) {
        finder->resize(size);
        QCoreApplication::processEvents();
        for (QLineEdit* field : fields) {
            // The style is asked for the area inside the frame, because the width of the field
            // itself includes parts where no text is drawn.
            QStyleOptionFrame option;
            option.initFrom(field);
            option.lineWidth = field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field);
            const QRect text = field->style()->subElementRect(QStyle::SE_LineEditContents, &option, field);
            EXPECT_GE(text.width() - 4, field->fontMetrics().horizontalAdvance(field->placeholderText()))
                << field->objectName().toStdString() << " at " << size.width();
        }
    }

    auto* fold = finder->findChild<QPushButton*>("foldConditions");
    ASSERT_NE(fold, nullptr);
    QTest::mouseClick(fold, Qt::LeftButton);
    EXPECT_FALSE(finder->findChild<QWidget*>("conditionsArea")->isVisible());
    EXPECT_EQ(fold->text(), u("条件を表示"));
    // The rows gained by folding appear only after the layout has run, so the number is waited
    // for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return finder->results().visibleRows() >= 20; }, Patience))
        << finder->results().visibleRows();

    ASSERT_TRUE(finder->addTarget({ Attack, 10 }));
    finder->startSearch();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !finder->busy(); }, LongPatience));
    ASSERT_GT(finder->results().total(), 0u);
    // The extra skills build on a finished answer, which is why the search above is waited for and
    // must have found something.
    finder->startExtraSearch();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !finder->extraRunner().isSearching(); }, LongPatience));
    EXPECT_TRUE(finder->findChild<QLabel*>("extraTitle")->isVisible());
    QCoreApplication::processEvents();
    // The same limit as before the list was opened: it has to stand beside the table and not below
    // it, where it would cost rows.
    EXPECT_GE(finder->results().visibleRows(), 20) << "the extra skills take no rows";

    QTest::mouseClick(fold, Qt::LeftButton);
    EXPECT_TRUE(finder->findChild<QWidget*>("conditionsArea")->isVisible());
    EXPECT_EQ(fold->text(), u("条件を隠す"));
}

TEST(FoundSetTable, DecorationNamesAreCountedOnceEachInTheOrderTheyComeIn)
{
    struct Case {
        std::vector<const char*> names;
        const char* shown;
    };
    // A repeated name is counted at the place where it first came, so 怪力珠, 腕力珠, 怪力珠 gives 怪力珠×2
    // before 腕力珠. A single one has no number, and none at all shows a dash.
    const Case cases[] = {
        { {}, "－" },
        { { "怪力珠" }, "怪力珠" },
        { { "怪力珠", "腕力珠", "怪力珠" }, "怪力珠×2 腕力珠" },
        { { "腕力珠", "腕力珠", "腕力珠" }, "腕力珠×3" },
    };
    for (const Case& c : cases) {
        std::vector<std::string> names;
        // The function takes names in the catalogue's encoding, CP932, and returns text for the
        // screen.
        for (const char* name : c.names)
            names.push_back(text::cp932(name));
        EXPECT_EQ(app::compactDecorationNames(names), u(c.shown)) << c.shown;
    }
}

TEST(FoundSetTable, FreeSlotsArePerPieceAndWeaponWithTheirSum)
{
    // Five numbers for the pieces from head to legs, then the weapon. Their sum is 1 + 0 + 2 + 0 +
    // 3 + 1 = 7.
    EXPECT_EQ(app::freeSlotsText({ 1, 0, 2, 0, 3, 1 }), u("頭1 胴0 腕2 腰0 脚3 武器1 (計7)"));
    EXPECT_EQ(app::freeSlotsText({}), u("頭0 胴0 腕0 腰0 脚0 武器0 (計0)"));
}

// A page that cannot be made (here the head pieces are gone from the catalogue the answer was found
// on; memory running out does the same) ends the page's thread with a message; the program and the
// model carry on.
TEST(FoundSetTable, APageThatCannotBeMadeSaysSoInsteadOfEndingTheProgram)
{
    std::shared_ptr<GameCatalogue> catalogue = testing::loadedCatalogue(
        { testing::CatalogueRow::piece("頭", "h").skill(31, 5), testing::CatalogueRow::piece("胴", "b") });
    finder::SearchOptions options;
    // The head piece alone gives the 5 points, so sets are certain to be found before the
    // catalogue is changed.
    options.targets = { { 31, 5 } };
    const finder::SearchResult result = finder::findSets(*catalogue, options);
    ASSERT_GT(result.count(), 0u);
    // Done after the search: the result still refers to a head piece that the catalogue no longer
    // has, so making the first page must fail.
    catalogue->master[0].count = 1; // the blank record alone
    app::FoundSetModel model;
    QSignalSpy failed(&model, &app::FoundSetModel::listingFailed);
    model.setVisibleRows(5);
    model.setResult(catalogue, options, result);
    ASSERT_TRUE(!failed.isEmpty() || failed.wait(10000));
    EXPECT_FALSE(failed.front().front().toString().isEmpty());
    EXPECT_FALSE(model.shownRowsReady());
    // Clearing after the failure shows that the model is still in order once the page's thread has
    // ended with an error.
    model.clear();
    EXPECT_EQ(model.total(), 0u);
}

TEST(SetFinderBesideTheModalMainWindow, TakesInputWhileTheMainWindowRunsAsTheProgramRunsIt)
{
    WindowUnderTest w;
    // A value no count can have, so a callback that did not run is told apart from a click that
    // added nothing.
    int targets = -1;
    // exec() below does not return until the dialog ends, so the steps are queued beforehand and
    // run inside its event loop.
    QTimer::singleShot(0, w.window.get(), [&] {
        w.click(ids::SetFinderButton);
        SetFinderWindow* finder = w.window->setFinder();
        (void)QTest::qWaitForWindowExposed(finder);
        EXPECT_EQ(QApplication::activeModalWidget(), w.window.get());
        // A real mouse click and not a call, because the point is whether input reaches the finder
        // while the main window is modal. If it were blocked, no target would be added.
        QTest::mouseClick(finder->findChild<QPushButton*>("addTarget"), Qt::LeftButton);
        targets = static_cast<int>(finder->targets().list().size());
        // Ends exec(); without it the test would not return.
        w.window->reject();
    });
    w.window->hide(); // exec() makes only a window it shows modal
    w.window->exec(); // as main() runs it
    EXPECT_EQ(targets, 1);
}

// Runs `act` on the context menu that the next right click opens, then closes the menu.
class PopupMenuWatcher {
public:
    // Create the watcher before the right click. A menu run with exec() keeps the click from
    // returning until it closes, so only a timer that is already running can act on it.
    explicit PopupMenuWatcher(std::function<void(QMenu&)> act)
        : act_(std::move(act))
    {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
            // A popup that is not a menu is ignored, and the timer simply looks again 10 ms later.
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                // Stopped before `act_` runs: should the action spin an event loop of its own, the
                // same menu would otherwise be handled a second time.
                timer_.stop();
                ++seen_;
                act_(*menu);
                // Triggering an action from code leaves its menu open, so it is closed here to let
                // the click return.
                menu->close();
            }
        });
        timer_.start();
    }
    int seen() const { return seen_; }

private:
    std::function<void(QMenu&)> act_;
    QTimer timer_;
    int seen_ = 0;
};

TEST_F(SetFinder, FixedPieceIsTheOnlyOneSearchedAndARefusedPieceStaysOutUntilRestored)
{
    // The main window works under 男, the finder under 指定なし: their head rows differ.
    w.click(ids::MaleRadio);
    // The position in the main window's list, which holds only what its filters offer. A name that
    // is not found gives -1 and row 0 is the blank entry, so anything above 0 is a real piece.
    const int mainRow = static_cast<int>(w.comboItems(ids::PieceCombo[0]).indexOf(u("ネフィラヘルム")));
    ASSERT_GT(mainRow, 0);
    w.pick(ids::PieceCombo[0], mainRow);
    part<QComboBox>("gender")->setCurrentIndex(AnyGender);
    ASSERT_TRUE(finder->addTarget({ Attack, 25 }));
    ASSERT_TRUE(finder->addTarget({ Insight, 15 }));

    // Under 指定なし every piece is offered, so the working row is the master row.
    const PartCatalogue& heads = w.catalogue->master[0];
    int headRow = 0;
    // Starts at 1, past the blank record.
    for (int row = 1; row < heads.count; ++row)
        if (heads.records[static_cast<size_t>(row)].name == text::cp932("ネフィラヘルム"))
            headRow = row;
    finder::SearchOptions options = optionsFor({ { Attack, 25 }, { Insight, 15 } });
    const std::uint64_t unrestricted = finder::findSets(*w.catalogue, options).count();
    // Allows one row only: the flags are all false up to the fixed piece, whose flag is the last
    // one and true.
    options.allowedRows[0].assign(static_cast<size_t>(headRow) + 1, false);
    options.allowedRows[0][static_cast<size_t>(headRow)] = true;
    const std::uint64_t fixedCount = finder::findSets(*w.catalogue, options).count();
    ASSERT_GT(fixedCount, 0u);
    // If fixing the piece did not reduce the count, the checks below could not tell whether the
    // fixed piece was respected.
    ASSERT_LT(fixedCount, unrestricted);

    QTest::mouseClick(part<QCheckBox>("fix0"), Qt::LeftButton);
    EXPECT_EQ(part<QLabel>("fixedName0")->text(), u("ネフィラヘルム"));
    search();
    EXPECT_EQ(status(), u("該当 %1 件").arg(fixedCount));
    for (int row = 0; row < model().rowCount(); ++row)
        ASSERT_EQ(cell(row, FoundSetModel::FirstPieceColumn), u("ネフィラヘルム")) << row;

    // Refusing the first result's body piece from its context menu searches again without it.
    const QString body = cell(0, FoundSetModel::FirstPieceColumn + 1);
    // Name and row are read before the click, because the new search replaces the first result.
    const int bodyRow = shownSet(0).rows[1];
    const QString refuse = u("この防具を除外: 胴 ") + body;
    QStringList offered;
    PopupMenuWatcher watcher([&](QMenu& menu) {
        for (QAction* action : menu.actions()) {
            // The texts are collected as well, so that what the menu did not offer can be checked
            // after it has closed.
            offered << action->text();
            if (action->text() == refuse)
                action->trigger();
        }
    });
    const QRect place = table()->visualRect(model().index(0, 2));
    QTest::mouseClick(table()->viewport(), Qt::RightButton, {}, place.center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return watcher.seen() == 1; }, Patience));
    // The fixed head is not offered: refusing it would leave the part nothing to hold.
    EXPECT_FALSE(offered.contains(u("この防具を除外: 頭 ネフィラヘルム"))) << offered.join(",").toStdString();
    EXPECT_FALSE(offered.isEmpty());
    waitUntilShown();
    EXPECT_EQ(part<QListWidget>("exclusions")->count(), 1);
    EXPECT_EQ(part<QListWidget>("exclusions")->item(0)->text(), u("胴: ") + body);
    // The opposite of the fixed head: all body pieces are allowed and one is taken out. The head
    // stays fixed in the same options, so the count reflects both conditions.
    options.allowedRows[1].assign(static_cast<size_t>(w.catalogue->master[1].count), true);
    options.allowedRows[1][static_cast<size_t>(bodyRow)] = false;
    EXPECT_EQ(status(), u("該当 %1 件").arg(finder::findSets(*w.catalogue, options).count()));
    for (int row = 0; row < model().rowCount(); ++row)
        ASSERT_NE(cell(row, FoundSetModel::FirstPieceColumn + 1), body) << row;

    // Restoring the piece and loosening the head search again.
    part<QListWidget>("exclusions")->setCurrentRow(0);
    QTest::mouseClick(part<QPushButton>("removeExclusion"), Qt::LeftButton);
    waitUntilShown();
    EXPECT_EQ(part<QListWidget>("exclusions")->count(), 0);
    EXPECT_EQ(status(), u("該当 %1 件").arg(fixedCount));
    QTest::mouseClick(part<QCheckBox>("fix0"), Qt::LeftButton);
    waitUntilShown();
    // With nothing fixed or refused, the count must be that of the first, unrestricted search; a
    // leftover condition would make it smaller.
    EXPECT_EQ(status(), u("該当 %1 件").arg(unrestricted));
}

TEST_F(SetFinder, FixedPieceTheSearchFiltersDoNotOfferIsToldNotDropped)
{
    const int blademasterMaleHead
        = static_cast<int>(w.comboItems(ids::PieceCombo[0]).indexOf(u("ザンバ大兜")));
    ASSERT_GT(blademasterMaleHead, 0);
    w.pick(ids::PieceCombo[0], blademasterMaleHead);
    ASSERT_TRUE(finder->addTarget({ Attack, 10 }));
    QTest::mouseClick(part<QCheckBox>("fix0"), Qt::LeftButton);
    part<QComboBox>("gender")->setCurrentIndex(Female);
    // Clicked directly, since the search is refused and there is no answer to wait for.
    QTest::mouseClick(part<QPushButton>("searchButton"), Qt::LeftButton);
    EXPECT_FALSE(finder->runner().isSearching());
    // The message names the part, the piece and the reason. Searching without the fixed piece
    // instead would answer a question the player did not ask.
    EXPECT_EQ(status(), u("検索できません。\n頭: 固定した「ザンバ大兜」はこの性別・職業では選べません"));
    EXPECT_EQ(model().rowCount(), 0);

    part<QComboBox>("gender")->setCurrentIndex(Male);
    search();
    EXPECT_TRUE(status().startsWith(u("該当 "))) << status().toStdString();
    for (int row = 0; row < model().rowCount(); ++row)
        ASSERT_EQ(cell(row, FoundSetModel::FirstPieceColumn), u("ザンバ大兜")) << row;
}

// The extra-skill list of the window against the library's answer for the same options.
void expectExtraSkillsShown(QListWidget* list, const finder::ExtraSkills& expected)
{
    int reachable = 0;
    for (const EffectChoice& choice : effectChoices()) {
        // The most points this system can still reach on top of the targets. An effect is listed
        // if its points are within that, so 15 in 見切り lists both 心眼 at 10 and 見切り+1 at 15. Systems
        // marked Unknown count as not reachable.
        const int most = expected.most[static_cast<size_t>(choice.system)];
        reachable += most != finder::ExtraSkills::Unknown && most >= choice.points ? 1 : 0;
    }
    EXPECT_GT(reachable, 0);
    ASSERT_EQ(list->count(), reachable);
    for (int row = 0; row < list->count(); ++row) {
        const QListWidgetItem* item = list->item(row);
        // Each line carries its system and its points as data, which a double-click turns into a
        // target.
        const int system = item->data(Qt::UserRole).toInt();
        const int points = item->data(Qt::UserRole + 1).toInt();
        const int most = expected.most[static_cast<size_t>(system)];
        EXPECT_GE(most, points) << item->text().toStdString();
        EXPECT_TRUE(item->text().contains(QStringLiteral("最大 %1 ポイント").arg(most)))
            << item->text().toStdString();
    }
}

// The list's own behaviour; the library's tests check the answers under every condition, and with
// マイナススキルなし every probe tracks many more systems, which only makes this test slow.
TEST_F(SetFinder, ExtraSkillsListEveryReachableEffectAndADoubleClickMakesItATarget)
{
    part<QCheckBox>("noNegative")->setChecked(false);
    // Asked before any search has run: the window must say that a search is needed first.
    QTest::mouseClick(part<QPushButton>("extraButton"), Qt::LeftButton);
    EXPECT_TRUE(status().contains(u("検索を済ませて"))) << status().toStdString();

    ASSERT_TRUE(finder->addTarget({ Attack, 25 }));
    search();
    EXPECT_TRUE(table()->isColumnHidden(FoundSetModel::ShortfallColumn));
    QSignalSpy progress(&finder->extraRunner(), &app::SetSearchRunner::progressed);
    QTest::mouseClick(part<QPushButton>("extraButton"), Qt::LeftButton);
    // The stop button serves the extra skills as well as the search, so it is enabled during both.
    EXPECT_TRUE(part<QPushButton>("stopButton")->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !finder->extraRunner().isSearching(); }, LongPatience));
    EXPECT_FALSE(part<QPushButton>("stopButton")->isEnabled());
    ASSERT_GE(progress.count(), 1);
    EXPECT_EQ(progress.back().at(0).toDouble(), 1.0);

    finder::SearchOptions asked = optionsFor({ { Attack, 25 } });
    asked.noNegativeSkills = false;
    const finder::ExtraSkills expected = finder::findExtraSkills(*w.catalogue, asked);
    QListWidget* list = finder->extraSkillList();
    EXPECT_TRUE(list->isVisible());
    expectExtraSkillsShown(list, expected);

    // A double-click adds the effect as a target and searches again.
    const int system = list->item(0)->data(Qt::UserRole).toInt();
    const int points = list->item(0)->data(Qt::UserRole + 1).toInt();
    const QRect place = list->visualItemRect(list->item(0));
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, place.center());
    ASSERT_EQ(finder->targets().list().size(), 2u);
    waitUntilShown();
    asked.targets.push_back({ system, points });
    const std::uint64_t count = finder::findSets(*w.catalogue, asked).count();
    // An effect offered as reachable must really leave sets once it becomes a target.
    ASSERT_GT(count, 0u);
    EXPECT_EQ(status(), u("該当 %1 件").arg(count));
}

TEST_F(SetFinder, AResultRowsMenuAsksWhatThatSetAloneCanAdd)
{
    part<QCheckBox>("noNegative")->setChecked(false); // as in the test above
    ASSERT_TRUE(finder->addTarget({ Attack, 15 }));
    ASSERT_TRUE(finder->addTarget({ Insight, 10 }));
    search();
    ASSERT_GT(model().rowCount(), 1);
    // A copy, so that it stays valid whatever the model does with its rows afterwards.
    const finder::FoundSet second = shownSet(1);

    PopupMenuWatcher watcher([&](QMenu& menu) {
        for (QAction* action : menu.actions())
            if (action->text() == u("このセットに追加できるスキル"))
                action->trigger();
    });
    QTest::mouseClick(
        table()->viewport(), Qt::RightButton, {}, table()->visualRect(model().index(1, 2)).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return watcher.seen() == 1; }, Patience));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !finder->extraRunner().isSearching(); }, LongPatience));
    // Row 1 is the second set, and the title says so, to tell this answer from one for the whole
    // search.
    EXPECT_TRUE(part<QLabel>("extraTitle")->text().startsWith(u("2 番目のセットに追加できるスキル")))
        << part<QLabel>("extraTitle")->text().toStdString();

    finder::SearchOptions options = optionsFor({ { Attack, 15 }, { Insight, 10 } });
    options.noNegativeSkills = false;
    const finder::ExtraSkills whole = finder::findExtraSkills(*w.catalogue, options);
    // onlySet narrows the options to the pieces of this one set, which is why the count must be 1.
    const finder::ExtraSkills alone = finder::findExtraSkills(*w.catalogue, finder::onlySet(options, second));
    EXPECT_EQ(alone.count, 1u);
    expectExtraSkillsShown(finder->extraSkillList(), alone);
    // The whole search can reach more effects than a single one of its sets. With equal numbers
    // the test could not show which of the two questions was answered.
    EXPECT_LT(finder->extraSkillList()->count(),
        static_cast<int>(std::count_if(effectChoices().begin(), effectChoices().end(),
            [&](const EffectChoice& c) { return whole.most[static_cast<size_t>(c.system)] >= c.points; })));
}

TEST_F(SetFinder, FoldingShowsOneRowPerGroupWithBothNumbersAndARowOpensIntoItsSets)
{
    part<QCheckBox>("noNegative")->setChecked(false);
    ASSERT_TRUE(finder->addTarget({ Attack, 20 }));
    ASSERT_TRUE(finder->addTarget({ Insight, 20 }));
    search();
    finder::SearchOptions options = optionsFor({ { Attack, 20 }, { Insight, 20 } });
    options.noNegativeSkills = false;
    const std::uint64_t sets = finder::findSets(*w.catalogue, options).count();
    const finder::FoldedSets folded = finder::foldSets(*w.catalogue, options);
    // Fewer groups than sets, so that the two numbers in the status differ and cannot be mixed up
    // unnoticed.
    ASSERT_LT(folded.groupCount(), sets);
    EXPECT_EQ(model().total(), sets);
    EXPECT_TRUE(table()->isColumnHidden(FoundSetModel::GroupSetsColumn));

    // Checking the box reads the same search folded: both numbers, one row per group.
    QTest::mouseClick(part<QCheckBox>("groupSets"), Qt::LeftButton);
    ASSERT_TRUE(part<QCheckBox>("groupSets")->isChecked());
    waitUntilShown();
    EXPECT_EQ(status().toStdString(), foldedAnswerText(sets, folded.groupCount()));
    EXPECT_EQ(model().total(), folded.groupCount());
    EXPECT_FALSE(table()->isColumnHidden(FoundSetModel::GroupSetsColumn));
    EXPECT_EQ(model().headerData(FoundSetModel::GroupSetsColumn, Qt::Horizontal).toString(), u("件数"));
    // In the folded view a row stands for a group and shows the group's best set, so the rows are
    // compared with these.
    const std::vector<finder::FoundSet> best = firstSets(folded.bestSets(), 5);
    int alike = 0; // pieces shown with others that can take their place
    for (int row = 0; row < std::min(model().rowCount(), 5); ++row) {
        SCOPED_TRACE(row);
        ASSERT_EQ(shownSet(row).rows, best[static_cast<size_t>(row)].rows);
        const finder::SetGroup group = folded.group(best[static_cast<size_t>(row)]);
        EXPECT_EQ(cell(row, FoundSetModel::GroupSetsColumn).toStdString(), groupSetsText(group.sets));
        for (int p = 0; p < PartCount; ++p) {
            const std::string piece = cell(row, FoundSetModel::FirstPieceColumn + p).toStdString();
            const std::string count = alikePiecesText(group.pieces[static_cast<size_t>(p)]);
            // The piece's text must end with the note on how many others can take its place. For a
            // piece without alternatives the note is empty, and the comparison holds trivially.
            EXPECT_EQ(piece.substr(piece.size() - count.size()), count) << piece;
            alike += count.empty() ? 0 : 1;
        }
    }
    // Makes sure that at least one note was not empty, or the check above would have proved
    // nothing.
    EXPECT_GT(alike, 0);

    // A row opens into its group's sets, the best one first.
    PopupMenuWatcher watcher([&](QMenu& menu) {
        for (QAction* action : menu.actions())
            if (action->text() == u("このまとまりを開く"))
                action->trigger();
    });
    QTest::mouseClick(
        table()->viewport(), Qt::RightButton, {}, table()->visualRect(model().index(1, 2)).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return watcher.seen() == 1; }, Patience));
    waitUntilShown();
    // Row 1 was opened, so its group is the one of the second best set.
    const finder::SetGroup second = folded.group(best[1]);
    EXPECT_EQ(status().toStdString(), openedGroupText(second.sets));
    EXPECT_EQ(model().total(), second.sets);
    // An opened group is an ordinary list of sets, without groups of its own.
    EXPECT_EQ(model().groups(), nullptr);
    EXPECT_TRUE(table()->isColumnHidden(FoundSetModel::GroupSetsColumn));
    EXPECT_EQ(shownSet(0).rows, best[1].rows);
    // The library's options for a group, searched on their own, must find exactly the sets the
    // opened group shows.
    EXPECT_EQ(finder::findSets(*w.catalogue, folded.groupOptions(best[1])).count(), second.sets);

    // Unchecked, the whole answer again.
    QTest::mouseClick(part<QCheckBox>("groupSets"), Qt::LeftButton);
    waitUntilShown();
    EXPECT_EQ(model().total(), sets);
    EXPECT_EQ(status(), u("該当 %1 件").arg(sets));
}

TEST_F(SetFinder, TheOrderByAResistanceListsTheSameSetsByItsSumWithRealDefencesAndJumpsByIt)
{
    part<QCheckBox>("noNegative")->setChecked(false);
    ASSERT_TRUE(finder->addTarget({ Attack, 20 }));
    ASSERT_TRUE(finder->addTarget({ Insight, 20 }));
    search();
    const QString counted = status();
    finder::SearchOptions options = optionsFor({ { Attack, 20 }, { Insight, 20 } });
    options.noNegativeSkills = false;
    // The last argument picks the resistance: 0 is fire, which is item 1 of the order box because
    // item 0 is the order by defence.
    const finder::ResistanceOrderedSets ordered = finder::findSetsByResistance(*w.catalogue, options, 0);

    part<QComboBox>("order")->setCurrentIndex(1); // 火耐性順
    waitUntilShown();
    // Another order changes only the sequence, so the count in the status must stay the same.
    EXPECT_EQ(status(), counted);
    EXPECT_EQ(model().total(), ordered.count());
    EXPECT_EQ(part<QComboBox>("jumpKind")->itemText(1), u("耐性"));
    finder::ResistanceOrderedSets::Stream stream = ordered.stream();
    finder::FoundSet set;
    for (int row = 0; row < std::min(model().rowCount(), 8) && stream.next(set); ++row) {
        SCOPED_TRACE(row);
        ASSERT_EQ(shownSet(row).rows, set.rows);
        EXPECT_TRUE(cell(row, FoundSetModel::DefenceColumn).startsWith(QString::number(set.defence)));
        if (row > 0) {
            EXPECT_GE(ordered.resistanceOf(shownSet(row - 1)), ordered.resistanceOf(shownSet(row)));
        }
    }

    // By resistance: the first set whose sum is at most the value.
    const std::int64_t least = ordered.resistanceOf(shownSet(0)) - 3;
    QSignalSpy found(&model(), &FoundSetModel::rankFound);
    part<QComboBox>("jumpKind")->setCurrentIndex(1);
    part<QLineEdit>("jumpField")->setText(QString::number(least));
    QTest::mouseClick(part<QPushButton>("jumpButton"), Qt::LeftButton);
    ASSERT_TRUE(!found.isEmpty() || found.wait(LongPatience));
    // The sets with at least one point more are exactly those that come before. With sums 20, 20,
    // 18, 17 and a wanted 17, three sets reach 18, so the jump goes to rank 3.
    EXPECT_EQ(model().top(), ordered.countAtLeast(least + 1));
    // Past every set, the message speaks of resistance.
    found.clear();
    // The lowest sum the pieces could have under the library's bound, so no set is expected at or
    // below it.
    part<QLineEdit>("jumpField")->setText(QString::number(-finder::ResistanceConditionBound * PartCount));
    QTest::mouseClick(part<QPushButton>("jumpButton"), Qt::LeftButton);
    ASSERT_TRUE(!found.isEmpty() || found.wait(LongPatience));
    EXPECT_EQ(status(), u("耐性がその値以下のセットはありません"));

    // Folded, the groups come in their own order and the choice waits.
    QTest::mouseClick(part<QCheckBox>("groupSets"), Qt::LeftButton);
    waitUntilShown();
    EXPECT_FALSE(part<QComboBox>("order")->isEnabled());
    EXPECT_EQ(model().byResistance(), nullptr);
    QTest::mouseClick(part<QCheckBox>("groupSets"), Qt::LeftButton);
    waitUntilShown();
    // The chosen order is kept while folding is on and returns by itself when it is off.
    EXPECT_NE(model().byResistance(), nullptr);

    // A least defence keeps the order by defence, and says so.
    part<QSpinBox>("minDefence")->setValue(200);
    waitUntilShown();
    // Falls back to the order by defence, and the status must say why the chosen order is not in
    // force.
    EXPECT_EQ(model().byResistance(), nullptr);
    EXPECT_TRUE(status().endsWith(u("(防御力の下限があるため防御力順)"))) << status().toStdString();
}

TEST_F(SetFinder, TheOrderByFreeSlotsListsTheSameSetsMostFreeFirstAndJumpsByRankAndByAValue)
{
    part<QCheckBox>("noNegative")->setChecked(false);
    ASSERT_TRUE(finder->addTarget({ Attack, 20 }));
    ASSERT_TRUE(finder->addTarget({ Insight, 20 }));
    search();
    const QString counted = status();
    finder::SearchOptions options = optionsFor({ { Attack, 20 }, { Insight, 20 } });
    options.noNegativeSkills = false;
    const finder::BlockOrderedSets ordered = finder::findSetsByFreeSlots(*w.catalogue, options);
    // Enough sets for the three jumps below to lie more than one walk apart.
    ASSERT_GT(ordered.count(), 3 * RankPager::WalkLimit);
    // The set at `rank` as the library's stream lists it from the first.
    const auto setAt = [&](std::uint64_t rank) {
        finder::BlockOrderedSets::Stream stream = ordered.stream();
        EXPECT_EQ(stream.skip(rank), rank);
        finder::FoundSet set;
        EXPECT_TRUE(stream.next(set));
        return set;
    };

    // While the order's searches run, the bar and the status say so.
    const QStringList toldWhileOrdering = chooseOrder(6, u("空きスロット順"));
    // An ASSERT that failed in the helper ended only the helper, so the test has to stop itself
    // here.
    ASSERT_FALSE(HasFailure());
    ASSERT_FALSE(toldWhileOrdering.isEmpty());
    EXPECT_TRUE(toldWhileOrdering.back().contains(u("空きスロット順に並べています")))
        << toldWhileOrdering.back().toStdString();
    EXPECT_EQ(status(), counted);
    EXPECT_EQ(part<QProgressBar>("progress")->value(), part<QProgressBar>("progress")->maximum());
    EXPECT_EQ(model().ordered().order(), AnswerOrder::FreeSlots);
    EXPECT_EQ(model().byResistance(), nullptr);
    EXPECT_EQ(model().total(), ordered.count());
    EXPECT_EQ(part<QComboBox>("jumpKind")->itemText(1), u("空きスロット"));
    EXPECT_TRUE(
        part<QComboBox>("jumpKind")->toolTip().endsWith(u("空きスロット: その値以下で最初のセットへ")));
    // The rows in the library's order, each showing the free slots that order it.
    finder::BlockOrderedSets::Stream stream = ordered.stream();
    finder::FoundSet set;
    for (int row = 0; row < std::min(model().rowCount(), 8) && stream.next(set); ++row) {
        SCOPED_TRACE(row);
        ASSERT_EQ(shownSet(row).rows, set.rows);
        ASSERT_EQ(shownSet(row).decorations, set.decorations);
        EXPECT_TRUE(cell(row, FoundSetModel::DefenceColumn).startsWith(QString::number(set.defence)));
        // The sum shown in the cell must be the very key the set is ordered by.
        EXPECT_TRUE(cell(row, FoundSetModel::FreeSlotsColumn).endsWith(u("(計%1)").arg(ordered.keyOf(set))))
            << cell(row, FoundSetModel::FreeSlotsColumn).toStdString();
    }

    const auto jumpTo = [&](int kind, const QString& value) {
        part<QComboBox>("jumpKind")->setCurrentIndex(kind);
        part<QLineEdit>("jumpField")->setText(value);
        QTest::mouseClick(part<QPushButton>("jumpButton"), Qt::LeftButton);
    };
    // By rank, far ahead and then back near the start.
    for (const std::uint64_t rank :
        { ordered.count() - 2, 2 * RankPager::WalkLimit + 17, std::uint64_t { 40 } }) {
        SCOPED_TRACE(rank);
        jumpTo(0, QString::number(rank + 1));
        ASSERT_TRUE(QTest::qWaitFor([&] { return model().shownRowsReady(); }, LongPatience));
        // Near the end the last page is filled up, so the set asked for is not the top row. The
        // difference is unsigned: a top beyond the rank would wrap to a huge number and fail the
        // next check.
        const std::uint64_t row = rank - model().top();
        ASSERT_LT(row, static_cast<std::uint64_t>(model().rowCount()));
        EXPECT_EQ(table()->currentIndex().row(), static_cast<int>(row));
        const finder::FoundSet expected = setAt(rank);
        EXPECT_EQ(shownSet(static_cast<int>(row)).rows, expected.rows);
        EXPECT_EQ(shownSet(static_cast<int>(row)).decorations, expected.decorations);
    }

    // By a value: the first set that leaves at most that many slots free.
    const int most = ordered.firstKey();
    ASSERT_GT(ordered.countAtLeast(most), 0u);
    // Some sets must have fewer free slots than the best, or there would be nowhere to jump.
    ASSERT_LT(ordered.countAtLeast(most), ordered.count()) << "sets with fewer to jump to";
    QSignalSpy found(&model(), &FoundSetModel::rankFound);
    jumpTo(1, QString::number(most - 1));
    ASSERT_TRUE(!found.isEmpty() || found.wait(LongPatience));
    // The sets with the most free slots fill the ranks from 0, so their number is the rank of the
    // first set with fewer.
    EXPECT_EQ(model().top(), ordered.countAtLeast(most));
    ASSERT_TRUE(QTest::qWaitFor([&] { return model().foundSetAt(model().top()) != nullptr; }, LongPatience));
    const finder::FoundSet expected = setAt(model().top());
    EXPECT_EQ(model().foundSetAt(model().top())->rows, expected.rows);
    EXPECT_LE(ordered.keyOf(expected), most - 1);
    EXPECT_EQ(model().rankOf(table()->currentIndex().row()), model().top());
    // One above the allowed range of 0 to 18. The value is refused on the click itself, without a
    // search for a rank.
    jumpTo(1, u("19"));
    EXPECT_EQ(status(), u("空きスロットは 0～18 の整数で指定してください"));

    // Folded, the groups come in their own order and the choice waits.
    QTest::mouseClick(part<QCheckBox>("groupSets"), Qt::LeftButton);
    waitUntilShown();
    EXPECT_FALSE(part<QComboBox>("order")->isEnabled());
    // Folded groups have their own sequence, and the model then reports the plain order by
    // defence.
    EXPECT_EQ(model().ordered().order(), AnswerOrder::Defence);
    QTest::mouseClick(part<QCheckBox>("groupSets"), Qt::LeftButton);
    waitUntilShown();
    EXPECT_EQ(model().ordered().order(), AnswerOrder::FreeSlots);

    // A least defence keeps this order: its key is no defence.
    part<QSpinBox>("minDefence")->setValue(200);
    waitUntilShown();
    options.minDefence = 200;
    EXPECT_EQ(model().ordered().order(), AnswerOrder::FreeSlots);
    EXPECT_EQ(model().total(), finder::findSets(*w.catalogue, options).count());
    EXPECT_EQ(status(), u("該当 %1 件").arg(model().total()));
}

// The window's first state (no negative skills on) in the order by decorations: the library's
// order with its placements, and 移動 by a number of decorations goes to the first set holding at
// least that many.
TEST_F(SetFinder, TheOrderByDecorationsListsTheFewestFirstAndJumpsToAtLeastAValue)
{
    ASSERT_TRUE(part<QCheckBox>("noNegative")->isChecked());
    ASSERT_TRUE(finder->addTarget({ Attack, 20 }));
    ASSERT_TRUE(finder->addTarget({ Insight, 20 }));
    search();
    const finder::SearchOptions options = optionsFor({ { Attack, 20 }, { Insight, 20 } });
    ASSERT_TRUE(options.noNegativeSkills);
    const finder::BlockOrderedSets ordered = finder::findSetsByDecorations(*w.catalogue, options);
    ASSERT_GT(ordered.count(), 0u);

    const QStringList toldWhileOrdering = chooseOrder(7, u("装飾品順"));
    ASSERT_FALSE(HasFailure());
    ASSERT_FALSE(toldWhileOrdering.isEmpty());
    EXPECT_TRUE(toldWhileOrdering.back().contains(u("装飾品順に並べています")))
        << toldWhileOrdering.back().toStdString();
    EXPECT_EQ(model().ordered().order(), AnswerOrder::Decorations);
    EXPECT_EQ(model().total(), ordered.count());
    EXPECT_EQ(part<QComboBox>("jumpKind")->itemText(1), u("装飾品"));
    EXPECT_TRUE(part<QComboBox>("jumpKind")->toolTip().endsWith(u("装飾品: その値以上で最初のセットへ")));
    finder::BlockOrderedSets::Stream stream = ordered.stream();
    finder::FoundSet set;
    int held = 0;
    for (int row = 0; row < std::min(model().rowCount(), 8) && stream.next(set); ++row) {
        SCOPED_TRACE(row);
        ASSERT_EQ(shownSet(row).rows, set.rows);
        ASSERT_EQ(shownSet(row).decorations, set.decorations);
        // The library's keys put the larger first, while this order wants the fewest decorations
        // first. decorationKey turns such a key back into a number of decorations, which must not
        // fall from row to row.
        const int now = finder::decorationKey(ordered.keyOf(set));
        EXPECT_GE(now, held);
        held = now;
    }

    const auto jumpTo = [&](const QString& value) {
        part<QComboBox>("jumpKind")->setCurrentIndex(1);
        part<QLineEdit>("jumpField")->setText(value);
        QTest::mouseClick(part<QPushButton>("jumpButton"), Qt::LeftButton);
    };
    const int fewest = finder::decorationKey(ordered.firstKey());
    // The first key belongs to the sets with the fewest decorations, so this is how many of them
    // stand at the front and also the rank of the first set with more.
    const std::uint64_t withFewest = ordered.countAtLeast(ordered.firstKey());
    ASSERT_LT(withFewest, ordered.count()) << "sets with more decorations to jump to";
    QSignalSpy found(&model(), &FoundSetModel::rankFound);
    jumpTo(QString::number(fewest + 1));
    ASSERT_TRUE(!found.isEmpty() || found.wait(LongPatience));
    EXPECT_EQ(model().top(), withFewest);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model().foundSetAt(model().top()) != nullptr; }, LongPatience));
    EXPECT_GE(finder::decorationKey(ordered.keyOf(*model().foundSetAt(model().top()))), fewest + 1);
    found.clear();
    // 18 is a number the field accepts but no set here reaches, so the search for a rank runs and
    // finds nothing. 19 is outside the range and is refused before any search, with a different
    // message.
    jumpTo(u("18"));
    ASSERT_TRUE(!found.isEmpty() || found.wait(LongPatience));
    EXPECT_EQ(status(), u("装飾品がその数以上のセットはありません"));
    jumpTo(u("19"));
    EXPECT_EQ(status(), u("装飾品の数は 0～18 の整数で指定してください"));
}

// 中止 while the order's searches run ends them; the rows before stay, in their own order.
TEST_F(SetFinder, AStopWhileTheOrderByFreeSlotsIsMadeEndsItsSearches)
{
    ASSERT_TRUE(finder->addTarget({ Attack, 15 }));
    search();
    const std::uint64_t sets = model().total();
    int told = 0;
    const QMetaObject::Connection stopping
        = QObject::connect(&finder->runner(), &app::SetSearchRunner::ordering, finder, [&] {
              // Only the first signal presses the button. The counter goes on, so a signal that
              // came after the stop would show as a 2 below.
              if (++told == 1) {
                  EXPECT_TRUE(part<QPushButton>("stopButton")->isEnabled());
                  QTest::mouseClick(part<QPushButton>("stopButton"), Qt::LeftButton);
              }
          });
    part<QComboBox>("order")->setCurrentIndex(6);
    ASSERT_TRUE(QTest::qWaitFor([&] { return told > 0; }, LongPatience));
    // The thread ends some time after the stop was asked for, so its end is waited for before the
    // results are read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return finder->runner().threadCount() == 0; }, LongPatience));
    QTest::qWait(20); // anything the stopped search still queued has run by now
    // The lambda refers to the local counter, so it is disconnected before the test ends.
    QObject::disconnect(stopping);
    EXPECT_EQ(told, 1);
    EXPECT_FALSE(finder->busy());
    EXPECT_EQ(status(), u("中止しました"));
    EXPECT_FALSE(part<QPushButton>("stopButton")->isEnabled());
    EXPECT_EQ(part<QProgressBar>("progress")->value(), 0);
    // The box already names the new order, but the rows were never replaced and must still report
    // the order they are in.
    EXPECT_EQ(model().ordered().order(), AnswerOrder::Defence);
    EXPECT_EQ(model().total(), sets);
}

// The largest catalogue the reader takes, where an easy search runs long.
class SetFinderOnTheLargestCatalogue : public ::testing::Test {
protected:
    // Held by pointer so that a test can destroy the windows in the middle of its body and look at
    // what is left.
    std::unique_ptr<WindowUnderTest> w
        = std::make_unique<WindowUnderTest>(WindowUnderTest::CatalogueBytes { bench::maximalCatalogue() });
    SetFinderWindow* finder = nullptr;

    void SetUp() override
    {
        w->click(ids::SetFinderButton);
        finder = w->window->setFinder();
        ASSERT_NE(finder, nullptr);
        for (int system = 0; system < 3; ++system)
            ASSERT_TRUE(finder->addTarget({ system, 5 }));
    }

    void clickSearch() const
    {
        QTest::mouseClick(finder->findChild<QPushButton*>("searchButton"), Qt::LeftButton);
        // Pressing the button starts the search at once, unlike a changed condition, so it must be
        // running when the click returns.
        ASSERT_TRUE(finder->runner().isSearching());
    }
    QString status() const { return finder->findChild<QLabel*>("status")->text(); }
};

// Holds a search at the start of its count until released, and counts the counts begun: a search
// that finds nothing goes on to count again for how far each target gets, unless it was stopped.
struct HeldCount {
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
    int started = 0;

    finder::SearchControl counting()
    {
        // With a single thread the hook is called once for each count, so `started` is the number
        // of counts and not of threads.
        finder::SearchControl control;
        control.threads = 1;
        // Runs on the search thread and uses this object, so a HeldCount has to outlive the search
        // it holds. After release() later counts pass straight through but are still counted.
        control.threadStarted = [this](int) {
            std::unique_lock<std::mutex> lock(mutex);
            ++started;
            // Wakes waitStarted(), which shares the condition variable with the held thread; each
            // side checks its own condition after waking.
            changed.notify_all();
            changed.wait(lock, [this] { return released; });
        };
        return control;
    }
    bool waitStarted()
    {
        std::unique_lock<std::mutex> lock(mutex);
        // Blocks the test's thread without processing events. False means that no count began
        // within the limit.
        return changed.wait_for(
            lock, std::chrono::milliseconds(LongPatience), [this] { return started > 0; });
    }
    void release()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        // Set under the mutex, so that a thread about to wait cannot miss it.
        released = true;
        changed.notify_all();
    }
    int count()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return started;
    }
};

TEST_F(SetFinderOnTheLargestCatalogue, StopEndsTheSearchAndNothingOfItIsShown)
{
    // Nothing qualifies with a fourth target out of reach: a search that ignored the stop would
    // count on and then ask how far each target gets, counting again.
    ASSERT_TRUE(finder->addTarget({ 3, 99 }));
    HeldCount held;
    finder->runner().setCounting(held.counting());
    clickSearch();
    ASSERT_TRUE(held.waitStarted());
    // The count is held, so the stop is certain to come while the search is running.
    QTest::mouseClick(finder->findChild<QPushButton*>("stopButton"), Qt::LeftButton);
    // Released only after the stop, so the thread wakes up with the request already made.
    held.release();
    EXPECT_EQ(status(), u("中止しました"));
    EXPECT_FALSE(finder->findChild<QPushButton*>("stopButton")->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return finder->runner().threadCount() == 0; }, LongPatience));
    QTest::qWait(20); // anything the stopped search still queued has run by now
    EXPECT_EQ(status(), u("中止しました"));
    EXPECT_EQ(finder->results().rowCount(), 0);
    // A second count would mean that the stopped search went on to ask how far each target gets.
    EXPECT_EQ(held.count(), 1);
}

TEST_F(SetFinderOnTheLargestCatalogue, WindowsStayUsableAndANewSearchOrClosingStopsTheOldOne)
{
    clickSearch();
    w->pick(ids::PieceCombo[0], 1); // the main window answers while the search runs
    EXPECT_NE(w->grid(0, 0), "0");
    finder->findChild<QSpinBox*>("level")->setValue(3); // and so does the finder

    clickSearch();
    // The old search may still be on its way out while the new one runs, but no more than these
    // two may exist.
    EXPECT_LE(finder->runner().threadCount(), 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return finder->runner().threadCount() <= 1; }, LongPatience));

    finder->close();
    // Closing counts as stopping at once, although the thread itself may take a moment longer, as
    // the next wait allows.
    EXPECT_FALSE(finder->runner().isSearching());
    ASSERT_TRUE(QTest::qWaitFor([&] { return finder->runner().threadCount() == 0; }, LongPatience));
}

// Closing the program joins the search thread: once the windows are gone, so is everything that
// thread held. The search is held at its start until well after the windows began to go, so a
// thread left running would still hold it.
TEST_F(SetFinderOnTheLargestCatalogue, ClosingTheProgramMidSearchEndsCleanly)
{
    HeldCount held;
    finder::SearchControl counting = held.counting();
    auto token = std::make_shared<int>(0);
    // The hook does nothing but carry the token: as long as any copy of this control exists, so
    // does the token.
    counting.beforeThread = [token](int) {};
    const std::weak_ptr<int> heldBySearch = token;
    finder->runner().setCounting(counting);
    // The test's own copies go here and the runner's goes with the empty control below, so that
    // only the running search still holds the token.
    counting = {};
    token.reset();
    clickSearch();
    ASSERT_TRUE(held.waitStarted());
    finder->runner().setCounting({});
    // Proves that the search thread does hold a copy; otherwise the check at the end would pass
    // without a join.
    ASSERT_FALSE(heldBySearch.expired());

    // A second thread has to release the search, because this one is blocked in the destructor
    // until the search thread ends.
    std::thread releaser([&] {
        QTest::qSleep(300);
        held.release();
    });
    w->window->close();
    w.reset(); // the main window, the finder and its runner go; the search thread is joined
    // Checked as soon as the windows are gone and before the helper is joined, so nothing but the
    // join of the search thread can explain it.
    EXPECT_TRUE(heldBySearch.expired());
    releaser.join();
}

// The first rows come while the count goes on: an early page found on its own, which is the
// whole answer's first page, told as a least count; the count follows and keeps the rows.
TEST_F(SetFinder, TheFirstPageShowsBeforeTheCountAndTheCountFollowsKeepingIt)
{
    ASSERT_TRUE(finder->addTarget({ Attack, 10 }));
    HeldCount held; // holds the whole count; the early page takes no seams
    finder->runner().setCounting(held.counting());
    QTest::mouseClick(part<QPushButton>("searchButton"), Qt::LeftButton);
    ASSERT_TRUE(held.waitStarted());
    ASSERT_TRUE(QTest::qWaitFor([&] { return status().contains(u("件以上 (数えています…")); }, LongPatience))
        << status().toStdString();
    // Rows are on show, but the count is still held, so the finder must go on reporting that it is
    // busy.
    EXPECT_TRUE(finder->busy());
    EXPECT_LT(part<QProgressBar>("progress")->value(), part<QProgressBar>("progress")->maximum());
    ASSERT_TRUE(QTest::qWaitFor([&] { return model().shownRowsReady(); }, Patience));
    const finder::SearchResult expected = finder::findSets(*w.catalogue, optionsFor({ { Attack, 10 } }));
    const std::vector<finder::FoundSet> first = firstSets(expected, static_cast<size_t>(model().rowCount()));
    ASSERT_GT(model().rowCount(), 5);
    // The second word of the status is the number: of "該当 120 件以上 …" it is 120. It must equal the
    // number of sets the model has so far.
    EXPECT_EQ(status().section(' ', 1, 1).toULongLong(), model().total()) << status().toStdString();
    // The early number is a lower bound and has to stay below the final count; otherwise the test
    // would not have caught the state in between.
    EXPECT_LT(model().total(), expected.count());
    for (int row = 0; row < model().rowCount(); ++row) {
        ASSERT_EQ(shownSet(row).rows, first[static_cast<size_t>(row)].rows) << row;
        ASSERT_EQ(shownSet(row).decorations, first[static_cast<size_t>(row)].decorations) << row;
    }
    // Taken as any row is: it is the set the whole answer has there.
    finder->takeResult(2);
    EXPECT_EQ(status(), u("3 番目のセットをメインウィンドウに読み込みました"));

    held.release();
    waitUntilShown();
    finder->runner().setCounting({});
    EXPECT_EQ(status(), u("該当 %1 件").arg(expected.count()));
    EXPECT_EQ(model().total(), expected.count());
    EXPECT_EQ(part<QProgressBar>("progress")->value(), part<QProgressBar>("progress")->maximum());
    // The same sets as before the count was finished, so the rows did not jump under the player's
    // eyes.
    for (int row = 0; row < model().rowCount(); ++row)
        ASSERT_EQ(shownSet(row).rows, first[static_cast<size_t>(row)].rows) << row;
}

// The extra skills tell the systems done of all and the time, and 中止 ends them.
TEST_F(SetFinder, ExtraSkillsTellHowFarTheyGotAndStopOnRequest)
{
    ASSERT_TRUE(finder->addTarget({ Attack, 15 }));
    search(); // with no negative skills, where the extra skills take long
    QTest::mouseClick(part<QPushButton>("extraButton"), Qt::LeftButton);
    ASSERT_TRUE(finder->extraRunner().isSearching());
    // Accepts either phase, counting the sets or going through the systems, each followed by the
    // seconds with one decimal. The number of systems told is one less than SkillSystemCount.
    const QRegularExpression told(u("^検索したセットに追加できるスキルを検索中… "
                                    "(セットを数えています|スキル系統 \\d+/%1) \\(\\d+\\.\\d 秒\\)$")
                                      .arg(SkillSystemCount - 1));
    EXPECT_TRUE(told.match(status()).hasMatch()) << status().toStdString();
    // Until the systems are under way, or the answer is in.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !finder->extraRunner().isSearching() || status().contains(u("スキル系統")); },
        LongPatience));
    // On a fast machine the answer may already be in, and then there is nothing left to stop.
    if (finder->extraRunner().isSearching()) {
        EXPECT_TRUE(told.match(status()).hasMatch()) << status().toStdString();
        QTest::mouseClick(part<QPushButton>("stopButton"), Qt::LeftButton);
        EXPECT_FALSE(finder->extraRunner().isSearching());
        EXPECT_EQ(status(), u("中止しました"));
        EXPECT_TRUE(part<QLabel>("extraTitle")->text().endsWith(u("中止しました")))
            << part<QLabel>("extraTitle")->text().toStdString();
        EXPECT_FALSE(part<QPushButton>("stopButton")->isEnabled());
        ASSERT_TRUE(QTest::qWaitFor([&] { return finder->extraRunner().threadCount() == 0; }, LongPatience));
        QTest::qWait(20); // anything the stopped question still queued has run by now
        EXPECT_EQ(status(), u("中止しました"));
        // A stopped question has no answer, so the list must not appear with part of one.
        EXPECT_FALSE(finder->extraSkillList()->isVisible());
    }
}

// The extra skills belong to the search they were asked for: a new search, a history entry or a
// loaded file takes them away, so that a double-click cannot add a target to another search.
TEST_F(SetFinder, TheExtraSkillsGoWithTheSearchTheyWereAskedFor)
{
    part<QCheckBox>("noNegative")->setChecked(false); // quick extra skills
    ASSERT_TRUE(finder->addTarget({ Attack, 15 }));
    search();
    const std::optional<FinderConditions> first = finder->conditions();
    const QString path = QString::fromStdString(w.folder.file("first.txt"));
    ASSERT_TRUE(finder->saveSearchTo(path));
    // Asks again before each way, so that each has a filled and visible list to take away.
    const auto askExtra = [&] {
        finder->startExtraSearch();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !finder->extraRunner().isSearching(); }, LongPatience));
        ASSERT_TRUE(finder->extraSkillList()->isVisible());
        ASSERT_GT(finder->extraSkillList()->count(), 0);
    };
    // The ways in which the answer on show can be replaced. The first changes the level, so the
    // restored search after it differs from the one on show.
    struct Way {
        const char* what;
        std::function<void()> searchAgain;
    };
    const Way ways[] = {
        { "a changed condition", [&] { part<QSpinBox>("level")->setValue(6); } },
        { "a history entry", [&] { finder->restoreSearch(*first); } },
        { "a loaded file", [&] { ASSERT_TRUE(finder->loadSearchFrom(path)); } },
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        askExtra();
        way.searchAgain();
        waitUntilShown();
        // Emptied and not merely hidden, so that no line is left to be double-clicked.
        EXPECT_EQ(finder->extraSkillList()->count(), 0);
        EXPECT_FALSE(finder->extraSkillList()->isVisible());
        EXPECT_FALSE(part<QLabel>("extraTitle")->isVisible());
    }
}

// After 中止 the grey rows say they answer the search before; a file that cannot be loaded keeps
// the line of the answer on show.
TEST_F(SetFinder, AStopAndAFailedLoadSayWhatTheRowsOnShowAnswer)
{
    ASSERT_TRUE(finder->addTarget({ Attack, 15 }));
    search();
    const QString counted = u("該当 %1 件").arg(model().total());
    // While the status itself tells the count, repeating it in a second line would be of no use,
    // so the line is hidden.
    EXPECT_FALSE(part<QLabel>("answerLine")->isVisible());

    const QString broken = QString::fromStdString(w.folder.file("broken.txt"));
    std::ofstream(broken.toStdString()) << "VARN セット検索 1\nレベル 9\n";
    EXPECT_FALSE(finder->loadSearchFrom(broken));
    EXPECT_TRUE(status().startsWith(u("「%1」を読み込めません。").arg(broken))) << status().toStdString();
    EXPECT_TRUE(part<QLabel>("answerLine")->isVisible());
    // The status now speaks of the file, so the count it showed before moves to this line.
    EXPECT_EQ(part<QLabel>("answerLine")->text(), counted);

    HeldCount held;
    finder->runner().setCounting(held.counting());
    part<QSpinBox>("level")->setValue(5);
    finder->startSearch(); // without waiting for the typing to settle
    ASSERT_TRUE(held.waitStarted());
    EXPECT_FALSE(part<QLabel>("answerLine")->isVisible()) << "the search tells its own progress";
    ASSERT_TRUE(model().stale());
    // Stopped while the count is held, so no row of the new search can have arrived and the rows
    // on show still belong to the old one.
    finder->stopSearch();
    held.release();
    finder->runner().setCounting({});
    ASSERT_TRUE(QTest::qWaitFor([&] { return finder->runner().threadCount() == 0; }, LongPatience));
    // The message repeats the old answer's count, so the player can tell what the grey rows belong
    // to.
    EXPECT_EQ(status(), u("中止しました。灰色の行は前の条件の検索結果です (%1)").arg(counted));
    EXPECT_EQ(model().index(0, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::gray));
}

// Rows long in coming say so, with how many are made; once they are in, the answer's line is back
// and the columns fit the longest text on show.
TEST_F(SetFinder, RowsLongInComingSaySoAndTheColumnsFitWhatIsShown)
{
    ASSERT_TRUE(finder->addTarget({ Attack, 10 }));
    search();
    const QString counted = status();
    // With no delay allowed, the message must appear as soon as rows are missing, which makes the
    // test independent of how fast they are made.
    finder->setSlowRowsAfter(0);
    finder->showFromRank(15000);
    // Finished rows are handed over through the event loop, which has not run since the jump, so
    // they cannot be there yet.
    ASSERT_FALSE(model().shownRowsReady()) << "made on the worker, not yet delivered";
    EXPECT_EQ(cell(0, FoundSetModel::DefenceColumn), u("作成中…"));
    EXPECT_TRUE(status().startsWith(u("一覧を作成中… "))) << status().toStdString();
    EXPECT_TRUE(status().contains(u("/%1 行").arg(model().rowCount()))) << status().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model().shownRowsReady(); }, LongPatience));
    // Once the rows are in, the status must go back to the count by itself.
    EXPECT_EQ(status(), counted);
    for (int column = 0; column + 1 < FoundSetModel::ColumnCount; ++column) {
        if (table()->isColumnHidden(column))
            continue;
        // QTableView makes sizeHintForColumn protected, while it is public in QAbstractItemView.
        // The cast reaches it, and the virtual call still measures as the table does.
        EXPECT_GE(
            table()->columnWidth(column), static_cast<QAbstractItemView*>(table())->sizeHintForColumn(column))
            << column;
    }
    finder->setSlowRowsAfter(500);
}

} // namespace
} // namespace varn

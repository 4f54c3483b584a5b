// varn-screenshot OUTPUT.png [FINDER.png]: opens the main window on the catalogue in the current
// folder, plans a small set with key presses as a user would, and saves a picture of the window;
// with a second file, also searches sets for two skills in the set finder and saves its picture.

#include <cstdio>
#include <memory>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPixmap>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "app/set_finder_window.h"
#include "app/set_search_runner.h"
#include "app/simulator_window.h"
#include "app/translation.h"

namespace {

using varn::app::SimulatorWindow;
namespace ids = varn::ids;

// Picks `row` the way the keyboard does: Home, then Down until the row is reached.
void choose(SimulatorWindow& window, int id, int row)
{
    auto* combo = qobject_cast<QComboBox*>(window.control(id));
    if (!combo || !combo->isEnabled())
        return;
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Home);
    for (int i = 0; i < row; ++i)
        QTest::keyClick(combo, Qt::Key_Down);
}

void planSampleSet(SimulatorWindow& window)
{
    struct Choice {
        int id;
        int row;
    };
    const Choice choices[] = {
        { ids::PieceCombo[0], 1 },
        { ids::LevelCombo[0], 3 },
        { ids::PieceCombo[1], 2 },
        { ids::PieceCombo[2], 3 },
        { ids::LevelCombo[2], 6 },
        { ids::PieceCombo[3], 1 },
        { ids::PieceCombo[4], 3 },
        { ids::SkillSearchCombo, 31 },
        { ids::SlotCombo[0][0], 2 },
        { ids::SlotCombo[2][0], 1 },
        { ids::WeaponSlotCombo[0], 3 },
    };
    for (const Choice& choice : choices)
        choose(window, choice.id, choice.row);
    window.control(ids::CloseButton)->setFocus();
}

// 攻撃力UP【大】 and 見切り+1, searched and the first set selected.
bool searchSampleSets(SimulatorWindow& window)
{
    QTest::mouseClick(window.control(ids::SetFinderButton), Qt::LeftButton);
    varn::app::SetFinderWindow* finder = window.setFinder();
    if (!finder || !QTest::qWaitForWindowExposed(finder))
        return false;
    finder->resize(1270, 800); // wide enough for the decorations beside the pieces
    finder->addTarget({ 31, 25 });
    finder->addTarget({ 11, 15 });
    QTest::mouseClick(finder->findChild<QPushButton*>(QStringLiteral("searchButton")), Qt::LeftButton);
    if (!QTest::qWaitFor([finder] { return !finder->busy(); }, 60000))
        return false;
    finder->resultView()->selectRow(0);
    return true;
}

bool save(QWidget& widget, const char* path)
{
    if (widget.grab().save(QString::fromLocal8Bit(path)))
        return true;
    std::fprintf(stderr, "varn-screenshot: cannot write %s\n", path);
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: varn-screenshot OUTPUT.png [FINDER.png]\n");
        return 2;
    }
    QApplication application(argc, argv);
    varn::app::installJapaneseQtTranslation(application);
    auto catalogue = std::make_unique<varn::GameCatalogue>();
    SimulatorWindow window(*catalogue, QDir::currentPath().toStdString());
    if (!window.start().opened)
        return 1;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    planSampleSet(window);
    QTest::qWait(200);
    if (!save(window, argv[1]))
        return 1;
    if (argc == 3) {
        if (!searchSampleSets(window))
            return 1;
        QTest::qWait(200);
        if (!save(*window.setFinder(), argv[2]))
            return 1;
    }
    return 0;
}

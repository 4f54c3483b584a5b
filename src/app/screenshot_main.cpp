// varn-screenshot OUTPUT.png: opens the main window on the catalogue in the current folder, plans
// a small set with key presses as a user would, and saves a picture of the window.

#include <cstdio>
#include <memory>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPixmap>
#include <QTest>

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

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: varn-screenshot OUTPUT.png\n");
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
    if (!window.grab().save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "varn-screenshot: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}

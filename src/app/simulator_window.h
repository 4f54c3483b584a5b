#pragma once

// The main window on Qt 6 Widgets.
//
// How an event flows: the widgets are built from the control table (app/control_table.h), each
// registered under its control id in QtControls. Only signals that a user's action raises are
// connected (QComboBox::activated, QListWidget::itemDoubleClicked, QAbstractButton::clicked);
// each becomes SimulatorDialog::notify(id, kind), and the toolkit-free logic routes it, updates
// the BuildState and writes back through the Controls operations, which QtControls turns into
// widget calls (converting code page 932 to Unicode on the way). Selections made by the program
// therefore never come back as notifications. File dialogs, the error box and the desktop's
// "open" go through QtPlatform. The window menu's commands run runSystemCommand().

#include <memory>
#include <string>
#include <vector>

#include <QDialog>
#include <QRgb>

#include "app/control_table.h"
#include "app/dialog_units.h"
#include "app/qt_controls.h"
#include "app/qt_platform.h"
#include "window/simulator_dialog.h"

class QButtonGroup;
class QMenu;

namespace varn::app {

class SetFinderWindow;

class SimulatorWindow : public QDialog {
    Q_OBJECT
public:
    static constexpr QRgb HeadNameTextColour = 0x000000; // black
    // Window menu commands besides the about item (ids::AboutCommand).
    static constexpr int MinimiseCommand = 0xF020;
    static constexpr int CloseCommand = 0xF060;

    // `availableArea` is the part of the screen a window may take (the primary screen's when
    // empty); on a small screen the window's font, and with it every control, is made smaller
    // so that the window fits.
    SimulatorWindow(GameCatalogue& catalogue, std::string reportFolder, QSize availableArea = QSize(),
        QWidget* parent = nullptr);
    ~SimulatorWindow() override;

    // Start-up: reads the catalogue and fills every control. A catalogue that cannot be read is
    // reported in a message box naming the file and the folder; the window then offers empty
    // catalogues. Text the file held that could not be taken as it stands is reported likewise,
    // with its first line, and the window offers what was read.
    CatalogueLoadResult start(const QString& cataloguePath = QString::fromUtf8(CatalogueFileName));

    QWidget* control(int id) const { return controls_.widget(id); }
    // The widget made from row `row` of mainWindowControls().
    QWidget* widgetForRow(size_t row) const { return rowWidgets_.at(row); }
    const DialogUnits& units() const { return units_; }
    QtPlatform& platform() { return platform_; }
    const SimulatorDialog& logic() const { return dialog_; }
    QMenu& windowMenu() const { return *windowMenu_; }
    // The set finder window, once it has been opened.
    SetFinderWindow* setFinder() const { return setFinder_.get(); }

    // A command of the window menu: ids 16..31 open a fresh modal about box.
    void runSystemCommand(int command);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void applyWindowLook(QSize availableArea);
    bool placed_ = false; // inside the screen, at its first showing
    void createControls();
    QWidget* createWidget(const ControlEntry& entry);
    void joinRadioGroup(QWidget* button, const ControlEntry& entry);
    void setKeyboardOrder();
    void wireSignals();
    void buildWindowMenu();
    void closeByButton();
    void openSetFinder();

    DialogUnits units_;
    QtControls controls_;
    QtPlatform platform_;
    SimulatorDialog dialog_;
    std::vector<QWidget*> rowWidgets_;
    QButtonGroup* radioGroup_ = nullptr; // the group being filled while the controls are made
    QMenu* windowMenu_ = nullptr;
    // A child window for the desktop, but owned here so that it goes before the logic it reads.
    std::unique_ptr<SetFinderWindow> setFinder_;
};

} // namespace varn::app

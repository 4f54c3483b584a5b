#pragma once

// The 所持防具 window: the catalogue's pieces of one part at a time, each with a check box (owned)
// and the level made; below them the entries the catalogue no longer has, marked as missing.
// Every change goes to the main window's logic, which saves the list at once
// (window/owned_pieces.h holds the rules; this only shows them).

#include <functional>

#include <QWidget>

#include "window/simulator_dialog.h"

class QComboBox;
class QLabel;
class QTableWidget;

namespace varn::app {

class OwnedPiecesWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* Caption = "所持防具";
    // Takes a changed list: saves it, or says why not.
    using ListChanger = std::function<CommandResult(OwnedPieces)>;

    OwnedPiecesWindow(const SimulatorDialog& main, ListChanger change, QWidget* parent);

    void open();
    // Shows the list as the main window holds it now, for the part chosen.
    void refresh();
    void showPart(BodyPart part);
    // As the player would: tick (or untick) row `row` of the table, or set its level.
    void setOwned(int row, bool owned);
    void setLevel(int row, int level);

    QTableWidget* table() const { return table_; }
    QLabel* status() const { return status_; }

Q_SIGNALS:
    void listChanged();

private:
    void change(OwnedPieces owned);

    const SimulatorDialog& main_;
    ListChanger change_;
    BodyPart part_ = BodyPart::Head;
    std::vector<OwnedWindowRow> rows_; // the rows on show, table order
    QComboBox* partCombo_ = nullptr;
    QTableWidget* table_ = nullptr;
    QLabel* status_ = nullptr;
    bool filling_ = false;
};

} // namespace varn::app

#pragma once

// The 比較 window: up to four pinned sets side by side, one column a set (window/set_comparison.h
// works the table out; this shows it). Cells of a row where the sets differ are bold on a tinted
// ground. The pins live here, not in the finder, so a new search leaves them as they are; a
// pinned set can be put into the main window or let go.

#include <functional>
#include <memory>

#include <QWidget>

#include "window/set_comparison.h"
#include "window/simulator_dialog.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace varn::app {

class CompareWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* Caption = "比較";
    using SetTaker = std::function<CommandResult(const StoredSet&)>;

    CompareWindow(const SimulatorDialog& main, SetTaker takeSet, QWidget* parent);
    ~CompareWindow() override;

    void open();
    // Pins the set and shows the window; false (and why shown) when it cannot be pinned.
    bool pin(PinnedSet set);
    void unpin(int column);
    // Puts the set of column `column` into the main window.
    void take(int column);
    // Works the table out again (the owned pieces changed, say).
    void refresh();

    const SetPins& pins() const { return pins_; }
    const Comparison& comparison() const { return comparison_; }
    QTableWidget* table() const { return table_; }
    QLabel* status() const { return status_; }

private:
    int currentColumn() const;
    void setStatus(const QString& text, bool problem);

    const SimulatorDialog& main_;
    SetTaker takeSet_;
    SetPins pins_;
    Comparison comparison_;
    std::unique_ptr<GameCatalogue> scratch_; // the masters, copied at the first pin
    QTableWidget* table_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* take_ = nullptr;
    QPushButton* unpin_ = nullptr;
};

} // namespace varn::app

#pragma once

// The set finder window: the player names skills to reach, the finder lists every set that
// reaches them, and one double-click puts a set into the main window.
//
// How it works: targets, options and the kept and refused pieces are held here (the rules for
// them are toolkit-free, window/set_finder_choices.h). 検索 turns them into finder::SearchOptions
// and hands them with a copy of the catalogue to SetSearchRunner, which searches on a thread of
// its own; its outcome fills FoundSetModel, which the table pulls a page at a time. Taking a set
// goes back to the main window through the callback it gave, which loads the set with the
// set-file steps. The window is non-modal and stays alive while the program runs, so it keeps
// its size and its targets when it is closed and opened again.

#include <array>
#include <functional>
#include <memory>

#include <QStringList>
#include <QWidget>

#include "window/set_finder_choices.h"
#include "window/simulator_dialog.h"

class QCheckBox;
class QComboBox;
class QCompleter;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableView;

namespace varn::app {

class FoundSetModel;
class SetSearchRunner;
struct SearchOutcome;

class SetFinderWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* Caption = "セット検索";
    using SetTaker = std::function<CommandResult(const StoredSet&)>;

    // `main` is the main window's logic: its catalogue, its filters and its chosen pieces.
    SetFinderWindow(const SimulatorDialog& main, SetTaker takeSet, QWidget* parent);
    ~SetFinderWindow() override;

    // Shows the window, or brings it to the front; a hidden window first takes the main
    // window's filters.
    void open();

    // Adds a target as the player would; false (and the reason shown) when refused.
    bool addTarget(SkillTarget target);
    void startSearch();
    void stopSearch();
    // Puts the set of result row `row` into the main window.
    void takeResult(int row);
    // Refuses the piece of `part` in result row `row`, then searches again.
    void excludePiece(int row, BodyPart part);

    const SkillTargets& targets() const { return targets_; }
    const PieceRules& pieceRules() const { return rules_; }
    FoundSetModel& results() const { return *model_; }
    SetSearchRunner& runner() const { return *runner_; }
    QTableView* resultView() const { return resultView_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* createTargetBox();
    QWidget* createOptionBox();
    QWidget* createPieceBox();
    QWidget* createResultArea();
    void wireSignals();

    void addChosenEffect(const QString& text);
    void removeSelectedTarget();
    void showTargets();
    void onFixToggled(BodyPart part, bool fixed);
    void removeSelectedExclusion();
    void showExclusions();
    void searchAgainAfterChange();
    void showProgress(double fraction);
    void showOutcome(const std::shared_ptr<const SearchOutcome>& outcome);
    void showResultMenu(const QPoint& at);
    void setStatus(const QString& text, bool problem = false);

    const SimulatorDialog& main_;
    SetTaker takeSet_;
    std::shared_ptr<const GameCatalogue> catalogue_; // the searches' own copy, made once
    SkillTargets targets_;
    PieceRules rules_;
    bool searchedOnce_ = false;

    SetSearchRunner* runner_ = nullptr;
    FoundSetModel* model_ = nullptr;

    QLineEdit* effectField_ = nullptr;
    QCompleter* effectCompleter_ = nullptr;
    QStringList effectLabels_; // what the completer offers, one per effectChoices() entry
    QComboBox* systemCombo_ = nullptr;
    QSpinBox* pointsSpin_ = nullptr;
    QListWidget* targetList_ = nullptr;
    QLabel* targetMessage_ = nullptr;
    QComboBox* genderCombo_ = nullptr;
    QComboBox* classCombo_ = nullptr;
    QSpinBox* levelSpin_ = nullptr;
    QSpinBox* weaponSlotSpin_ = nullptr;
    std::array<QCheckBox*, PartCount> fixBoxes_ {};
    std::array<QLabel*, PartCount> fixedNames_ {};
    QListWidget* exclusionList_ = nullptr;
    QPushButton* searchButton_ = nullptr;
    QPushButton* stopButton_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* reachable_ = nullptr;
    QTableView* resultView_ = nullptr;
    QPushButton* useButton_ = nullptr;
};

} // namespace varn::app

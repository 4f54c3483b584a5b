#pragma once

// The set finder window: the player names skills to reach, the finder lists every set that
// reaches them, and one double-click puts a set into the main window.
//
// How it works: targets, conditions and the kept and refused pieces are held here (the rules for
// them are toolkit-free, window/set_finder_choices.h). 検索 turns them into finder::SearchOptions
// (window/finder_search.h) and hands them with a copy of the catalogue to SetSearchRunner, which
// passes on what window/finder_search_runner.h finds off this thread: an early first page, the
// progress that window/search_progress.h tells, and the answer. The answer fills FoundSetModel,
// which pages it by rank on a worker of its own (window/ordered_answer.h). After a first search every change of a condition searches again (typing waits a
// moment), and the rows on show turn grey and cannot be taken until the new answer is in. The
// table shows a window of the answer under a scroll bar of ranks, so any rank of an answer of
// billions of sets can be shown. Taking a set goes back to the main window through the callback
// it gave, which loads the set with the set-file steps. The window is non-modal and stays alive
// while the program runs, so it keeps its size and its targets when it is closed and opened again.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QElapsedTimer>
#include <QStringList>
#include <QWidget>

#include "finder/listing/orders.h"
#include "window/finder_search_file.h"
#include "window/search_progress.h"
#include "window/set_comparison.h"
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
class QScrollBar;
class QSpinBox;
class QScrollArea;
class QSplitter;
class QTableView;
class QTimer;

namespace varn {
struct SearchOutcome;
}

namespace varn::app {

class FoundSetModel;
class SetSearchRunner;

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

    // Where the window sends a set to compare, and how it opens the 所持防具 window.
    struct Links {
        std::function<void(PinnedSet)> pin;
        std::function<void()> openOwnedPieces;
    };
    void setLinks(Links links) { links_ = std::move(links); }
    // The owned pieces changed: a search of owned pieces only is searched again.
    void ownedPiecesChanged();
    // Sends the set of result row `row` to the 比較 window.
    void pinResult(int row);

    // Adds a target as the player would; false (and the reason shown) when refused.
    bool addTarget(SkillTarget target);
    void startSearch();
    void stopSearch();
    // Asks, in the background, which other skills the last search's sets can carry (all of them,
    // or with `row` the set of that result row alone); the answer fills extraSkillList().
    void startExtraSearch(std::optional<int> row = std::nullopt);
    // Adds the effect of extra-skill list row `row` as a target and searches again.
    void addExtraSkill(int row);
    QListWidget* extraSkillList() const { return extraList_; }
    SetSearchRunner& extraRunner() const { return *extraRunner_; }
    // Puts the set of result row `row` (of the shown window) into the main window.
    void takeResult(int row);
    // With the answer folded (まとめて表示), lists the sets of the group in result row `row`.
    void openGroup(int row);
    QCheckBox* groupBox() const { return groupBox_; }
    QComboBox* orderCombo() const { return orderCombo_; }
    // Refuses the piece of `part` in result row `row`, then searches again.
    void excludePiece(int row, BodyPart part);
    // Shows the answer from rank `rank` (0-based) on, as the scroll bar or a jump would.
    void showFromRank(std::uint64_t rank);
    // The conditions as the controls give them now, or why they cannot be searched (UTF-8).
    std::optional<FinderConditions> conditions(std::string* problem = nullptr) const;
    // A search runs or its first rows are being listed.
    bool busy() const { return phases_.busy(); }
    // A search is wanted for changed conditions and waits for typing to settle.
    bool searchPending() const;
    // The selected rows as tab-separated text with a header line, as Ctrl+C copies them.
    QString selectedRowsText() const;

    // Sets every control to `conditions` and searches them.
    void restoreSearch(const FinderConditions& conditions);
    // The search as the controls give it, saved to a search file; false (and why shown) if not.
    bool saveSearchTo(const QString& path);
    // Restores and runs the search in the file; a broken file changes nothing (why is shown).
    bool loadSearchFrom(const QString& path);
    const SearchHistory& history() const { return history_; }

    const SkillTargets& targets() const { return targets_; }
    const PieceRules& pieceRules() const { return rules_; }
    FoundSetModel& results() const { return *model_; }
    SetSearchRunner& runner() const { return *runner_; }
    QTableView* resultView() const { return resultView_; }
    QScrollBar* rankBar() const { return rankBar_; }

    // Shown rows not made after this long say so ("作成中…"); a seam for tests.
    void setSlowRowsAfter(int milliseconds) { slowRowsAfter_ = milliseconds; }

    // Where the setting of マイナススキルなし is kept between runs.
    static constexpr const char* NoNegativeSetting = "setFinder/noNegativeSkills";
    // Where the history of searches was kept between runs before it had its own file.
    static constexpr const char* HistorySetting = "setFinder/history";
    // The file that keeps the history of searches between runs, beside the settings.
    static QString historyPath();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* createTargetBox();
    QWidget* createOptionBox();
    QWidget* createPieceBox();
    QWidget* createResultArea();
    QWidget* createKeepingButtons(QWidget* parent);
    void wireSignals();

    void addChosenEffect(const QString& text);
    void removeSelectedTarget();
    void showTargets();
    void onFixToggled(BodyPart part, bool fixed);
    void removeSelectedExclusion();
    void showExclusions();
    void searchAgainAfterChange();
    void conditionsChanged(bool typing = false);
    void showProgress(double fraction);
    void showReaching(int done, int of);
    void showOrdering(std::uint64_t total, double fraction);
    void showElapsed();
    void showFirstPage(const std::shared_ptr<const finder::SearchResult>& first);
    void showExtraProgress();
    void watchRows();
    void onRowsProduced();
    void syncRankBar();
    void fitRows();
    void jump();
    void copySelectedRows();
    void showOutcome(const std::shared_ptr<const SearchOutcome>& outcome);
    void showResultMenu(const QPoint& at);
    void showExtraSkills(const std::shared_ptr<const SearchOutcome>& outcome);
    void setStatus(const QString& text, bool problem = false);
    // The line of the answer on show: its sets, with the groups they fold into, or one group's.
    QString answerStatus() const;
    // Stops the search under way and clears what belongs to the answer before.
    void endSearchUnderWay();
    // Starts the search of `options` for the conditions `now`: folded, or the sets of one group.
    void launchSearch(const FinderConditions& now, finder::SearchOptions options, bool fold, bool oneGroup);

    const SimulatorDialog& main_;
    SetTaker takeSet_;
    Links links_;
    std::shared_ptr<const GameCatalogue> catalogue_; // the searches' own copy, made once
    SkillTargets targets_;
    PieceRules rules_;
    SearchFreshness freshness_;
    SearchHistory history_;
    std::optional<FinderConditions> searching_; // the conditions of the search under way
    std::optional<std::uint64_t> currentRank_; // the rank the table's current row shows
    QElapsedTimer elapsed_;
    SearchProgress phases_; // of the search under way
    std::optional<finder::SearchOptions> searchingOptions_; // its options
    bool earlyShown_ = false; // its first page is on show before its count
    // The extra-skill question under way: what it asks, how far it got, since when.
    std::string extraAsked_;
    std::optional<double> extraFraction_;
    size_t extraSystems_ = 0;
    QElapsedTimer extraElapsed_;
    QTimer* extraClock_ = nullptr;
    // Shown rows on their way: since when, and whether the status says so.
    QElapsedTimer rowsWait_;
    QTimer* rowsClock_ = nullptr;
    int slowRowsAfter_ = 500;
    bool toldRowsWait_ = false;
    std::optional<std::uint64_t> sizedTop_; // the columns fit the rows shown from this rank

    SetSearchRunner* runner_ = nullptr;
    SetSearchRunner* extraRunner_ = nullptr; // the extra-skill questions
    FoundSetModel* model_ = nullptr;
    int shortfall_ = 0; // of the answer on show: above 0 when it lists the closest sets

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
    QCheckBox* noNegativeBox_ = nullptr;
    QCheckBox* groupBox_ = nullptr; // まとめて表示: the answer folded into groups of look-alikes
    // 並び順: by defence, by one element's resistance (the next ResistanceCount items), by free
    // slots (the item after those), or by decorations (the last).
    QComboBox* orderCombo_ = nullptr;
    static constexpr int FreeSlotOrderItem = 1 + ResistanceCount;
    static constexpr int DecorationOrderItem = FreeSlotOrderItem + 1;
    // The order by blocks an item of 並び順 asks for, if any.
    static std::optional<finder::BlockKey> blockOrderOf(int item);
    bool orderRefused_ = false; // the answer on show was asked by resistance but a least defence
                                // keeps it in the order by defence
    std::uint64_t answerSets_ = 0; // the sets of the answer on show, however its rows are folded
    bool groupOpened_ = false; // the rows on show are the sets of one group
    bool searchOpensGroup_ = false; // the search under way lists the sets of one group
    QCheckBox* ownedOnlyBox_ = nullptr;
    QSpinBox* minDefenceSpin_ = nullptr;
    std::array<QLineEdit*, ResistanceCount> minResistanceFields_ {};
    QSpinBox* minFreeSlotsSpin_ = nullptr;
    QSpinBox* targetPointsSpin_ = nullptr;
    QComboBox* jumpKind_ = nullptr;
    QLineEdit* jumpField_ = nullptr;
    QScrollBar* rankBar_ = nullptr;
    QTimer* typingPause_ = nullptr;
    QTimer* clock_ = nullptr;
    std::array<QCheckBox*, PartCount> fixBoxes_ {};
    std::array<QLabel*, PartCount> fixedNames_ {};
    QListWidget* exclusionList_ = nullptr;
    QPushButton* searchButton_ = nullptr;
    QPushButton* stopButton_ = nullptr;
    QPushButton* extraButton_ = nullptr;
    QWidget* extraPanel_ = nullptr; // beside the table: the title and the list
    QLabel* extraTitle_ = nullptr;
    QListWidget* extraList_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* answerLine_ = nullptr; // the answer's line while the status tells a problem
    QSplitter* splitter_ = nullptr; // between the conditions and the results
    QScrollArea* conditionsArea_ = nullptr;
    bool splitSet_ = false; // the split was made for the first showing
    QPushButton* foldButton_ = nullptr; // hides the conditions, giving the table their room
    QLabel* reachable_ = nullptr;
    QTableView* resultView_ = nullptr;
    QPushButton* useButton_ = nullptr;
};

} // namespace varn::app

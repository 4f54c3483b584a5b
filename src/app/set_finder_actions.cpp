// What the set finder window does with a search: starting it when the conditions change, its
// progress, stopping it, and the outcome on show.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

#include "app/found_set_model.h"
#include "app/qt_text.h"
#include "app/set_finder_window.h"
#include "app/set_search_runner.h"
#include "window/set_groups.h"

namespace varn::app {
namespace {

// For each target, how far it gets while the others stay as asked.
QString reachableText(const SearchOutcome& outcome, const GameCatalogue& catalogue)
{
    QStringList lines { QStringLiteral(
        "条件を満たすセットはありません。ほかの目標をそのままにしたとき、各目標が届く最大ポイント:") };
    const std::vector<finder::Target>& targets = outcome.options.targets;
    // Stopping at the shorter list keeps the loop in range when the outcome holds fewer reached
    // values than targets; with none at all, only the heading is left.
    for (size_t i = 0; i < targets.size() && i < outcome.reachable.size(); ++i) {
        const int reached = outcome.reachable[i];
        QString line = QStringLiteral("・")
            + fromCp932(catalogue.skillNames[static_cast<size_t>(targets[i].system)]) + QLatin1Char(' ')
            + QString::number(targets[i].points) + QStringLiteral(" 以上 → ");
        // A negative value marks that the other targets cannot be met even without this one.
        // Otherwise it is a point total: a target of 15 with 12 reached reads "15 以上 → 最大 12".
        if (reached < 0)
            line += QStringLiteral("ほかの目標だけでも満たせません");
        else
            line += QStringLiteral("最大 %1").arg(reached);
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace

// Tells the two block orders from the other entries of the order box. launchSearch and showOutcome
// take an entry above 0 for a resistance order only when this gives nothing.
std::optional<finder::BlockKey> SetFinderWindow::blockOrderOf(int item)
{
    if (item == FreeSlotOrderItem)
        return finder::BlockKey::FreeSlots;
    if (item == DecorationOrderItem)
        return finder::BlockKey::Decorations;
    return std::nullopt;
}

// True only while a typed change waits out the pause; a search already running does not count.
bool SetFinderWindow::searchPending() const
{
    return typingPause_->isActive();
}

// Compares the controls with the search under way or, with none running, with the last one
// answered, and from that leaves things alone, stops, waits or searches again. Until a first
// search is made, changes do nothing here.
void SetFinderWindow::conditionsChanged(bool typing)
{
    const bool searching = runner_->isSearching();
    if (!freshness_.searchedOnce() && !searching)
        return;
    std::string problem;
    const std::optional<FinderConditions> now = conditions(&problem);
    // Conditions that cannot be read match no answer, so the rows turn grey for them too.
    model_->setStale(!now || freshness_.stale(*now));
    if (!now) {
        // The pending restart is dropped, but a search already running is left to finish.
        typingPause_->stop();
        setStatus(QString::fromStdString(problem), true);
        return;
    }
    // During a search the measure is what it was started with, not the last answer: going back to
    // those conditions lets it run on instead of starting it over.
    const bool differs = searching ? (!searching_ || *searching_ != *now) : freshness_.stale(*now);
    if (!differs) {
        // A value changed and changed back within the pause needs no search, so the waiting one is
        // cancelled.
        typingPause_->stop();
        return;
    }
    if (now->targets.empty()) {
        typingPause_->stop();
        // Stopping comes before the message because stopSearch writes a status of its own, which
        // would otherwise replace this one.
        stopSearch();
        setStatus(QStringLiteral("目標スキルを 1 つ以上指定してください"), true);
        return;
    }
    // Each typed change starts the pause over, so the search waits until typing rests; other
    // changes search at once.
    if (typing)
        typingPause_->start();
    else
        searchAgainAfterChange();
}

// Reads the controls afresh, since they may have changed again during the pause, and gives up
// quietly if they no longer make a search.
void SetFinderWindow::searchAgainAfterChange()
{
    typingPause_->stop();
    const std::optional<FinderConditions> now = conditions();
    // freshness_ learns of conditions only when their answer arrives in showOutcome, so a running
    // search is tested for separately and is replaced whatever freshness_ says.
    if (now && !now->targets.empty() && (freshness_.searchAgain(*now) || runner_->isSearching()))
        startSearch();
}

// Brings both runners, their clocks and the progress display to rest before another search. The
// result rows stay, though no more are produced, and no status is written: that is left to the
// caller.
void SetFinderWindow::endSearchUnderWay()
{
    typingPause_->stop();
    runner_->stop();
    model_->stopProducing();
    clock_->stop();
    phases_.finish();
    // Left set, this would make showOutcome grow the next answer out of the abandoned search's
    // first page.
    earlyShown_ = false;
    reachable_->hide();
    progress_->setValue(0);
    progress_->setTextVisible(false);
    stopButton_->setEnabled(false);
    // The extra skills on show, or being asked, belong to the search before.
    extraRunner_->stop();
    extraClock_->stop();
    extraList_->clear();
    extraList_->hide();
    extraTitle_->hide();
    extraPanel_->hide();
}

// Ends the search under way before looking at the conditions, so a refused start stops the old
// search as well. Past the three refusals it records the history, greys the old rows if needed and
// goes to launchSearch.
void SetFinderWindow::startSearch()
{
    endSearchUnderWay();
    std::string problem;
    const std::optional<FinderConditions> now = conditions(&problem);
    if (!now) {
        model_->setStale(freshness_.searchedOnce());
        setStatus(QString::fromStdString(problem), true);
        return;
    }
    if (now->targets.empty()) {
        // Unlike the other refusals, this one takes the rows away, so freshness_ must drop the
        // conditions they answered too.
        model_->clear();
        freshness_.forget();
        setStatus(QStringLiteral("目標スキルを 1 つ以上指定してください"), true);
        return;
    }
    PreparedSearch prepared = prepareSearch(main_.catalogue(), *now);
    if (!prepared.options) {
        QStringList problems;
        // Every problem found is told, one to a line, so that all can be put right in one go.
        for (const std::string& line : prepared.problems)
            problems << QString::fromStdString(line);
        model_->setStale(freshness_.searchedOnce());
        setStatus(QStringLiteral("検索できません。\n") + problems.join(QLatin1Char('\n')), true);
        return;
    }
    // The owned rows are combined with the rows prepareSearch already allowed; plain assignment
    // would lose that earlier restriction.
    if (now->ownedOnly)
        prepared.options->allowedRows = bothAllowed(prepared.options->allowedRows,
            ownedWorkingRows(main_.catalogue(), now->gender, now->fightingClass,
                main_.ownedPieces().placed(main_.catalogue())));

    // The masters never change after start-up; the searches share one copy of them that the
    // main window cannot touch.
    if (!catalogue_)
        catalogue_ = std::make_shared<const GameCatalogue>(main_.catalogue());
    // Only conditions that passed the checks above reach the history.
    history_.add(*now);
    if (const std::optional<std::string> problem
        = history_.save(historyPath().toStdString(), main_.catalogue())) {
        // A history that cannot be written does not hold up the search. open() returns at once, so
        // the box must live on the heap and delete itself when closed.
        auto* box = new QMessageBox(QMessageBox::Warning, QString::fromLatin1(Caption),
            QString::fromStdString(*problem), QMessageBox::Ok, this);
        box->setObjectName(QStringLiteral("historyProblem"));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    }

    // The rows on show stay until the new answer is in, greyed unless they answer the same.
    model_->setStale(freshness_.stale(*now));
    launchSearch(*now, std::move(*prepared.options), groupBox_->isChecked(), false);
}

// The common last step of startSearch and openGroup, which both call endSearchUnderWay first. It
// notes what showFirstPage and showOutcome will need, settles how the answer is to be read, and
// starts the clocks before the runner.
void SetFinderWindow::launchSearch(
    const FinderConditions& now, finder::SearchOptions options, bool fold, bool oneGroup)
{
    // conditionsChanged compares the controls with this copy, and showOutcome hands it to
    // freshness_ once the answer is in.
    searching_ = now;
    searchOpensGroup_ = oneGroup;
    // The options are moved into the runner below, so showFirstPage needs this copy.
    searchingOptions_ = options;
    AnswerReading reading;
    reading.fold = fold;
    // Entry 0 keeps the default order. Block entries are tested first so that they are not taken
    // for a resistance; any other entry counts from 1, so entry 3 gives resistance 2. A folded
    // answer or an opened group ignores the box.
    const int order = orderCombo_->currentIndex();
    if (!fold && !oneGroup && blockOrderOf(order))
        reading.blockOrder = blockOrderOf(order);
    else if (!fold && !oneGroup && order > 0)
        reading.resistanceOrder = order - 1;
    stopButton_->setEnabled(true);
    phases_.start(reading.blockOrder ? orderCombo_->itemText(order).toStdString() : std::string());
    // Must start before showElapsed, which reads it for the status.
    elapsed_.start();
    clock_->start();
    showElapsed();
    // A first page is looked for beside the count, as many sets as the table shows; a folded or
    // reordered answer shows rows that page has not.
    const bool early = !reading.fold && !reading.resistanceOrder && !reading.blockOrder;
    runner_->start(catalogue_, std::move(options),
        early ? static_cast<std::uint64_t>(model_->visibleRows()) : 0, std::move(reading));
}

// Searches again for the sets behind one row of a folded answer. The row must belong to a current
// answer, and the new search runs unfolded, marked as an opened group.
void SetFinderWindow::openGroup(int row)
{
    const std::shared_ptr<const finder::FoldedSets> groups = model_->groups();
    if (!groups || row < 0 || row >= model_->rowCount() || model_->stale() || !searching_)
        return;
    const finder::FoundSet* best = model_->foundSetAt(model_->rankOf(row));
    if (!best)
        return;
    // Copied because launchSearch assigns to searching_, and the options are drawn from the groups
    // before the search under way is ended.
    const FinderConditions now = *searching_;
    finder::SearchOptions options = groups->groupOptions(*best);
    endSearchUnderWay();
    launchSearch(now, std::move(options), false, true);
}

// The line for the answer on show. A folded answer needs two counts, since its rows are groups:
// answerSets_ has the sets and total() the rows.
QString SetFinderWindow::answerStatus() const
{
    if (model_->groups())
        return QString::fromStdString(foldedAnswerText(answerSets_, model_->total()));
    if (groupOpened_)
        return QString::fromStdString(openedGroupText(model_->total()));
    const QString line = QString::fromStdString(answerText(model_->total(), shortfall_));
    return orderRefused_ ? line + QStringLiteral(" (防御力の下限があるため防御力順)") : line;
}

// Serves both searches. The extra skill search is stopped first; if the main one is busy too, it
// is stopped next and its status is the one that remains.
void SetFinderWindow::stopSearch()
{
    if (extraRunner_->isSearching()) {
        extraRunner_->stop();
        extraClock_->stop();
        // The button is shared, so it stays enabled while the main search still has something to
        // stop.
        stopButton_->setEnabled(runner_->isSearching() || phases_.busy());
        progress_->setValue(0);
        extraTitle_->setText(
            extraTitle_->text().remove(QStringLiteral("（検索中…）")) + QStringLiteral(": 中止しました"));
        setStatus(QStringLiteral("中止しました"));
    }
    // The phases stay busy after the runner is done, while the first rows are being made, and that
    // can be stopped as well.
    if (!runner_->isSearching() && !phases_.busy())
        return;
    runner_->stop();
    model_->stopProducing();
    // Comes after production has stopped, so that the wait for rows is judged anew and its clock
    // can end.
    watchRows();
    clock_->stop();
    phases_.finish();
    stopButton_->setEnabled(false);
    progress_->setValue(0);
    progress_->setTextVisible(false);
    // Grey rows on show answer the search before: say so, since the stopped one has none.
    if (model_->stale() && model_->rowCount() > 0)
        setStatus(QStringLiteral("中止しました。灰色の行は前の条件の検索結果です (%1)").arg(answerStatus()));
    else
        setStatus(QStringLiteral("中止しました"));
}

// The bar is scaled to its own maximum: 40 percent of a maximum of 1000 sets 400.
void SetFinderWindow::showProgress(double fraction)
{
    phases_.counted(fraction);
    progress_->setValue(phases_.percent() * progress_->maximum() / 100);
}

void SetFinderWindow::showReaching(int done, int of)
{
    phases_.reaching(static_cast<size_t>(done), static_cast<size_t>(of));
    progress_->setValue(phases_.percent() * progress_->maximum() / 100);
    showElapsed();
}

void SetFinderWindow::showOrdering(std::uint64_t total, double fraction)
{
    // Read before ordering() is called, which would hide that the phase is only now beginning.
    const bool begins = phases_.phase() != SearchProgress::Phase::Ordering;
    phases_.ordering(total, fraction);
    progress_->setValue(phases_.percent() * progress_->maximum() / 100);
    // The status says the phase at once; the clock keeps it up to date, as during the count.
    if (begins)
        showElapsed();
}

void SetFinderWindow::showElapsed()
{
    // A late clock tick after the search has ended must not overwrite the final status.
    if (phases_.busy())
        setStatus(QString::fromStdString(phases_.status(static_cast<double>(elapsed_.elapsed()) / 1000.0)));
}

void SetFinderWindow::showFirstPage(const std::shared_ptr<const finder::SearchResult>& first)
{
    // Only while the count goes on; the answer in full supersedes it.
    if (phases_.phase() != SearchProgress::Phase::Counting || !searchingOptions_)
        return;
    // The rank belonged to the rows being replaced.
    currentRank_.reset();
    model_->setResult(catalogue_, *searchingOptions_, *first);
    // Lets showOutcome extend these rows instead of replacing them, and lets a failure or a new
    // search drop the mark.
    earlyShown_ = true;
    shortfall_ = 0;
    resultView_->setColumnHidden(FoundSetModel::ShortfallColumn, true);
    resultView_->setColumnHidden(FoundSetModel::GroupSetsColumn, true);
    groupOpened_ = false;
    syncRankBar();
    phases_.earlyPage(first->count());
    showElapsed();
}

// Ends in one of three ways: an error, an answer without sets, or rows handed to the model. In the
// last case the search stays busy in its listing phase until onRowsProduced finds the shown rows
// ready.
void SetFinderWindow::showOutcome(const std::shared_ptr<const SearchOutcome>& outcome)
{
    clock_->stop();
    stopButton_->setEnabled(false);
    if (!outcome->error.empty()) {
        phases_.finish();
        progress_->setValue(0);
        // An early page belongs to the search that failed.
        if (earlyShown_)
            model_->clear();
        earlyShown_ = false;
        setStatus(QStringLiteral("検索できません: ") + QString::fromStdString(outcome->error), true);
        return;
    }
    // Reached only without an error, so a failed search never counts as answered.
    if (searching_)
        freshness_.searched(*searching_);
    // The first page can be continued only by an unfolded answer that meets the targets.
    // Resistance and block orders need no test, since launchSearch asks for no first page with
    // them.
    const bool grows = earlyShown_ && outcome->shortfall == 0 && !outcome->groups;
    earlyShown_ = false;
    if (grows) {
        model_->growResult(outcome->result);
    } else {
        currentRank_.reset();
        if (outcome->groups)
            model_->setResult(catalogue_, outcome->options, outcome->groups->bestSets(), outcome->groups);
        else if (outcome->byResistance)
            model_->setResult(catalogue_, outcome->options, OrderedAnswer(outcome->byResistance));
        else if (outcome->byBlocks)
            model_->setResult(catalogue_, outcome->options, OrderedAnswer(outcome->byBlocks));
        else
            model_->setResult(catalogue_, outcome->options, outcome->result);
    }
    answerSets_ = outcome->result.count();
    groupOpened_ = searchOpensGroup_;
    const int order = orderCombo_->currentIndex();
    // True when a resistance order is chosen but sets that meet the targets came back without one;
    // answerStatus then adds the reason. Folded answers and opened groups never asked for an
    // order.
    orderRefused_ = !outcome->groups && !searchOpensGroup_ && order > 0 && !blockOrderOf(order)
        && !outcome->byResistance && outcome->shortfall == 0 && outcome->result.count() > 0;
    // The label follows the order the model really has, which may differ from the one chosen in
    // the box.
    switch (model_->ordered().order()) {
    case AnswerOrder::Defence:
        jumpKind_->setItemText(1, QStringLiteral("防御力"));
        break;
    case AnswerOrder::Resistance:
        jumpKind_->setItemText(1, QStringLiteral("耐性"));
        break;
    case AnswerOrder::FreeSlots:
        jumpKind_->setItemText(1, QStringLiteral("空きスロット"));
        break;
    case AnswerOrder::Decorations:
        jumpKind_->setItemText(1, QStringLiteral("装飾品"));
        break;
    }
    // The order by decorations goes up: its first set of a value is the first at or above it.
    jumpKind_->setToolTip(
        QStringLiteral("順位: その番目のセットへ / %1: その値%2で最初のセットへ")
            .arg(jumpKind_->itemText(1),
                model_->ordered().order() == AnswerOrder::Decorations ? QStringLiteral("以上")
                                                                      : QStringLiteral("以下")));
    // 0 means the targets are met, and a positive value is the points the nearest sets lack in
    // all. Below 0 the reachable points are told without any nearest sets.
    shortfall_ = outcome->shortfall;
    resultView_->setColumnHidden(FoundSetModel::ShortfallColumn, shortfall_ <= 0);
    resultView_->setColumnHidden(FoundSetModel::GroupSetsColumn, !outcome->groups);
    syncRankBar();
    if (shortfall_ != 0) {
        QString text = reachableText(*outcome, main_.catalogue());
        if (shortfall_ > 0)
            text += QStringLiteral(
                "\n最も近いセット（目標に足りないポイントが合わせて %1）を一覧にしています。"
                "「不足」の列が各目標に足りない分です。")
                        .arg(shortfall_);
        reachable_->setText(text);
        reachable_->show();
    }
    phases_.listing(outcome->result.count(), shortfall_);
    // No rows will be produced for an empty answer, so the search has to be finished here.
    if (outcome->result.count() == 0) {
        phases_.finish();
        progress_->setValue(progress_->maximum());
        setStatus(QString::fromStdString(answerText(0, shortfall_)));
        return;
    }
    progress_->setValue(phases_.percent() * progress_->maximum() / 100);
    stopButton_->setEnabled(true);
    clock_->start();
    showElapsed();
    // The rows may be ready already, as after a first page that only grew. The clock and the
    // button are set before this call because it may switch them off again.
    onRowsProduced();
}

void SetFinderWindow::onRowsProduced()
{
    watchRows();
    if (!model_->shownRowsReady())
        return;
    // The columns follow the longest text on show, once for each place the rows are shown from.
    if (sizedTop_ != model_->top()) {
        sizedTop_ = model_->top();
        resultView_->resizeColumnsToContents();
    }
    // Rows also arrive after the search is done; those must not rewrite its time and status.
    if (phases_.phase() != SearchProgress::Phase::Listing)
        return;
    // The first page is in: the search is done.
    phases_.finish();
    clock_->stop();
    stopButton_->setEnabled(false);
    progress_->setValue(progress_->maximum());
    progress_->setFormat(QStringLiteral("%1 秒").arg(
        QString::fromStdString(secondsText(static_cast<double>(elapsed_.elapsed()) / 1000.0))));
    progress_->setTextVisible(true);
    setStatus(answerStatus());
}

// Follows one wait for missing rows: rowsWait_ is valid while it lasts, and toldRowsWait_ records
// that the status line speaks of it. The answer's line is put back only if this method had
// replaced it.
void SetFinderWindow::watchRows()
{
    const bool waiting = model_->total() > 0 && model_->producing() && !model_->shownRowsReady();
    if (!waiting) {
        rowsClock_->stop();
        rowsWait_.invalidate();
        model_->setWaitingText(QStringLiteral("…"));
        if (toldRowsWait_) {
            toldRowsWait_ = false;
            if (!phases_.busy())
                setStatus(answerStatus());
        }
        return;
    }
    // Started once for each wait, so repeated calls measure from the moment the rows were first
    // missing.
    if (!rowsWait_.isValid()) {
        rowsWait_.start();
        rowsClock_->start();
    }
    // A search under way tells its own progress.
    if (rowsWait_.elapsed() < slowRowsAfter_ || phases_.busy())
        return;
    // Only a wait as long as slowRowsAfter_ gets here; shorter ones show just the dots.
    model_->setWaitingText(QStringLiteral("作成中…"));
    toldRowsWait_ = true;
    setStatus(QString::fromStdString(rowsBeingMadeText(
        model_->readyRows(), model_->rowCount(), static_cast<double>(rowsWait_.elapsed()) / 1000.0)));
}

void SetFinderWindow::setStatus(const QString& text, bool problem)
{
    status_->setText(text);
    status_->setStyleSheet(problem ? QStringLiteral("color: #d00000;") : QString());
    // A problem told takes the status line; the answer on show keeps its own line meanwhile.
    const bool keepAnswer = problem && !phases_.busy() && model_->options() && !earlyShown_;
    answerLine_->setText(keepAnswer ? answerStatus() : QString());
    answerLine_->setVisible(keepAnswer);
}

} // namespace varn::app

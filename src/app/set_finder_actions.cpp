// What the set finder window does: targets, kept and refused pieces, searching, the outcome and
// taking a set.

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QSpinBox>
#include <QTableView>
#include <QTimer>
#include <QWheelEvent>

#include "app/found_set_model.h"
#include "app/qt_text.h"
#include "app/set_finder_window.h"
#include "app/set_search_runner.h"
#include "catalogue/skill_effects.h"
#include "text/cp932.h"
#include "window/finder_search.h"
#include "window/result_ranks.h"
#include "window/search_progress.h"
#include "window/set_groups.h"

namespace varn::app {
namespace {

QString systemName(const GameCatalogue& catalogue, int system)
{
    return fromCp932(catalogue.skillNames[static_cast<size_t>(system)]);
}

QString targetLabel(const SkillTarget& target, const GameCatalogue& catalogue)
{
    QString label = systemName(catalogue, target.system) + QLatin1Char(' ') + QString::number(target.points)
        + QStringLiteral(" 以上");
    if (const std::optional<std::string> effect = lookUpEffect(target.system, target.points))
        label += QStringLiteral(" (") + fromCp932(*effect) + QLatin1Char(')');
    return label;
}

// For each target, how far it gets while the others stay as asked.
QString reachableText(const SearchOutcome& outcome, const GameCatalogue& catalogue)
{
    QStringList lines { QStringLiteral(
        "条件を満たすセットはありません。ほかの目標をそのままにしたとき、各目標が届く最大ポイント:") };
    const std::vector<finder::Target>& targets = outcome.options.targets;
    for (size_t i = 0; i < targets.size() && i < outcome.reachable.size(); ++i) {
        const int reached = outcome.reachable[i];
        QString line = QStringLiteral("・") + systemName(catalogue, targets[i].system) + QLatin1Char(' ')
            + QString::number(targets[i].points) + QStringLiteral(" 以上 → ");
        if (reached < 0)
            line += QStringLiteral("ほかの目標だけでも満たせません");
        else
            line += QStringLiteral("最大 %1").arg(reached);
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace

std::optional<finder::BlockKey> SetFinderWindow::blockOrderOf(int item)
{
    if (item == FreeSlotOrderItem)
        return finder::BlockKey::FreeSlots;
    if (item == DecorationOrderItem)
        return finder::BlockKey::Decorations;
    return std::nullopt;
}

bool SetFinderWindow::addTarget(SkillTarget target)
{
    if (const std::optional<std::string> refusal = targets_.add(target, main_.catalogue().skillNames)) {
        targetMessage_->setText(QString::fromStdString(*refusal));
        return false;
    }
    targetMessage_->clear();
    showTargets();
    conditionsChanged();
    return true;
}

void SetFinderWindow::addChosenEffect(const QString& text)
{
    const qsizetype at = effectLabels_.indexOf(text);
    if (at < 0)
        return;
    const EffectChoice& choice = effectChoices()[static_cast<size_t>(at)];
    if (addTarget({ choice.system, choice.points }))
        effectField_->clear();
}

void SetFinderWindow::removeSelectedTarget()
{
    const int row = targetList_->currentRow();
    if (row < 0)
        return;
    targets_.remove(static_cast<size_t>(row));
    targetMessage_->clear(); // whatever it said was about the list as it was
    showTargets();
    targetList_->setCurrentRow(std::min(row, targetList_->count() - 1));
    conditionsChanged();
}

void SetFinderWindow::showTargets()
{
    const QSignalBlocker quiet(targetList_);
    targetList_->clear();
    for (const SkillTarget& target : targets_.list())
        targetList_->addItem(targetLabel(target, main_.catalogue()));
    targetPointsSpin_->setEnabled(false);
}

void SetFinderWindow::onFixToggled(BodyPart part, bool fixed)
{
    const size_t p = static_cast<size_t>(partSlot(part));
    if (fixed) {
        // The main window's row belongs to its own filters; the master row holds under any.
        const int row = main_.build().part(part).pieceIndex;
        rules_.fixed[p]
            = masterRowOf(main_.catalogue().master[p], main_.genderFilter(), main_.classFilter(), row)
                  .value_or(0);
        fixedNames_[p]->setText(
            QString::fromStdString(pieceNameUtf8(main_.catalogue(), part, *rules_.fixed[p])));
    } else {
        rules_.fixed[p].reset();
        fixedNames_[p]->clear();
    }
    conditionsChanged();
}

void SetFinderWindow::excludePiece(int row, BodyPart part)
{
    const std::optional<finder::SearchOptions>& options = model_->options();
    if (!options || row < 0 || row >= model_->rowCount())
        return;
    const finder::FoundSet* set = model_->foundSetAt(model_->rankOf(row));
    if (!set)
        return;
    const size_t p = static_cast<size_t>(partSlot(part));
    const std::optional<int> masterRow
        = masterRowOf(main_.catalogue().master[p], options->gender, options->fightingClass, set->rows[p]);
    if (!masterRow || !rules_.exclude(part, *masterRow))
        return;
    showExclusions();
    conditionsChanged();
}

void SetFinderWindow::removeSelectedExclusion()
{
    QListWidgetItem* item = exclusionList_->currentItem();
    if (!item)
        return;
    const int p = item->data(Qt::UserRole).toInt();
    const int masterRow = item->data(Qt::UserRole + 1).toInt();
    std::vector<int>& refused = rules_.excluded[static_cast<size_t>(p)];
    refused.erase(std::remove(refused.begin(), refused.end(), masterRow), refused.end());
    showExclusions();
    conditionsChanged();
}

void SetFinderWindow::showExclusions()
{
    exclusionList_->clear();
    for (BodyPart part : AllParts) {
        const int p = partSlot(part);
        for (int masterRow : rules_.excluded[static_cast<size_t>(p)]) {
            auto* item = new QListWidgetItem(QString::fromUtf8(partNameUtf8(part)) + QStringLiteral(": ")
                    + QString::fromStdString(pieceNameUtf8(main_.catalogue(), part, masterRow)),
                exclusionList_);
            item->setData(Qt::UserRole, p);
            item->setData(Qt::UserRole + 1, masterRow);
        }
    }
}

std::optional<FinderConditions> SetFinderWindow::conditions(std::string* problem) const
{
    FinderConditions now;
    now.targets = targets_.list();
    now.gender = static_cast<GenderFilter>(genderCombo_->currentIndex());
    now.fightingClass = static_cast<ClassFilter>(classCombo_->currentIndex());
    now.level = levelSpin_->value();
    now.weaponSlots = weaponSlotSpin_->value();
    now.noNegativeSkills = noNegativeBox_->isChecked();
    now.minDefence = minDefenceSpin_->value();
    now.minFreeSlots = minFreeSlotsSpin_->value();
    now.pieces = rules_;
    now.ownedOnly = ownedOnlyBox_->isChecked();
    static const char* const Elements[ResistanceCount] = { "火", "水", "雷", "龍", "氷" };
    for (size_t e = 0; e < ResistanceCount; ++e) {
        const LeastValue least = parseLeastValue(minResistanceFields_[e]->text().toStdString(),
            -finder::ResistanceConditionBound, finder::ResistanceConditionBound);
        if (!least.valid) {
            if (problem)
                *problem = std::string(Elements[e]) + "耐性の下限は -"
                    + std::to_string(finder::ResistanceConditionBound) + "～"
                    + std::to_string(finder::ResistanceConditionBound)
                    + " の整数か、空欄 (指定なし) にしてください";
            return std::nullopt;
        }
        now.minResistance[e] = least.value;
    }
    return now;
}

bool SetFinderWindow::searchPending() const
{
    return typingPause_->isActive();
}

void SetFinderWindow::conditionsChanged(bool typing)
{
    const bool searching = runner_->isSearching();
    if (!freshness_.searchedOnce() && !searching)
        return;
    std::string problem;
    const std::optional<FinderConditions> now = conditions(&problem);
    model_->setStale(!now || freshness_.stale(*now));
    if (!now) {
        typingPause_->stop();
        setStatus(QString::fromStdString(problem), true);
        return;
    }
    const bool differs = searching ? (!searching_ || *searching_ != *now) : freshness_.stale(*now);
    if (!differs) {
        typingPause_->stop();
        return;
    }
    if (now->targets.empty()) {
        typingPause_->stop();
        stopSearch();
        setStatus(QStringLiteral("目標スキルを 1 つ以上指定してください"), true);
        return;
    }
    if (typing)
        typingPause_->start();
    else
        searchAgainAfterChange();
}

void SetFinderWindow::searchAgainAfterChange()
{
    typingPause_->stop();
    const std::optional<FinderConditions> now = conditions();
    if (now && !now->targets.empty() && (freshness_.searchAgain(*now) || runner_->isSearching()))
        startSearch();
}

void SetFinderWindow::endSearchUnderWay()
{
    typingPause_->stop();
    runner_->stop();
    model_->stopProducing();
    clock_->stop();
    phases_.finish();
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
        model_->clear();
        freshness_.forget();
        setStatus(QStringLiteral("目標スキルを 1 つ以上指定してください"), true);
        return;
    }
    PreparedSearch prepared = prepareSearch(main_.catalogue(), *now);
    if (!prepared.options) {
        QStringList problems;
        for (const std::string& line : prepared.problems)
            problems << QString::fromStdString(line);
        model_->setStale(freshness_.searchedOnce());
        setStatus(QStringLiteral("検索できません。\n") + problems.join(QLatin1Char('\n')), true);
        return;
    }
    if (now->ownedOnly)
        prepared.options->allowedRows = bothAllowed(prepared.options->allowedRows,
            ownedWorkingRows(main_.catalogue(), now->gender, now->fightingClass,
                main_.ownedPieces().placed(main_.catalogue())));

    // The masters never change after start-up; the searches share one copy of them that the
    // main window cannot touch.
    if (!catalogue_)
        catalogue_ = std::make_shared<const GameCatalogue>(main_.catalogue());
    history_.add(*now);
    if (const std::optional<std::string> problem
        = history_.save(historyPath().toStdString(), main_.catalogue())) {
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

void SetFinderWindow::launchSearch(
    const FinderConditions& now, finder::SearchOptions options, bool fold, bool oneGroup)
{
    searching_ = now;
    searchOpensGroup_ = oneGroup;
    searchingOptions_ = options;
    AnswerReading reading;
    reading.fold = fold;
    const int order = orderCombo_->currentIndex();
    if (!fold && !oneGroup && blockOrderOf(order))
        reading.blockOrder = blockOrderOf(order);
    else if (!fold && !oneGroup && order > 0)
        reading.resistanceOrder = order - 1;
    stopButton_->setEnabled(true);
    phases_.start(reading.blockOrder ? orderCombo_->itemText(order).toStdString() : std::string());
    elapsed_.start();
    clock_->start();
    showElapsed();
    // A first page is looked for beside the count, as many sets as the table shows; a folded or
    // reordered answer shows rows that page has not.
    const bool early = !reading.fold && !reading.resistanceOrder && !reading.blockOrder;
    runner_->start(catalogue_, std::move(options),
        early ? static_cast<std::uint64_t>(model_->visibleRows()) : 0, std::move(reading));
}

void SetFinderWindow::openGroup(int row)
{
    const std::shared_ptr<const finder::FoldedSets> groups = model_->groups();
    if (!groups || row < 0 || row >= model_->rowCount() || model_->stale() || !searching_)
        return;
    const finder::FoundSet* best = model_->foundSetAt(model_->rankOf(row));
    if (!best)
        return;
    const FinderConditions now = *searching_;
    finder::SearchOptions options = groups->groupOptions(*best);
    endSearchUnderWay();
    launchSearch(now, std::move(options), false, true);
}

QString SetFinderWindow::answerStatus() const
{
    if (model_->groups())
        return QString::fromStdString(foldedAnswerText(answerSets_, model_->total()));
    if (groupOpened_)
        return QString::fromStdString(openedGroupText(model_->total()));
    const QString line = QString::fromStdString(answerText(model_->total(), shortfall_));
    return orderRefused_ ? line + QStringLiteral(" (防御力の下限があるため防御力順)") : line;
}

void SetFinderWindow::stopSearch()
{
    if (extraRunner_->isSearching()) {
        extraRunner_->stop();
        extraClock_->stop();
        stopButton_->setEnabled(runner_->isSearching() || phases_.busy());
        progress_->setValue(0);
        extraTitle_->setText(
            extraTitle_->text().remove(QStringLiteral("（検索中…）")) + QStringLiteral(": 中止しました"));
        setStatus(QStringLiteral("中止しました"));
    }
    if (!runner_->isSearching() && !phases_.busy())
        return;
    runner_->stop();
    model_->stopProducing();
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
    const bool begins = phases_.phase() != SearchProgress::Phase::Ordering;
    phases_.ordering(total, fraction);
    progress_->setValue(phases_.percent() * progress_->maximum() / 100);
    // The status says the phase at once; the clock keeps it up to date, as during the count.
    if (begins)
        showElapsed();
}

void SetFinderWindow::showElapsed()
{
    if (phases_.busy())
        setStatus(QString::fromStdString(phases_.status(static_cast<double>(elapsed_.elapsed()) / 1000.0)));
}

void SetFinderWindow::showFirstPage(const std::shared_ptr<const finder::SearchResult>& first)
{
    // Only while the count goes on; the answer in full supersedes it.
    if (phases_.phase() != SearchProgress::Phase::Counting || !searchingOptions_)
        return;
    currentRank_.reset();
    model_->setResult(catalogue_, *searchingOptions_, *first);
    earlyShown_ = true;
    shortfall_ = 0;
    resultView_->setColumnHidden(FoundSetModel::ShortfallColumn, true);
    resultView_->setColumnHidden(FoundSetModel::GroupSetsColumn, true);
    groupOpened_ = false;
    syncRankBar();
    phases_.earlyPage(first->count());
    showElapsed();
}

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
    if (searching_)
        freshness_.searched(*searching_);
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
    orderRefused_ = !outcome->groups && !searchOpensGroup_ && order > 0 && !blockOrderOf(order)
        && !outcome->byResistance && outcome->shortfall == 0 && outcome->result.count() > 0;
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
    if (!rowsWait_.isValid()) {
        rowsWait_.start();
        rowsClock_->start();
    }
    // A search under way tells its own progress.
    if (rowsWait_.elapsed() < slowRowsAfter_ || phases_.busy())
        return;
    model_->setWaitingText(QStringLiteral("作成中…"));
    toldRowsWait_ = true;
    setStatus(QString::fromStdString(rowsBeingMadeText(
        model_->readyRows(), model_->rowCount(), static_cast<double>(rowsWait_.elapsed()) / 1000.0)));
}

void SetFinderWindow::startExtraSearch(std::optional<int> row)
{
    const std::optional<finder::SearchOptions>& searched = model_->options();
    if (!searched || model_->stale() || !catalogue_) {
        setStatus(QStringLiteral("追加スキル検索の前に、検索を済ませてください"), true);
        return;
    }
    finder::SearchOptions options = *searched;
    QString title = QStringLiteral("検索したセットに追加できるスキル");
    if (row) {
        const finder::FoundSet* set
            = *row >= 0 && *row < model_->rowCount() ? model_->foundSetAt(model_->rankOf(*row)) : nullptr;
        if (!set)
            return;
        options = finder::onlySet(options, *set);
        title = QStringLiteral("%1 番目のセットに追加できるスキル").arg(model_->rankOf(*row) + 1);
    }
    extraList_->clear();
    extraList_->hide();
    extraTitle_->setText(title + QStringLiteral("（検索中…）"));
    extraTitle_->show();
    extraPanel_->show();
    progress_->setValue(0);
    progress_->setTextVisible(false);
    stopButton_->setEnabled(true);
    extraAsked_ = title.toStdString();
    extraFraction_.reset();
    extraSystems_ = static_cast<size_t>(SkillSystemCount) - options.targets.size();
    extraElapsed_.start();
    extraClock_->start();
    extraRunner_->startExtra(catalogue_, std::move(options));
    showExtraProgress();
}

void SetFinderWindow::showExtraProgress()
{
    if (!extraRunner_->isSearching())
        return;
    if (extraFraction_)
        progress_->setValue(
            std::min(99, static_cast<int>(*extraFraction_ * 100)) * progress_->maximum() / 100);
    setStatus(QString::fromStdString(extraSkillsStatus(
        extraAsked_, extraFraction_, extraSystems_, static_cast<double>(extraElapsed_.elapsed()) / 1000.0)));
}

void SetFinderWindow::showExtraSkills(const std::shared_ptr<const SearchOutcome>& outcome)
{
    extraClock_->stop();
    stopButton_->setEnabled(runner_->isSearching() || phases_.busy());
    const QString title = extraTitle_->text().remove(QStringLiteral("（検索中…）"));
    if (!outcome->error.empty() || !outcome->extra) {
        extraTitle_->hide();
        extraPanel_->hide();
        setStatus(
            QStringLiteral("追加スキル検索ができません: ") + QString::fromStdString(outcome->error), true);
        return;
    }
    const finder::ExtraSkills& extra = *outcome->extra;
    progress_->setValue(progress_->maximum());
    // Every effect a system reaches, each with its system and the most points it reaches.
    for (const EffectChoice& choice : effectChoices()) {
        const int most = extra.most[static_cast<size_t>(choice.system)];
        if (most == finder::ExtraSkills::Unknown || most < choice.points)
            continue;
        auto* item = new QListWidgetItem(
            QStringLiteral("%1　（%2 最大 %3 ポイント）")
                .arg(fromCp932(choice.effect), systemName(main_.catalogue(), choice.system))
                .arg(most),
            extraList_);
        item->setData(Qt::UserRole, choice.system);
        item->setData(Qt::UserRole + 1, choice.points);
    }
    extraTitle_->setText(title
        + (extra.count == 0                ? QStringLiteral(": 条件を満たすセットがありません")
                : extraList_->count() == 0 ? QStringLiteral(": ありません")
                                           : QStringLiteral("（ダブルクリックで目標に追加）")));
    extraList_->setVisible(extraList_->count() > 0);
    setStatus(extra.stopped ? QStringLiteral("中止しました")
                            : title + QStringLiteral(": %1 件").arg(extraList_->count()));
}

void SetFinderWindow::addExtraSkill(int row)
{
    QListWidgetItem* item = extraList_->item(row);
    if (!item)
        return;
    const SkillTarget target { item->data(Qt::UserRole).toInt(), item->data(Qt::UserRole + 1).toInt() };
    // Adding a target searches again by itself once a search was made.
    if (addTarget(target) && !busy())
        startSearch();
}

void SetFinderWindow::showResultMenu(const QPoint& at)
{
    const QModelIndex index = resultView_->indexAt(at);
    if (!index.isValid())
        return;
    const int row = index.row();
    const finder::FoundSet* set = model_->foundSetAt(model_->rankOf(row));
    if (!set)
        return;
    QMenu menu(this);
    if (model_->groups()) {
        QAction* open = menu.addAction(QStringLiteral("このまとまりを開く"));
        open->setObjectName(QStringLiteral("openGroup"));
        connect(open, &QAction::triggered, this, [this, row] { openGroup(row); });
        menu.addSeparator();
    }
    for (BodyPart part : AllParts) {
        const size_t p = static_cast<size_t>(partSlot(part));
        // A fixed part holds that piece alone: refusing it would leave nothing to search.
        if (set->rows[p] == 0 || rules_.fixed[p])
            continue;
        const QString name
            = model_->data(model_->index(row, FoundSetModel::FirstPieceColumn + partSlot(part))).toString();
        QAction* action = menu.addAction(
            QStringLiteral("この防具を除外: %1 %2").arg(QString::fromUtf8(partNameUtf8(part)), name));
        connect(action, &QAction::triggered, this, [this, row, part] { excludePiece(row, part); });
    }
    if (!menu.isEmpty())
        menu.addSeparator();
    QAction* pin = menu.addAction(QStringLiteral("比較に追加"));
    pin->setObjectName(QStringLiteral("pinResult"));
    connect(pin, &QAction::triggered, this, [this, row] { pinResult(row); });
    QAction* extra = menu.addAction(QStringLiteral("このセットに追加できるスキル"));
    extra->setObjectName(QStringLiteral("extraOfSet"));
    connect(extra, &QAction::triggered, this, [this, row] { startExtraSearch(row); });
    menu.exec(resultView_->viewport()->mapToGlobal(at));
}

void SetFinderWindow::takeResult(int row)
{
    const std::optional<finder::SearchOptions>& options = model_->options();
    if (!options || row < 0 || row >= model_->rowCount())
        return;
    if (model_->stale()) {
        setStatus(
            QStringLiteral("条件が変わったため、この一覧は古くなっています。新しい検索結果を待ってください"),
            true);
        return;
    }
    const std::uint64_t rank = model_->rankOf(row);
    const finder::FoundSet* set = model_->foundSetAt(rank);
    if (!set)
        return;
    const CommandResult taken = takeSet_(finder::toStoredSet(*options, *set));
    if (!taken.ok) {
        setStatus(QStringLiteral("このセットは使えません: ") + QString::fromStdString(taken.message), true);
        return;
    }
    setStatus(QStringLiteral("%1 番目のセットをメインウィンドウに読み込みました").arg(rank + 1));
    // Some window managers give no sign that the other window changed: bring it forward.
    if (QWidget* mainWindow = parentWidget()) {
        mainWindow->raise();
        mainWindow->activateWindow();
    }
}

void SetFinderWindow::pinResult(int row)
{
    const std::optional<finder::SearchOptions>& options = model_->options();
    if (!options || row < 0 || row >= model_->rowCount() || !links_.pin)
        return;
    const std::uint64_t rank = model_->rankOf(row);
    const finder::FoundSet* set = model_->foundSetAt(rank);
    if (!set)
        return;
    links_.pin({ finder::toStoredSet(*options, *set), options->weaponSlots,
        "検索 " + std::to_string(rank + 1) + " 位" });
}

void SetFinderWindow::ownedPiecesChanged()
{
    const std::optional<FinderConditions> now = conditions();
    if (now && now->ownedOnly && freshness_.searchedOnce() && !now->targets.empty())
        startSearch();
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

void SetFinderWindow::restoreSearch(const FinderConditions& c)
{
    // The controls change together; the search follows once, at the end.
    std::vector<QSignalBlocker> quiet;
    for (QObject* control : std::initializer_list<QObject*> { genderCombo_, classCombo_, levelSpin_,
             weaponSlotSpin_, noNegativeBox_, minDefenceSpin_, minFreeSlotsSpin_ })
        quiet.emplace_back(control);
    for (QLineEdit* field : minResistanceFields_)
        quiet.emplace_back(field);
    for (QCheckBox* fix : fixBoxes_)
        quiet.emplace_back(fix);
    quiet.emplace_back(ownedOnlyBox_);
    targets_.clear();
    for (const SkillTarget& target : c.targets)
        targets_.add(target, main_.catalogue().skillNames);
    targetMessage_->clear();
    showTargets();
    genderCombo_->setCurrentIndex(c.gender);
    classCombo_->setCurrentIndex(c.fightingClass);
    levelSpin_->setValue(c.level);
    weaponSlotSpin_->setValue(c.weaponSlots);
    noNegativeBox_->setChecked(c.noNegativeSkills);
    ownedOnlyBox_->setChecked(c.ownedOnly);
    minDefenceSpin_->setValue(c.minDefence);
    minFreeSlotsSpin_->setValue(c.minFreeSlots);
    for (size_t e = 0; e < ResistanceCount; ++e)
        minResistanceFields_[e]->setText(
            c.minResistance[e] ? QString::number(*c.minResistance[e]) : QString());
    rules_ = c.pieces;
    for (BodyPart part : AllParts) {
        const size_t p = static_cast<size_t>(partSlot(part));
        fixBoxes_[p]->setChecked(rules_.fixed[p].has_value());
        fixedNames_[p]->setText(rules_.fixed[p]
                ? QString::fromStdString(pieceNameUtf8(main_.catalogue(), part, *rules_.fixed[p]))
                : QString());
    }
    showExclusions();
    quiet.clear();
    startSearch();
}

bool SetFinderWindow::saveSearchTo(const QString& path)
{
    std::string problem;
    const std::optional<FinderConditions> now = conditions(&problem);
    if (!now) {
        setStatus(QStringLiteral("保存できません: ") + QString::fromStdString(problem), true);
        return false;
    }
    if (const std::optional<std::string> failed
        = saveSearchFile(path.toStdString(), *now, main_.catalogue())) {
        setStatus(QString::fromStdString(*failed), true);
        return false;
    }
    setStatus(QStringLiteral("検索条件を「%1」に保存しました").arg(path));
    return true;
}

bool SetFinderWindow::loadSearchFrom(const QString& path)
{
    const auto read = loadSearchFile(path.toStdString(), main_.catalogue());
    if (const std::string* reason = std::get_if<std::string>(&read)) {
        setStatus(QString::fromStdString(*reason), true);
        return false;
    }
    restoreSearch(std::get<FinderConditions>(read));
    return true;
}

} // namespace varn::app

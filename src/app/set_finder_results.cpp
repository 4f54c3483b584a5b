// What the player does with the set finder's answer: the extra skills of a search or of one set,
// the result table's menu, taking a set into the main window and pinning it for 比較.

#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

#include "app/found_set_model.h"
#include "app/qt_text.h"
#include "app/set_finder_window.h"
#include "app/set_search_runner.h"

namespace varn::app {

// Without a row it asks what can be added to the sets of the whole search, with a row to that set
// alone. It builds on the options of the answer on show, so that answer must be current; the
// result goes to showExtraSkills.
void SetFinderWindow::startExtraSearch(std::optional<int> row)
{
    const std::optional<finder::SearchOptions>& searched = model_->options();
    if (!searched || model_->stale() || !catalogue_) {
        setStatus(QStringLiteral("追加スキル検索の前に、検索を済ませてください"), true);
        return;
    }
    // A copy, so that narrowing it to one set leaves the model's own options alone.
    finder::SearchOptions options = *searched;
    QString title = QStringLiteral("検索したセットに追加できるスキル");
    if (row) {
        const finder::FoundSet* set
            = *row >= 0 && *row < model_->rowCount() ? model_->foundSetAt(model_->rankOf(*row)) : nullptr;
        if (!set)
            return;
        options = finder::onlySet(options, *set);
        // Ranks count from 0 but are shown from 1: rank 0 reads "1 番目".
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
    // Until a fraction is known, showExtraProgress leaves the bar at the 0 set above.
    extraFraction_.reset();
    // The systems already asked for as targets are not counted: two targets leave SkillSystemCount
    // - 2.
    extraSystems_ = static_cast<size_t>(SkillSystemCount) - options.targets.size();
    extraElapsed_.start();
    extraClock_->start();
    extraRunner_->startExtra(catalogue_, std::move(options));
    // Has to follow startExtra, because it returns at once unless the extra runner is searching.
    showExtraProgress();
}

void SetFinderWindow::showExtraProgress()
{
    if (!extraRunner_->isSearching())
        return;
    // Held at 99 percent so that the bar fills only in showExtraSkills: 0.999 gives 99, which is
    // 990 of a maximum of 1000.
    if (extraFraction_)
        progress_->setValue(
            std::min(99, static_cast<int>(*extraFraction_ * 100)) * progress_->maximum() / 100);
    setStatus(QString::fromStdString(extraSkillsStatus(
        extraAsked_, extraFraction_, extraSystems_, static_cast<double>(extraElapsed_.elapsed()) / 1000.0)));
}

// Fills the list from the most points each system reaches, or hides the panel if the search gave
// nothing to read.
void SetFinderWindow::showExtraSkills(const std::shared_ptr<const SearchOutcome>& outcome)
{
    extraClock_->stop();
    // A main search may still be busy and need the button.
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
        // One system can give several entries: with a most of 16, its effects at 10 and 15 points
        // are listed and one at 20 is not. Systems whose most is unknown are passed over.
        if (most == finder::ExtraSkills::Unknown || most < choice.points)
            continue;
        auto* item = new QListWidgetItem(
            QStringLiteral("%1　（%2 最大 %3 ポイント）")
                .arg(fromCp932(choice.effect),
                    fromCp932(main_.catalogue().skillNames[static_cast<size_t>(choice.system)]))
                .arg(most),
            extraList_);
        // addExtraSkill rebuilds the target from these two values, so the roles must agree.
        item->setData(Qt::UserRole, choice.system);
        item->setData(Qt::UserRole + 1, choice.points);
    }
    // Two empty cases are told apart: no set meets the conditions at all, or there are sets but
    // nothing can be added to them.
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
    // item() gives null for a row outside the list.
    if (!item)
        return;
    const SkillTarget target { item->data(Qt::UserRole).toInt(), item->data(Qt::UserRole + 1).toInt() };
    // Adding a target searches again by itself once a search was made.
    if (addTarget(target) && !busy())
        startSearch();
}

// Builds the menu for the row under the pointer; a place without a row or set gets none. The
// actions keep only the row number, and the methods they call check it again, since the table may
// change while the menu is open.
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
        // Taken from the table's own cell, so the menu names the piece as the row does; the piece
        // columns follow the part slots.
        const QString name
            = model_->data(model_->index(row, FoundSetModel::FirstPieceColumn + partSlot(part))).toString();
        QAction* action = menu.addAction(
            QStringLiteral("この防具を除外: %1 %2").arg(QString::fromUtf8(partNameUtf8(part)), name));
        connect(action, &QAction::triggered, this, [this, row, part] { excludePiece(row, part); });
    }
    // With no group to open and no piece to refuse, the menu must not begin with a separator.
    if (!menu.isEmpty())
        menu.addSeparator();
    QAction* pin = menu.addAction(QStringLiteral("比較に追加"));
    pin->setObjectName(QStringLiteral("pinResult"));
    connect(pin, &QAction::triggered, this, [this, row] { pinResult(row); });
    QAction* extra = menu.addAction(QStringLiteral("このセットに追加できるスキル"));
    extra->setObjectName(QStringLiteral("extraOfSet"));
    connect(extra, &QAction::triggered, this, [this, row] { startExtraSearch(row); });
    // The position is in the viewport's coordinates, as indexAt expects, so the viewport does the
    // mapping too.
    menu.exec(resultView_->viewport()->mapToGlobal(at));
}

// Hands the set to the main window through takeSet_, which may refuse it with a reason. Rows of an
// outdated answer are turned down with a message instead of being loaded.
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
    // The set is converted with the options that found it, since its rows are numbered under that
    // search's filters.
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

// Does nothing when no pin link is set. Unlike takeResult, it also accepts rows of an outdated
// answer.
void SetFinderWindow::pinResult(int row)
{
    const std::optional<finder::SearchOptions>& options = model_->options();
    if (!options || row < 0 || row >= model_->rowCount() || !links_.pin)
        return;
    const std::uint64_t rank = model_->rankOf(row);
    const finder::FoundSet* set = model_->foundSetAt(rank);
    if (!set)
        return;
    // The weapon slots come from the search that found the set, not from the control's present
    // value. The label counts from 1, so rank 0 is pinned as "検索 1 位".
    links_.pin({ finder::toStoredSet(*options, *set), options->weaponSlots,
        "検索 " + std::to_string(rank + 1) + " 位" });
}

} // namespace varn::app

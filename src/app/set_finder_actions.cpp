// What the set finder window does: targets, kept and refused pieces, searching, the outcome and
// taking a set.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>

#include "app/found_set_model.h"
#include "app/qt_text.h"
#include "app/set_finder_window.h"
#include "app/set_search_runner.h"
#include "catalogue/skill_effects.h"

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

bool SetFinderWindow::addTarget(SkillTarget target)
{
    if (const std::optional<std::string> refusal = targets_.add(target, main_.catalogue().skillNames)) {
        targetMessage_->setText(QString::fromStdString(*refusal));
        return false;
    }
    targetMessage_->clear();
    showTargets();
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
    targetMessage_->clear();
    showTargets();
    targetList_->setCurrentRow(std::min(row, targetList_->count() - 1));
}

void SetFinderWindow::showTargets()
{
    targetList_->clear();
    for (const SkillTarget& target : targets_.list())
        targetList_->addItem(targetLabel(target, main_.catalogue()));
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
    searchAgainAfterChange();
}

void SetFinderWindow::excludePiece(int row, BodyPart part)
{
    const std::optional<finder::SearchOptions>& options = model_->options();
    if (!options || row < 0 || row >= model_->rowCount())
        return;
    const size_t p = static_cast<size_t>(partSlot(part));
    const int workingRow = model_->foundSet(row).rows[p];
    const std::optional<int> masterRow
        = masterRowOf(main_.catalogue().master[p], options->gender, options->fightingClass, workingRow);
    if (!masterRow || !rules_.exclude(part, *masterRow))
        return;
    showExclusions();
    searchAgainAfterChange();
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
    searchAgainAfterChange();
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

void SetFinderWindow::searchAgainAfterChange()
{
    if (searchedOnce_ && !targets_.list().empty())
        startSearch();
}

void SetFinderWindow::startSearch()
{
    runner_->stop();
    model_->clear();
    reachable_->hide();
    progress_->setValue(0);
    stopButton_->setEnabled(false);
    if (targets_.list().empty()) {
        setStatus(QStringLiteral("目標スキルを 1 つ以上指定してください"), true);
        return;
    }
    finder::SearchOptions options;
    for (const SkillTarget& target : targets_.list())
        options.targets.push_back({ target.system, target.points });
    options.gender = static_cast<GenderFilter>(genderCombo_->currentIndex());
    options.fightingClass = static_cast<ClassFilter>(classCombo_->currentIndex());
    options.level = levelSpin_->value();
    options.weaponSlots = weaponSlotSpin_->value();
    AllowedRows allowed = allowedRows(main_.catalogue(), options.gender, options.fightingClass, rules_);
    if (!allowed.problems.empty()) {
        QStringList problems;
        for (const std::string& problem : allowed.problems)
            problems << QString::fromStdString(problem);
        setStatus(QStringLiteral("検索できません。\n") + problems.join(QLatin1Char('\n')), true);
        return;
    }
    options.allowedRows = std::move(allowed.rows);

    // The masters never change after start-up; the searches share one copy of them that the
    // main window cannot touch.
    if (!catalogue_)
        catalogue_ = std::make_shared<const GameCatalogue>(main_.catalogue());
    searchedOnce_ = true;
    stopButton_->setEnabled(true);
    setStatus(QStringLiteral("検索中…"));
    runner_->start(catalogue_, std::move(options));
}

void SetFinderWindow::stopSearch()
{
    if (!runner_->isSearching())
        return;
    runner_->stop();
    stopButton_->setEnabled(false);
    progress_->setValue(0);
    setStatus(QStringLiteral("中止しました"));
}

void SetFinderWindow::showProgress(double fraction)
{
    progress_->setValue(static_cast<int>(fraction * progress_->maximum()));
}

void SetFinderWindow::showOutcome(const std::shared_ptr<const SearchOutcome>& outcome)
{
    stopButton_->setEnabled(false);
    progress_->setValue(progress_->maximum());
    if (!outcome->error.empty()) {
        setStatus(QStringLiteral("検索できません: ") + QString::fromStdString(outcome->error), true);
        return;
    }
    model_->setResult(catalogue_, outcome->options, outcome->result);
    resultView_->resizeColumnsToContents();
    setStatus(QStringLiteral("該当 %1 件").arg(outcome->result.count()));
    if (outcome->result.count() == 0) {
        reachable_->setText(reachableText(*outcome, main_.catalogue()));
        reachable_->show();
    }
}

void SetFinderWindow::showResultMenu(const QPoint& at)
{
    const QModelIndex index = resultView_->indexAt(at);
    if (!index.isValid())
        return;
    const int row = index.row();
    QMenu menu(this);
    for (BodyPart part : AllParts) {
        const QString name
            = model_->data(model_->index(row, FoundSetModel::FirstPieceColumn + partSlot(part))).toString();
        if (model_->foundSet(row).rows[static_cast<size_t>(partSlot(part))] == 0)
            continue;
        QAction* action = menu.addAction(
            QStringLiteral("この防具を除外: %1 %2").arg(QString::fromUtf8(partNameUtf8(part)), name));
        connect(action, &QAction::triggered, this, [this, row, part] { excludePiece(row, part); });
    }
    if (!menu.isEmpty())
        menu.exec(resultView_->viewport()->mapToGlobal(at));
}

void SetFinderWindow::takeResult(int row)
{
    const std::optional<finder::SearchOptions>& options = model_->options();
    if (!options || row < 0 || row >= model_->rowCount())
        return;
    const CommandResult taken = takeSet_(finder::toStoredSet(*options, model_->foundSet(row)));
    if (!taken.ok)
        setStatus(QStringLiteral("このセットは使えません: ") + QString::fromStdString(taken.message), true);
}

void SetFinderWindow::setStatus(const QString& text, bool problem)
{
    status_->setText(text);
    status_->setStyleSheet(problem ? QStringLiteral("color: #d00000;") : QString());
}

} // namespace varn::app

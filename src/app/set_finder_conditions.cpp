// The set finder window's conditions: the targets, the fixed and the refused pieces, the
// conditions read from the controls, and search files (restored, saved and loaded).

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>

#include "app/found_set_model.h"
#include "app/qt_text.h"
#include "app/set_finder_window.h"
#include "catalogue/skill_effects.h"

namespace varn::app {
namespace {

QString systemName(const GameCatalogue& catalogue, int system)
{
    return fromCp932(catalogue.skillNames[static_cast<size_t>(system)]);
}

// For example "攻撃 15 以上 (…)"; the effect in brackets is left out when lookUpEffect finds none for
// these points.
QString targetLabel(const SkillTarget& target, const GameCatalogue& catalogue)
{
    QString label = systemName(catalogue, target.system) + QLatin1Char(' ') + QString::number(target.points)
        + QStringLiteral(" 以上");
    if (const std::optional<std::string> effect = lookUpEffect(target.system, target.points))
        label += QStringLiteral(" (") + fromCp932(*effect) + QLatin1Char(')');
    return label;
}

} // namespace

// Returns whether the target was taken. On a refusal the reason is shown and neither the list nor
// the search changes; addChosenEffect and addExtraSkill rely on the result.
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
    // The position among the labels is used as the position in effectChoices(), so the two lists
    // must keep the same order. Text that matches no label is ignored.
    const qsizetype at = effectLabels_.indexOf(text);
    if (at < 0)
        return;
    const EffectChoice& choice = effectChoices()[static_cast<size_t>(at)];
    // A refused choice stays in the field.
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
    // The selection stays at the same place or falls back to the last row: removing row 2 of three
    // leaves two, and min(2, 1) selects row 1. With the list emptied, -1 selects none.
    targetList_->setCurrentRow(std::min(row, targetList_->count() - 1));
    conditionsChanged();
}

void SetFinderWindow::showTargets()
{
    // Clearing and refilling would otherwise report changes of the current row halfway through.
    const QSignalBlocker quiet(targetList_);
    targetList_->clear();
    for (const SkillTarget& target : targets_.list())
        targetList_->addItem(targetLabel(target, main_.catalogue()));
    // The rebuilt list has no current row, so there is no target whose points could be edited;
    // with the signals blocked, this has to be done by hand.
    targetPointsSpin_->setEnabled(false);
}

// Fixes the piece the main window's build has at this moment, or releases the part. The row is
// copied, so a later change over there does not alter the rule.
void SetFinderWindow::onFixToggled(BodyPart part, bool fixed)
{
    const size_t p = static_cast<size_t>(partSlot(part));
    if (fixed) {
        // The main window's row belongs to its own filters; the master row holds under any.
        const int row = main_.build().part(part).pieceIndex;
        // A piece without a master row is fixed as row 0. That still counts as fixed, since only
        // an empty optional leaves the part free.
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

// Goes from the table row to its rank, from there to the set, and then to the piece's master row,
// which is what the rules hold.
void SetFinderWindow::excludePiece(int row, BodyPart part)
{
    const std::optional<finder::SearchOptions>& options = model_->options();
    if (!options || row < 0 || row >= model_->rowCount())
        return;
    const finder::FoundSet* set = model_->foundSetAt(model_->rankOf(row));
    if (!set)
        return;
    const size_t p = static_cast<size_t>(partSlot(part));
    // The set's rows are numbered under the filters of the search that found it, so those are used
    // here and not what the controls say now.
    const std::optional<int> masterRow
        = masterRowOf(main_.catalogue().master[p], options->gender, options->fightingClass, set->rows[p]);
    // If the rules do not take the exclusion, nothing has changed and no new search is due.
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
    // The part and the master row were stored in the item by showExclusions; both methods must use
    // the same two roles.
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

// Reads all the controls without changing anything. Nothing is returned if a resistance field
// cannot be read; the reason goes to problem, which callers may leave null.
std::optional<FinderConditions> SetFinderWindow::conditions(std::string* problem) const
{
    FinderConditions now;
    now.targets = targets_.list();
    // The entries of both boxes must stand in the order of the enum values, because the index is
    // cast directly.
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
        // A blank field is valid and sets no minimum; restoreSearch writes a missing minimum back
        // as blank. The first bad field ends the reading, so only that one is reported.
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

// Starts the search directly because the owned pieces are not part of FinderConditions:
// conditionsChanged would compare equal conditions and do nothing. It matters only when the search
// is limited to owned pieces and one was made before.
void SetFinderWindow::ownedPiecesChanged()
{
    const std::optional<FinderConditions> now = conditions();
    if (now && now->ownedOnly && freshness_.searchedOnce() && !now->targets.empty())
        startSearch();
}

void SetFinderWindow::restoreSearch(const FinderConditions& c)
{
    // The controls change together; the search follows once, at the end.
    std::vector<QSignalBlocker> quiet;
    // Without the blockers, each control set below could report a change while the others still
    // hold old values.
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
    // The rules are set whole, pieces included. The fix boxes are blocked while they follow, or
    // onFixToggled would put the main window's current pieces in place of the restored ones.
    rules_ = c.pieces;
    for (BodyPart part : AllParts) {
        const size_t p = static_cast<size_t>(partSlot(part));
        fixBoxes_[p]->setChecked(rules_.fixed[p].has_value());
        fixedNames_[p]->setText(rules_.fixed[p]
                ? QString::fromStdString(pieceNameUtf8(main_.catalogue(), part, *rules_.fixed[p]))
                : QString());
    }
    showExclusions();
    // Signals must flow again before the search starts, so that later changes by the player are
    // noticed.
    quiet.clear();
    startSearch();
}

// Saves what the controls say now, whether or not it was ever searched. Conditions that cannot be
// read write no file.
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
    // The result is either a reason or the conditions. The controls are touched only in the second
    // case, so a failed load leaves them as they were.
    if (const std::string* reason = std::get_if<std::string>(&read)) {
        setStatus(QString::fromStdString(*reason), true);
        return false;
    }
    restoreSearch(std::get<FinderConditions>(read));
    return true;
}

} // namespace varn::app

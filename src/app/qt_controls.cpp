/*
 * Carries out control operations on the Qt widget registered under a number. attach fills the map,
 * and the operations that take an id look the widget up and cast it to a kind they can handle; an
 * unknown id or another kind of widget changes nothing, and reading it gives -1 or an empty text.
 * Combo boxes and lists answer to the same calls. Two more maps hold state per id: the bytes last
 * written to an edit and the palette a control had before it was marked.
 */
#include "app/qt_controls.h"

#include <stdexcept>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>

#include "app/qt_text.h"
#include "text/cp932.h"

namespace varn::app {

// Attaching an id again replaces its widget. The map holds a plain pointer and does not own the
// widget, which has to live as long as the id is used.
void QtControls::attach(int id, QWidget* widget)
{
    widgets_[id] = widget;
}

QWidget* QtControls::widget(int id) const
{
    auto it = widgets_.find(id);
    return it == widgets_.end() ? nullptr : it->second;
}

void QtControls::clear(int id)
{
    if (auto* combo = qobject_cast<QComboBox*>(widget(id)))
        combo->clear();
    else if (auto* list = qobject_cast<QListWidget*>(widget(id)))
        list->clear();
}

void QtControls::append(int id, const std::string& text)
{
    if (auto* combo = qobject_cast<QComboBox*>(widget(id))) {
        const bool wasEmpty = combo->count() == 0;
        combo->addItem(fromCp932(text));
        // Qt selects the first item put into an empty combo; a filled list selects nothing.
        if (wasEmpty)
            combo->setCurrentIndex(-1);
    } else if (auto* list = qobject_cast<QListWidget*>(widget(id))) {
        list->addItem(fromCp932(text));
    }
}

// An index outside the items means no selection: with three items, 0 to 2 select and both 3 and -1
// clear.
void QtControls::select(int id, int index)
{
    if (auto* combo = qobject_cast<QComboBox*>(widget(id))) {
        combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
    } else if (auto* list = qobject_cast<QListWidget*>(widget(id))) {
        if (index >= 0 && index < list->count()) {
            list->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
        } else {
            // Qt keeps the selection and the current row apart, so both are reset.
            list->clearSelection();
            list->setCurrentRow(-1);
        }
    }
}

int QtControls::selection(int id) const
{
    if (auto* combo = qobject_cast<QComboBox*>(widget(id)))
        return combo->currentIndex();
    if (auto* list = qobject_cast<QListWidget*>(widget(id))) {
        // Reads the selected items and not currentRow(), since a list can have a current row while
        // nothing is selected.
        const QList<QListWidgetItem*> selected = list->selectedItems();
        return selected.isEmpty() ? -1 : list->row(selected.front());
    }
    return -1;
}

void QtControls::enable(int id, bool enabled)
{
    if (QWidget* w = widget(id))
        w->setEnabled(enabled);
}

void QtControls::check(int id, bool checked)
{
    auto* button = qobject_cast<QAbstractButton*>(widget(id));
    if (!button)
        return;
    QButtonGroup* group = button->group();
    // An exclusive group refuses to uncheck its checked button; the logic decides alone.
    const bool exclusive = group && group->exclusive();
    // Exclusivity is lifted only to uncheck, and put back afterwards, so a group can end up with
    // no button checked. Checking needs no such step: the group itself unchecks the other button.
    if (exclusive && !checked)
        group->setExclusive(false);
    button->setChecked(checked);
    if (exclusive && !checked)
        group->setExclusive(true);
}

void QtControls::setCaption(const std::string& text)
{
    // The caption is read as UTF-8, unlike the item and edit texts, which are code page 932.
    window_.setWindowTitle(QString::fromStdString(text));
}

void QtControls::setEditText(int id, const std::string& text)
{
    if (auto* edit = qobject_cast<QLineEdit*>(widget(id))) {
        edit->setText(fromCp932(text));
        // A text longer than its edit shows from its first character, not from its end.
        edit->setCursorPosition(0);
        editBytes_[id] = text;
    }
}

std::string QtControls::editText(int id) const
{
    auto* edit = qobject_cast<QLineEdit*>(widget(id));
    if (!edit)
        return {};
    // The remembered bytes count only while they still decode to the text on show; once the user
    // has typed something else, the text is encoded afresh.
    if (auto it = editBytes_.find(id); it != editBytes_.end() && fromCp932(it->second) == edit->text())
        return it->second;
    try {
        return text::toCp932(edit->text().toStdString());
    } catch (const std::runtime_error&) {
        // A text that cannot be encoded reads as empty, the same answer as for an empty edit.
        return {};
    }
}

void QtControls::setWarning(int id, const std::string& tooltip)
{
    QWidget* w = widget(id);
    const QString text = QString::fromStdString(tooltip);
    // Handlers mark every slot combo on each change; only a real change touches the widget.
    if (!w || w->toolTip() == text)
        return;
    // try_emplace stores the palette on the first call only. A second warning with another tooltip
    // therefore starts from the unmarked palette and not from the red one.
    const QPalette& unmarked = unmarkedPalettes_.try_emplace(id, w->palette()).first->second;
    if (text.isEmpty()) {
        w->setPalette(unmarked);
    } else {
        QPalette marked = unmarked;
        // The Disabled group is left out, so a marked control that is disabled keeps its usual
        // disabled colours.
        for (QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive })
            for (QPalette::ColorRole role : { QPalette::ButtonText, QPalette::Text, QPalette::WindowText })
                marked.setColor(group, role, QColor::fromRgb(WarningColour));
        w->setPalette(marked);
    }
    // The tooltip is also the state that the test at the top compares with, so it has to change
    // together with the palette.
    w->setToolTip(text);
}

} // namespace varn::app

/*
 * Shows the owned pieces of one part and turns the player's edits into changed lists. The table is
 * only a view: an edit arrives through itemChanged, setOwned or setLevel builds a new list from
 * the one the main window holds, change passes it to change_, and refresh then rebuilds the table
 * from the main window. A refused change therefore disappears from the table again. rows_ matches
 * the table row for row, and filling_ keeps the rebuilding from being taken for edits.
 */
#include "app/owned_pieces_window.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/app_icon.h"

namespace varn::app {
namespace {

constexpr int NameColumn = 0;
constexpr int LevelColumn = 1;

// The level column is edited in a spin box of 1..7, made only while a cell is edited: a catalogue
// part of 255 pieces would otherwise hold 255 live spin boxes.
class LevelDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Only the making of the editor is overridden: the base class moves the number between cell
    // and spin box through the spin box's value property.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* spin = new QSpinBox(parent);
        spin->setRange(1, LevelCount);
        spin->setFrame(false);
        return spin;
    }
};

} // namespace

// Qt::Window makes this a window of its own although it has a parent. main is kept by reference
// and must outlive it.
OwnedPiecesWindow::OwnedPiecesWindow(const SimulatorDialog& main, ListChanger change, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , main_(main)
    , change_(std::move(change))
{
    setWindowTitle(QString::fromUtf8(Caption));
    setWindowIcon(applicationIcon());
    setObjectName(QStringLiteral("ownedPieces"));

    partCombo_ = new QComboBox(this);
    partCombo_->setObjectName(QStringLiteral("ownedPart"));
    // Entries follow AllParts, so a combo index is also an index into AllParts; showPart relies on
    // partSlot giving the same number.
    for (BodyPart part : AllParts)
        partCombo_->addItem(QString::fromUtf8(partNameUtf8(part)));
    table_ = new QTableWidget(0, 2, this);
    table_->setObjectName(QStringLiteral("ownedTable"));
    table_->setHorizontalHeaderLabels(
        { QStringLiteral("防具 (チェック: 所持)"), QStringLiteral("作成済みレベル") });
    table_->verticalHeader()->setVisible(false);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->horizontalHeader()->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    table_->horizontalHeader()->setSectionResizeMode(LevelColumn, QHeaderView::ResizeToContents);
    // The table does not take ownership of a delegate, so the delegate is made its child to be
    // deleted with it.
    table_->setItemDelegateForColumn(LevelColumn, new LevelDelegate(table_));
    table_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
        | QAbstractItemView::SelectedClicked);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("ownedStatus"));
    status_->setWordWrap(true);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("部位"), this));
    top->addWidget(partCombo_);
    top->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(table_, 1);
    layout->addWidget(status_);

    // Connected after the combo is filled, since adding the first entry already changes the index.
    // The clamp turns the -1 of an empty selection into the first part.
    connect(partCombo_, &QComboBox::currentIndexChanged, this,
        [this](int index) { showPart(AllParts[static_cast<size_t>(std::clamp(index, 0, PartCount - 1))]); });
    connect(table_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (filling_)
            return;
        // Either call can rebuild the table and delete item, so nothing may use item after it.
        if (item->column() == NameColumn)
            setOwned(item->row(), item->checkState() == Qt::Checked);
        else
            setLevel(item->row(), item->data(Qt::EditRole).toInt());
    });
    resize(460, 560);
    refresh();
}

void OwnedPiecesWindow::open()
{
    // The list may have changed in the main window since the last refresh.
    refresh();
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
}

void OwnedPiecesWindow::showPart(BodyPart part)
{
    part_ = part;
    if (partCombo_->currentIndex() != partSlot(part)) {
        // Without the blocker the combo's signal would call showPart again and fill the table
        // twice. When the combo itself started the call, the index already matches and this is
        // skipped.
        const QSignalBlocker quiet(partCombo_);
        partCombo_->setCurrentIndex(partSlot(part));
    }
    refresh();
}

void OwnedPiecesWindow::refresh()
{
    rows_.clear();
    for (OwnedWindowRow& row : ownedWindowRows(main_.catalogue(), main_.ownedPieces()))
        if (row.part == part_)
            rows_.push_back(std::move(row));
    // setItem emits itemChanged too; unguarded, each filled cell would count as an edit and lead
    // back into refresh.
    filling_ = true;
    table_->setRowCount(static_cast<int>(rows_.size()));
    for (int r = 0; r < table_->rowCount(); ++r) {
        const OwnedWindowRow& row = rows_[static_cast<size_t>(r)];
        QString name = QString::fromStdString(row.name);
        if (!row.masterRow)
            name += QStringLiteral("（カタログにありません）");
        auto* item = new QTableWidgetItem(name);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(row.entry ? Qt::Checked : Qt::Unchecked);
        if (!row.masterRow)
            item->setForeground(QColor(0xa0, 0x00, 0x00));
        table_->setItem(r, NameColumn, item);
        // Before the tick it is the level the tick will mark; a missing entry keeps its own.
        auto* level = new QTableWidgetItem;
        level->setData(Qt::EditRole, row.level > 0 ? row.level : LevelCount);
        level->setTextAlignment(Qt::AlignCenter);
        // An entry missing from the catalogue gets a disabled level cell, but its name cell stays
        // enabled so that it can still be unticked.
        level->setFlags(row.masterRow ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable
                                      : Qt::ItemIsSelectable);
        table_->setItem(r, LevelColumn, level);
    }
    filling_ = false;
}

// The level comes from the cell, not from rows_: set an unticked row's cell to 4, then tick it,
// and it is marked at level 4. A refresh in between puts the cell back to the row's own level.
void OwnedPiecesWindow::setOwned(int r, bool owned)
{
    if (r < 0 || static_cast<size_t>(r) >= rows_.size())
        return;
    const QTableWidgetItem* level = table_->item(r, LevelColumn);
    change(withRowOwned(main_.ownedPieces(), rows_[static_cast<size_t>(r)], owned,
        level ? std::clamp(level->data(Qt::EditRole).toInt(), 1, LevelCount) : LevelCount,
        main_.catalogue()));
}

// For a row that is not owned nothing is stored; the number just waits in the cell for the tick.
// For an owned catalogue piece the level is clamped, so 0 becomes 1.
void OwnedPiecesWindow::setLevel(int r, int level)
{
    if (filling_ || r < 0 || static_cast<size_t>(r) >= rows_.size())
        return;
    const OwnedWindowRow& row = rows_[static_cast<size_t>(r)];
    // row points into rows_, which change refills, so it must not be used after this call.
    if (row.entry && row.masterRow)
        change(withRowOwned(
            main_.ownedPieces(), row, true, std::clamp(level, 1, LevelCount), main_.catalogue()));
}

void OwnedPiecesWindow::change(OwnedPieces owned)
{
    const CommandResult result = change_(std::move(owned));
    status_->setText(result.ok ? QString() : QString::fromStdString(result.message));
    status_->setStyleSheet(result.ok ? QString() : QStringLiteral("color: #d00000;"));
    // Runs after a failure as well, to put the stored values back; the message stays because
    // refresh leaves status_ alone. listChanged follows only a success, when the table is already
    // up to date.
    refresh();
    if (result.ok)
        Q_EMIT listChanged();
}

} // namespace varn::app

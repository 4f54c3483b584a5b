/*
 * Shows the pinned sets side by side in a read-only table and hands a chosen one back through the
 * takeSet callback. pins_ holds the state: pin and unpin change it, then refresh rebuilds the
 * whole table from what compareSets returns. A table column number doubles as the index into
 * pins_, so take and unpin check it against the number of sets first. Both pin and unpin clear the
 * status line before refreshing, since refresh puts up its usage hint only while that line is
 * empty.
 */
#include "app/compare_window.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/app_icon.h"

namespace varn::app {
namespace {

const QColor DifferenceGround(0xff, 0xf0, 0xc8);

} // namespace

// Qt::Window keeps this a window of its own even when it has a parent; take uses that parent to
// bring the main window forward.
CompareWindow::CompareWindow(const SimulatorDialog& main, SetTaker takeSet, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , main_(main)
    , takeSet_(std::move(takeSet))
{
    setWindowTitle(QString::fromUtf8(Caption));
    setWindowIcon(applicationIcon());
    setObjectName(QStringLiteral("compare"));
    table_ = new QTableWidget(0, 0, this);
    table_->setObjectName(QStringLiteral("compareTable"));
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setWordWrap(false);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    take_ = new QPushButton(QStringLiteral("このセットを使う"), this);
    take_->setObjectName(QStringLiteral("compareTake"));
    take_->setToolTip(QStringLiteral("選んだ列のセットをメインウィンドウに読み込みます"));
    unpin_ = new QPushButton(QStringLiteral("比較から外す"), this);
    unpin_->setObjectName(QStringLiteral("compareUnpin"));
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("compareStatus"));
    status_->setWordWrap(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(status_, 1);
    buttons->addWidget(take_);
    buttons->addWidget(unpin_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table_, 1);
    layout->addLayout(buttons);
    connect(take_, &QPushButton::clicked, this, [this] { take(currentColumn()); });
    connect(unpin_, &QPushButton::clicked, this, [this] { unpin(currentColumn()); });
    connect(table_, &QTableWidget::cellDoubleClicked, this, [this](int, int column) { take(column); });
    resize(900, 640);
    // Runs last because it needs the table, both buttons and the status label to exist.
    refresh();
}

CompareWindow::~CompareWindow() = default;

void CompareWindow::open()
{
    // show() alone would leave a minimised window minimised.
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
}

bool CompareWindow::pin(PinnedSet set)
{
    // A refusal leaves the table as it was, but the window still opens so that the reason can be
    // read.
    if (const std::optional<std::string> refusal = pins_.pin(std::move(set))) {
        setStatus(QString::fromStdString(*refusal), true);
        open();
        return false;
    }
    setStatus(QString(), false);
    refresh();
    open();
    return true;
}

void CompareWindow::unpin(int column)
{
    // currentColumn gives -1 when no column is chosen; the call then changes nothing, not even the
    // message.
    if (column < 0 || static_cast<size_t>(column) >= pins_.sets().size())
        return;
    pins_.unpin(static_cast<size_t>(column));
    setStatus(QString(), false);
    refresh();
}

void CompareWindow::take(int column)
{
    if (column < 0 || static_cast<size_t>(column) >= pins_.sets().size())
        return;
    const CommandResult taken = takeSet_(pins_.sets()[static_cast<size_t>(column)].set);
    if (!taken.ok) {
        setStatus(QStringLiteral("このセットは使えません: ") + QString::fromStdString(taken.message), true);
        return;
    }
    // Columns count from 0 here and from 1 in the message, so column 2 is reported as 3.
    setStatus(QStringLiteral("%1 列目のセットをメインウィンドウに読み込みました").arg(column + 1), false);
    if (QWidget* mainWindow = parentWidget()) {
        mainWindow->raise();
        mainWindow->activateWindow();
    }
}

void CompareWindow::refresh()
{
    // The catalogue is copied once the first set is pinned and the copy is then kept, so a window
    // without pins never pays for it. It also outlives the last unpin, when compareSets gets an
    // empty list.
    if (!scratch_ && !pins_.sets().empty())
        scratch_ = std::make_unique<GameCatalogue>(main_.catalogue());
    comparison_ = scratch_
        ? compareSets(pins_.sets(), *scratch_, main_.ownedPieces().placed(main_.catalogue()))
        : Comparison {};
    const int columns = static_cast<int>(comparison_.headings.size());
    // clear() drops the items, both headers' labels and the current cell, so the labels are set
    // again below and the chosen column does not survive a refresh.
    table_->clear();
    table_->setColumnCount(columns);
    table_->setRowCount(static_cast<int>(comparison_.rows.size()));
    QStringList headings;
    for (const std::string& heading : comparison_.headings)
        headings << QString::fromStdString(heading);
    table_->setHorizontalHeaderLabels(headings);
    QStringList labels;
    for (int r = 0; r < table_->rowCount(); ++r) {
        // Every row must hold at least one cell per heading, as the inner loop indexes cells by
        // column.
        const ComparisonRow& row = comparison_.rows[static_cast<size_t>(r)];
        labels << QString::fromStdString(row.label);
        for (int c = 0; c < columns; ++c) {
            auto* item = new QTableWidgetItem(QString::fromStdString(row.cells[static_cast<size_t>(c)]));
            if (row.differs) {
                QFont bold = item->font();
                bold.setBold(true);
                item->setFont(bold);
                item->setBackground(DifferenceGround);
            }
            // The table owns the item from here on, and the next clear() deletes it.
            table_->setItem(r, c, item);
        }
    }
    table_->setVerticalHeaderLabels(labels);
    take_->setEnabled(columns > 0);
    unpin_->setEnabled(columns > 0);
    if (columns == 0 && status_->text().isEmpty())
        setStatus(QStringLiteral("セット検索の結果の右クリック、またはメインウィンドウの右クリックで、"
                                 "%1 セットまで比較に加えられます")
                      .arg(SetPins::Most),
            false);
}

int CompareWindow::currentColumn() const
{
    const int column = table_->currentColumn();
    // Without a current cell, a lone column counts as the choice: one column gives 0, while none
    // or three give -1.
    return column >= 0 ? column : (table_->columnCount() == 1 ? 0 : -1);
}

void CompareWindow::setStatus(const QString& text, bool problem)
{
    status_->setText(text);
    // An empty style sheet removes the red left by an earlier problem.
    status_->setStyleSheet(problem ? QStringLiteral("color: #d00000;") : QString());
}

} // namespace varn::app

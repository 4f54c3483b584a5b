// The set finder window's result table: a window of rows over an answer of any length, moved by
// the rank bar, the keys and the wheel, jumps by rank or defence, and copying rows.

#include <algorithm>
#include <limits>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QWheelEvent>

#include "app/found_set_model.h"
#include "app/set_finder_window.h"
#include "window/result_ranks.h"

namespace varn::app {

// The bar, the keys, the wheel, jumps and resizing all move the window through here. `rank` counts
// from 0 and becomes the top row. A caller that also changes the current set must write
// currentRank_ first, since the selection is rebuilt from it.
void SetFinderWindow::showFromRank(std::uint64_t rank)
{
    model_->setTop(rank);
    syncRankBar();
    watchRows();
    // The current row follows its set; off the window, no row is current.
    const QSignalBlocker quiet(resultView_->selectionModel());
    // With top 100 and 20 rows, rank 105 becomes row 5, while rank 120 lies just below the window
    // and clears the selection. currentRank_ itself is kept, so the set is selected again once it
    // is back in view.
    if (currentRank_ && *currentRank_ >= model_->top()
        && *currentRank_ < model_->top() + static_cast<std::uint64_t>(model_->rowCount())) {
        const QModelIndex current = model_->index(static_cast<int>(*currentRank_ - model_->top()), 0);
        resultView_->selectionModel()->setCurrentIndex(
            current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    } else {
        resultView_->selectionModel()->clear();
    }
    // The view misses the blocked selection signals too, so it has to be told to repaint the
    // highlighted rows.
    resultView_->viewport()->update();
}

void SetFinderWindow::syncRankBar()
{
    const RankScroll scroll(model_->total(), model_->visibleRows());
    // Unblocked, setRange() or setValue() could send valueChanged, whose handler calls
    // showFromRank() and so comes back here.
    const QSignalBlocker quiet(rankBar_);
    rankBar_->setRange(0, scroll.maximum());
    rankBar_->setPageStep(std::max(1, scroll.valueOf(static_cast<std::uint64_t>(model_->visibleRows()))));
    rankBar_->setSingleStep(std::max(1, scroll.valueOf(1)));
    rankBar_->setValue(scroll.valueOf(model_->top()));
}

// Counts whole rows: a viewport 300 pixels high with rows of 22 gives 13, and one lower than a row
// still gives 1. Showing the same top again brings the bar's page step and the selected row in
// line with the new count.
void SetFinderWindow::fitRows()
{
    const int rowHeight = std::max(1, resultView_->verticalHeader()->defaultSectionSize());
    const int rows = resultView_->viewport()->height() / rowHeight;
    model_->setVisibleRows(std::max(1, rows));
    showFromRank(model_->top());
}

namespace {

// A whole number typed as the player may type it (full-width digits too); nothing otherwise.
std::optional<std::uint64_t> typedNumber(const QString& text)
{
    bool ok = false;
    // Compatibility normalization turns "１２０" into "120". Empty text, a minus sign or a number
    // past 64 bits leaves ok false, so callers get nothing rather than 0.
    const qulonglong value = text.normalized(QString::NormalizationForm_KC).trimmed().toULongLong(&ok);
    return ok ? std::optional<std::uint64_t>(value) : std::nullopt;
}

} // namespace

// A rank is checked and shown at once. The other jumps hand the model a key of the order the
// answer is sorted in, and the move follows when rankFound arrives.
void SetFinderWindow::jump()
{
    const std::optional<std::uint64_t> value = typedNumber(jumpField_->text());
    if (model_->total() == 0)
        return;
    if (jumpKind_->currentIndex() == 0) {
        if (!value || *value < 1 || *value > model_->total()) {
            setStatus(QStringLiteral("順位は 1～%1 で指定してください").arg(model_->total()), true);
            return;
        }
        // The player counts from 1, the model from 0: typing 1 shows rank 0.
        currentRank_ = *value - 1;
        showFromRank(*currentRank_);
        return;
    }
    if (const AnswerOrder order = model_->ordered().order();
        order == AnswerOrder::FreeSlots || order == AnswerOrder::Decorations) {
        // The first set that leaves at most that many slots free, or that holds at least that many
        // decorations (its key is then at most theirs).
        const bool free = order == AnswerOrder::FreeSlots;
        const int most = free ? finder::MaxFreeSlots : finder::MaxDecorations;
        const std::optional<std::uint64_t> typed = typedNumber(jumpField_->text());
        if (!typed || *typed > static_cast<std::uint64_t>(most)) {
            setStatus((free ? QStringLiteral("空きスロットは 0～%1 の整数で指定してください")
                            : QStringLiteral("装飾品の数は 0～%1 の整数で指定してください"))
                          .arg(most),
                true);
            return;
        }
        const int value = static_cast<int>(*typed);
        model_->findKey(free ? value : finder::decorationKey(value));
        return;
    }
    if (model_->byResistance()) {
        // The first set whose resistance sum is at most the value.
        bool ok = false;
        // Read as a signed number, since a sum of resistances may be below 0 and typedNumber()
        // refuses a minus sign.
        const int resistance
            = jumpField_->text().normalized(QString::NormalizationForm_KC).trimmed().toInt(&ok);
        if (!ok || resistance < -finder::ResistanceConditionBound * PartCount
            || resistance > finder::ResistanceConditionBound * PartCount) {
            setStatus(QStringLiteral("耐性は整数で指定してください"), true);
            return;
        }
        model_->findKey(resistance);
        return;
    }
    // Keys are signed 64-bit numbers, so a larger value would turn negative in the cast below.
    if (!value || *value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        setStatus(QStringLiteral("防御力は 0 以上の整数で指定してください"), true);
        return;
    }
    // The rank of a defence comes from counts off the GUI thread; rankFound() brings it.
    model_->findKey(static_cast<std::int64_t>(*value));
}

// Tab-separated lines under a header that runs over all columns, hidden ones too, with the rank
// put in front.
QString SetFinderWindow::selectedRowsText() const
{
    QStringList header;
    for (int column = 0; column < FoundSetModel::ColumnCount; ++column)
        header << model_->headerData(column, Qt::Horizontal).toString();
    QStringList lines { QStringLiteral("順位\t") + header.join(QLatin1Char('\t')) };
    QModelIndexList rows = resultView_->selectionModel()->selectedRows();
    // The selection lists its rows in no promised order, so they are put in rank order first.
    std::sort(rows.begin(), rows.end(),
        [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    for (const QModelIndex& index : rows) {
        const std::uint64_t rank = model_->rankOf(index.row());
        const QStringList texts = model_->rowTexts(rank);
        if (!texts.isEmpty())
            lines << QString::number(rank + 1) + QLatin1Char('\t') + texts.join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

void SetFinderWindow::copySelectedRows()
{
    if (resultView_->selectionModel()->selectedRows().isEmpty())
        return;
    QApplication::clipboard()->setText(selectedRowsText());
}

// Filters both the table, which gets the keys, and its viewport, which gets resizes and the wheel.
// Returning true keeps an event from the view's own scrolling; a resize is passed on, and the rows
// are fitted once the view has dealt with it.
bool SetFinderWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == resultView_->viewport()) {
        if (event->type() == QEvent::Resize)
            QTimer::singleShot(0, this, &SetFinderWindow::fitRows);
        if (event->type() == QEvent::Wheel) {
            const auto* wheel = static_cast<QWheelEvent*>(event);
            // One notch is 120, positive away from the player: -240 is two notches back, which
            // asks for a move of 6 ranks down.
            const int notches = wheel->angleDelta().y() / 120;
            const RankScroll scroll(model_->total(), model_->visibleRows());
            showFromRank(scroll.moved(model_->top(), -3 * static_cast<std::int64_t>(notches)));
            return true;
        }
    }
    if (watched == resultView_ && event->type() == QEvent::KeyPress && model_->total() > 0) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const std::uint64_t total = model_->total();
        const std::uint64_t page = static_cast<std::uint64_t>(model_->visibleRows());
        const std::uint64_t at = currentRank_.value_or(model_->top());
        std::optional<std::uint64_t> to;
        switch (key->key()) {
        case Qt::Key_Down:
            to = std::min(at + 1, total - 1);
            break;
        case Qt::Key_Up:
            to = at > 0 ? at - 1 : 0;
            break;
        case Qt::Key_PageDown:
            // Compares what is left instead of adding first: with 100 sets, rank 90 and a page of
            // 20, 9 are left, so the move stops at 99.
            to = total - 1 - at > page ? at + page : total - 1;
            break;
        case Qt::Key_PageUp:
            to = at > page ? at - page : 0;
            break;
        case Qt::Key_Home:
            to = 0;
            break;
        case Qt::Key_End:
            to = total - 1;
            break;
        default:
            break;
        }
        // With Shift or Alt the key goes on to the view, which lets Shift+Down extend the
        // selection.
        if (to && !(key->modifiers() & (Qt::ShiftModifier | Qt::AltModifier))) {
            // Moves the window no further than needed: with top 100 and 20 rows, going to rank 120
            // makes the top 101.
            std::uint64_t top = model_->top();
            if (*to < top)
                top = *to;
            else if (*to >= top + page)
                top = *to - page + 1;
            // Page keys shift the window by a page instead, so away from the ends the current set
            // keeps its place on screen: rank 105 under top 100 becomes 125 under 120.
            if (key->key() == Qt::Key_PageDown || key->key() == Qt::Key_PageUp)
                top = RankScroll(total, model_->visibleRows())
                          .moved(model_->top(),
                              key->key() == Qt::Key_PageDown ? static_cast<std::int64_t>(page)
                                                             : -static_cast<std::int64_t>(page));
            currentRank_ = *to;
            showFromRank(top);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace varn::app

/*
 * Keeps a sliding window of ranks over an answer and has its rows made in the background. On the
 * model's thread requestMissing finds the first gap near the window and posts a request; the
 * worker pages through the Answer, describes the sets and sends rows back by queued calls to
 * receive. Two counters sort out late arrivals: answerSerial_ drops whatever belongs to a replaced
 * answer, while generation_ tells whether a page or a rank answers the newest request. What is
 * shown follows from top_, total_ and visible_, so a change of these is announced by a model reset
 * or shownChanged before requestMissing runs.
 */
#include "app/found_set_model.h"

#include <algorithm>
#include <atomic>
#include <chrono>

#include <QColor>
#include <QPalette>

#include "app/qt_text.h"
#include "text/cp932.h"
#include "window/latest_job.h"
#include "window/result_ranks.h"
#include "window/set_groups.h"

namespace varn::app {
namespace {

// headerData picks a name by the column's offset, so the order must be that of the resistance
// values describeRow writes.
const char* const ResistanceNames[ResistanceCount] = { "火", "水", "雷", "龍", "氷" };

// Rows further than this from the window are forgotten; a jump back produces them again.
constexpr std::uint64_t KeptAround = 4 * FoundSetModel::PageSize;
// Produced rows go to the window at least this often, so a slow page shows as it grows.
constexpr auto PostEvery = std::chrono::milliseconds(15);

// `groups`, when the rows are groups, gives each one's count and sizes.
FoundSetModel::Row describeRow(const GameCatalogue& catalogue, const finder::SearchOptions& options,
    finder::SetDescriber& describer, const finder::FoldedSets* groups, finder::FoundSet set)
{
    // The group is looked up while the set is still whole; the set is moved into the row only at
    // the end.
    const std::optional<finder::SetGroup> group
        = groups ? std::optional<finder::SetGroup>(groups->group(set)) : std::nullopt;
    const finder::SetDescription description = describer.describe(set);
    FoundSetModel::Row row;
    // data() reads these texts by column number, so they must be appended exactly in the order of
    // the Column enum.
    row.texts.reserve(FoundSetModel::ColumnCount);
    const QString defence = QString::number(set.defence);
    // The difference is shown with its sign: 300 described as 312 reads "300 (+12)", and 295 reads
    // "300 (-5)", where the minus comes from the number itself.
    const int bonus = description.defence - static_cast<int>(set.defence);
    row.texts << (bonus == 0 ? defence
                             : defence + QStringLiteral(" (%1%2)").arg(bonus > 0 ? "+" : "").arg(bonus));
    for (size_t p = 0; p < PartCount; ++p) {
        const std::string& name = description.pieceNames[p];
        row.texts << (name.empty() ? QStringLiteral("なし") : fromCp932(name))
                + (group ? QString::fromStdString(alikePiecesText(group->pieces[p])) : QString());
    }
    for (const std::vector<std::string>& names : description.decorationNames)
        row.texts << compactDecorationNames(names);
    row.texts << freeSlotsText(description.freeSlots);
    row.freeSlotsDetail = QStringLiteral("空きスロット: ") + row.texts.back();
    for (int value : description.resistance)
        row.texts << QString::number(value);
    QStringList skills;
    for (const std::string& skill : description.activatedSkills)
        skills << fromCp932(skill);
    row.texts << skills.join(QStringLiteral("、"));
    row.texts << fromCp932(finder::shortfallText(catalogue, options, description));
    row.texts << (group ? QString::fromStdString(groupSetsText(group->sets)) : QString());
    // Moved last, because the description, the group and the defence text are all read from the
    // set.
    row.set = std::move(set);
    return row;
}

} // namespace

// One answer as its pages are made from it, on the model's worker alone: the describer and the
// pager are made with the first page, where a failure is told as any page's is.
struct FoundSetModel::Answer {
    std::shared_ptr<const GameCatalogue> catalogue;
    finder::SearchOptions options;
    OrderedAnswer sets;
    std::shared_ptr<const finder::FoldedSets> groups;
    std::optional<finder::SetDescriber> describer;
    std::unique_ptr<AnswerPager> pager;
};

// Gathers what the worker needs into an object of its own, so that making a page reads none of the
// model's fields.
std::shared_ptr<FoundSetModel::Answer> FoundSetModel::makeAnswer(
    std::shared_ptr<const GameCatalogue> catalogue, const finder::SearchOptions& options, OrderedAnswer sets,
    std::shared_ptr<const finder::FoldedSets> groups)
{
    auto answer = std::make_shared<Answer>();
    answer->catalogue = std::move(catalogue);
    answer->options = options;
    answer->sets = std::move(sets);
    answer->groups = std::move(groups);
    return answer;
}

void FoundSetModel::ask(Request request)
{
    // The job holds a share of the answer, so forgetAnswer can let go of it while a page is still
    // being made. The serial is copied here, on the model's thread, and compared only when a
    // queued call arrives there.
    worker_->post([this, answer = answer_, serial = answerSerial_, request](const std::atomic<bool>& stop) {
        try {
            produce(*answer, serial, request, stop);
        } catch (const std::exception& failure) {
            // Ending quietly would leave rows waiting for ever; ending the program would lose the
            // answer on screen.
            QMetaObject::invokeMethod(
                this,
                [this, serial, why = QString::fromUtf8(failure.what())] {
                    // A failure of an answer since replaced must not block the new one. For the
                    // current answer, failed_ keeps requestMissing and findKey from asking until
                    // forgetAnswer clears it.
                    if (serial != answerSerial_)
                        return;
                    failed_ = true;
                    producing_ = false;
                    Q_EMIT listingFailed(why);
                },
                Qt::QueuedConnection);
        }
    });
}

// On the worker: everything it tells the model goes through queued calls, which Qt drops if the
// model is gone by then, and which the serial drops once the model shows another answer.
void FoundSetModel::produce(
    Answer& answer, std::uint64_t serial, const Request& request, const std::atomic<bool>& stop)
{
    // The pager is set last, so its presence means that the describer is there too. Both stay in
    // the answer and serve its later requests.
    if (!answer.pager) {
        answer.describer.emplace(*answer.catalogue, answer.options);
        answer.pager = answer.sets.pager();
    }
    AnswerPager& pager = *answer.pager;
    // A request with a key asks for a rank alone and makes no rows. When the search for it is
    // stopped, nothing is sent, as whoever stopped it no longer waits for the rank.
    if (request.key) {
        const std::optional<std::uint64_t> rank = pager.firstRankAtMost(*request.key, stop);
        if (rank && !stop)
            QMetaObject::invokeMethod(
                this,
                [this, serial, generation = request.generation, found = *rank] {
                    if (serial == answerSerial_)
                        receiveRank(generation, found);
                },
                Qt::QueuedConnection);
        return;
    }
    bool ended = false; // the listing has no more sets
    // When the position cannot be reached, the loop below makes nothing and, unless stopped, an
    // empty last batch still goes out, so that the model does not wait for ever.
    const bool there = pager.moveTo(request.first, ended, stop);
    auto batch = std::make_shared<std::vector<Row>>();
    std::uint64_t batchFirst = request.first;
    auto posted = std::chrono::steady_clock::now();
    // The flags and the first rank are copied at the time of the call, so each batch carries the
    // values that held when it was posted.
    const auto post = [&](bool last) {
        QMetaObject::invokeMethod(
            this,
            [this, serial, generation = request.generation, first = batchFirst, batch, last, ended] {
                if (serial == answerSerial_)
                    receive(generation, first, std::move(*batch), last, ended);
            },
            Qt::QueuedConnection);
    };
    std::uint64_t produced = 0;
    finder::FoundSet set;
    while (there && produced < request.count && !stop) {
        if (!pager.next(set)) {
            ended = true;
            break;
        }
        batch->push_back(describeRow(
            *answer.catalogue, answer.options, *answer.describer, answer.groups.get(), std::move(set)));
        ++produced;
        if (std::chrono::steady_clock::now() - posted >= PostEvery) {
            post(false);
            batchFirst += batch->size();
            batch = std::make_shared<std::vector<Row>>();
            posted = std::chrono::steady_clock::now();
        }
    }
    // A stopped run never marks a batch as the last, so it cannot pass for a finished page.
    if (!stop)
        post(true);
    else if (!batch->empty())
        post(false); // produced rows stay good even when the rest is no longer wanted
}

QString compactDecorationNames(const std::vector<std::string>& names)
{
    if (names.empty())
        return QStringLiteral("－");
    // Names in order of their first appearance, each with its count.
    std::vector<std::pair<std::string, int>> counted;
    // Names are compared as code page 932 bytes and converted only for the output. The search is
    // linear, which keeps the order of first appearance; a map would sort the names.
    for (const std::string& name : names) {
        auto same = std::find_if(
            counted.begin(), counted.end(), [&](const auto& entry) { return entry.first == name; });
        if (same == counted.end())
            counted.emplace_back(name, 1);
        else
            ++same->second;
    }
    QStringList parts;
    for (const auto& [name, count] : counted)
        parts << (count > 1 ? fromCp932(name) + QStringLiteral("×%1").arg(count) : fromCp932(name));
    return parts.join(QLatin1Char(' '));
}

QString freeSlotsText(const std::array<int, PartCount + 1>& freeSlots)
{
    QStringList parts;
    int sum = 0;
    // The bound is inclusive: the pools before PartCount belong to the pieces, and the one at
    // PartCount is the weapon's.
    for (size_t pool = 0; pool <= PartCount; ++pool) {
        const QString owner
            = pool < PartCount ? QString::fromUtf8(PartNamesUtf8[pool]) : QStringLiteral("武器");
        parts << owner + QString::number(freeSlots[pool]);
        sum += freeSlots[pool];
    }
    return parts.join(QLatin1Char(' ')) + QStringLiteral(" (計%1)").arg(sum);
}

FoundSetModel::FoundSetModel(QObject* parent)
    : QAbstractTableModel(parent)
    , worker_(std::make_unique<LatestJobWorker>())
{
}

// Jobs use the model's address for their queued calls, so the worker has to end while the model is
// still whole, not in the midst of its members being destroyed.
FoundSetModel::~FoundSetModel()
{
    // Stops and joins the worker; what it queued goes with us.
    worker_.reset();
}

void FoundSetModel::setResult(std::shared_ptr<const GameCatalogue> catalogue,
    const finder::SearchOptions& options, OrderedAnswer sets,
    std::shared_ptr<const finder::FoldedSets> groups)
{
    beginResetModel();
    // Comes before the fields are replaced: from here on, pages of the old answer still in the
    // queue carry an outdated serial and cannot land among the new rows.
    forgetAnswer();
    rows_.clear();
    catalogue_ = std::move(catalogue);
    options_ = options;
    groups_ = std::move(groups);
    ordered_ = std::move(sets);
    total_ = ordered_.count();
    top_ = 0;
    stale_ = false;
    answer_ = makeAnswer(catalogue_, options, ordered_, groups_);
    endResetModel();
    requestMissing();
}

// Unlike setResult this does without a model reset: the rows made, the position and the stale mark
// all stay. Without options no answer is on show, and there is nothing to grow.
void FoundSetModel::growResult(const finder::SearchResult& whole)
{
    if (!options_)
        return;
    // rowCount() is computed from total_, top_ and visible_, so the old count has to be read
    // before any of them changes.
    const int oldCount = rowCount();
    forgetAnswer();
    ordered_ = whole;
    total_ = ordered_.count();
    top_ = std::min(top_, RankScroll(total_, visible_).lastTop());
    answer_ = makeAnswer(catalogue_, *options_, ordered_, groups_);
    shownChanged(oldCount);
    requestMissing();
}

// Detaches the model from its answer and sets the request state back to idle. The rows are left to
// the caller: setResult and clear empty them, growResult keeps them.
void FoundSetModel::forgetAnswer()
{
    worker_->cancel();
    // Cancelling does not take back calls already queued; the new serial makes them drop out on
    // arrival.
    ++answerSerial_;
    answer_.reset();
    failed_ = false;
    asked_.reset();
    lookingUpKey_ = false;
    producing_ = false;
}

// With no answer_, requestMissing and findKey do nothing, and with no options_, growResult does
// nothing, until setResult is called again.
void FoundSetModel::clear()
{
    beginResetModel();
    forgetAnswer();
    rows_.clear();
    options_.reset();
    groups_.reset();
    ordered_ = {};
    catalogue_.reset();
    total_ = 0;
    top_ = 0;
    stale_ = false;
    endResetModel();
}

void FoundSetModel::setTop(std::uint64_t top)
{
    // Clamped first, so that asking for a place past the end while already at the end counts as no
    // move.
    top = std::min(top, RankScroll(total_, visible_).lastTop());
    if (top == top_)
        return;
    if (lookingUpKey_) {
        // Moved elsewhere meanwhile: the rank of the key no longer matters.
        lookingUpKey_ = false;
        // receiveRank compares this number, so a rank already in the queue is ignored and cannot
        // pull the view back.
        ++generation_;
    }
    const int oldCount = rowCount();
    top_ = top;
    shownChanged(oldCount);
    dropFarRows();
    requestMissing();
}

void FoundSetModel::setVisibleRows(int rows)
{
    // At least one row is kept, whatever height the view reports.
    rows = std::max(rows, 1);
    if (rows == visible_)
        return;
    const int oldCount = rowCount();
    visible_ = rows;
    top_ = std::min(top_, RankScroll(total_, visible_).lastTop());
    shownChanged(oldCount);
    requestMissing();
}

// Row numbers count from the top of the window, so scrolling changes the contents and not the
// numbering. Only the difference in count is inserted or removed, at the end: going from 30 rows
// to 12 removes rows 12 to 29. All remaining rows and their rank headers are then reported as
// changed.
void FoundSetModel::shownChanged(int oldCount)
{
    const int newCount = rowCount();
    if (newCount > oldCount) {
        beginInsertRows({}, oldCount, newCount - 1);
        endInsertRows();
    } else if (newCount < oldCount) {
        beginRemoveRows({}, newCount, oldCount - 1);
        endRemoveRows();
    }
    if (newCount > 0) {
        Q_EMIT dataChanged(index(0, 0), index(newCount - 1, ColumnCount - 1));
        Q_EMIT headerDataChanged(Qt::Vertical, 0, newCount - 1);
    }
}

void FoundSetModel::dropFarRows()
{
    // The test keeps the unsigned subtraction from wrapping near the start. With KeptAround at
    // 400, a top of 1000 and 30 visible rows, ranks 600 to 1430 stay, both ends included.
    const std::uint64_t low = top_ > KeptAround ? top_ - KeptAround : 0;
    const std::uint64_t high = top_ + static_cast<std::uint64_t>(visible_) + KeptAround;
    rows_.erase(rows_.begin(), rows_.lower_bound(low));
    rows_.erase(rows_.upper_bound(high), rows_.end());
}

void FoundSetModel::requestMissing()
{
    // A page asked now would take the producer off the key it is looking up.
    if (!answer_ || failed_ || lookingUpKey_)
        return;
    // The range wanted is the window and one page beyond it, cut at the end of the answer.
    const std::uint64_t end = std::min(total_, top_ + static_cast<std::uint64_t>(visible_ + PageSize));
    std::uint64_t first = top_;
    // Only the first gap matters. Ranks after it may be made a second time, which does no harm, as
    // receive overwrites a row with the same set.
    while (first < end && rows_.count(first))
        ++first;
    if (first >= end)
        return;
    if (producing_ && asked_ && asked_->first <= first && asked_->second >= end)
        return; // the page under way covers it
    // At least a full page is asked, so that small scroll steps do not each cause a tiny request.
    // With 30 visible rows, a fresh answer asks for 0 to 129. Moving to 50 then wants ranks up to
    // 179, finds the gap at 130 and asks for 130 to 229.
    const std::uint64_t page = std::max<std::uint64_t>(end - first, PageSize);
    asked_ = { first, std::min(total_, first + page) };
    producing_ = true;
    ask({ ++generation_, asked_->first, asked_->second - asked_->first, std::nullopt });
}

void FoundSetModel::stopProducing()
{
    worker_->cancel();
    // With the new number receiveRank ignores a rank still in the queue, while receive goes on
    // storing rows of older pages.
    ++generation_;
    producing_ = false;
    lookingUpKey_ = false;
    asked_.reset();
}

void FoundSetModel::findKey(std::int64_t key)
{
    if (!answer_ || failed_)
        return;
    // The lookup takes the worker over from any page under way. The page's record is cleared, or
    // requestMissing would later take that page as still coming and not ask for it.
    producing_ = false;
    asked_.reset();
    lookingUpKey_ = true;
    ask({ ++generation_, 0, 0, key });
}

void FoundSetModel::receive(
    std::uint64_t generation, std::uint64_t first, std::vector<Row> rows, bool last, bool ended)
{
    // The same bounds as in dropFarRows: rows that arrive after the window has moved far away are
    // not stored.
    const std::uint64_t low = top_ > KeptAround ? top_ - KeptAround : 0;
    const std::uint64_t high = top_ + static_cast<std::uint64_t>(visible_) + KeptAround;
    const std::uint64_t count = rows.size();
    for (std::uint64_t i = 0; i < count; ++i)
        if (first + i >= low && first + i <= high)
            rows_.insert_or_assign(first + i, std::move(rows[i]));
    // Rows are stored whatever request they came from, but only the last batch of the newest
    // request may end it. An older one must not clear the flags of its successor.
    if (generation == generation_ && last) {
        producing_ = false;
        if (ended && asked_ && first + count < asked_->second) {
            // The listing ended before the count said: a stopped result. Show what there is.
            const int oldCount = rowCount();
            // For example, with 400 to 499 asked and the listing ending after 20 sets from 400,
            // the total becomes 420, and top_ is pulled back if it now lies too far down.
            total_ = first + count;
            top_ = std::min(top_, RankScroll(total_, visible_).lastTop());
            shownChanged(oldCount);
        }
        asked_.reset();
    }
    const int shown = rowCount();
    // Tests whether two half-open ranges overlap. Ranks 90 to 99 do not touch a window starting at
    // 100, since 90 + 10 > 100 is false, and the view is not repainted for them.
    if (shown > 0 && first < top_ + static_cast<std::uint64_t>(shown) && first + count > top_)
        Q_EMIT dataChanged(index(0, 0), index(shown - 1, ColumnCount - 1));
    // A run that brought nothing without reaching the end failed; asking again would fail again.
    if (!producing_ && (count > 0 || ended))
        requestMissing();
    // Sent for every batch of the current answer, an empty one included, after the rows and the
    // total are up to date.
    Q_EMIT rowsProduced();
}

void FoundSetModel::receiveRank(std::uint64_t generation, std::uint64_t rank)
{
    if (generation != generation_)
        return;
    // Cleared before the signal: a slot that calls setTop would otherwise count as moving away
    // from the lookup, and its requestMissing would be held back. The call after the signal covers
    // the case where no slot moves the window.
    lookingUpKey_ = false;
    Q_EMIT rankFound(rank);
    requestMissing();
}

// The pointer leads into rows_ and holds until that row is dropped or made again, so it should not
// be kept across a scroll or a return to the event loop.
const finder::FoundSet* FoundSetModel::foundSetAt(std::uint64_t rank) const
{
    const auto found = rows_.find(rank);
    return found == rows_.end() ? nullptr : &found->second.set;
}

// An empty window counts as ready.
bool FoundSetModel::shownRowsReady() const
{
    for (int row = 0; row < rowCount(); ++row)
        if (!rows_.count(rankOf(row)))
            return false;
    return true;
}

int FoundSetModel::readyRows() const
{
    int ready = 0;
    for (int row = 0; row < rowCount(); ++row)
        ready += rows_.count(rankOf(row)) ? 1 : 0;
    return ready;
}

void FoundSetModel::setWaitingText(const QString& text)
{
    if (text == waiting_)
        return;
    waiting_ = text;
    // Only the defence column shows the waiting text, so the other columns need no repaint.
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, DefenceColumn), index(rowCount() - 1, DefenceColumn));
}

QStringList FoundSetModel::rowTexts(std::uint64_t rank) const
{
    const auto found = rows_.find(rank);
    return found == rows_.end() ? QStringList() : found->second.texts;
}

// Changes nothing but the text colour; the rows stay readable, and setResult or clear takes the
// mark off.
void FoundSetModel::setStale(bool stale)
{
    if (stale == stale_)
        return;
    stale_ = stale;
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
}

int FoundSetModel::rowCount(const QModelIndex& parent) const
{
    // The second test also guards the unsigned subtraction below. Near the end the window is
    // shorter than visible_: with a total of 1005 and a top of 990, 30 visible rows become 15. The
    // result always fits an int, as it is at most visible_.
    if (parent.isValid() || top_ >= total_)
        return 0;
    return static_cast<int>(std::min<std::uint64_t>(static_cast<std::uint64_t>(visible_), total_ - top_));
}

int FoundSetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant FoundSetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= ColumnCount)
        return {};
    const auto found = rows_.find(rankOf(index.row()));
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        // Looking at a row never asks for it; requests come from requestMissing alone, so painting
        // stays cheap.
        if (found == rows_.end())
            return column == DefenceColumn ? waiting_ : QString();
        return found->second.texts.at(column);
    case Qt::ToolTipRole:
        if (found == rows_.end())
            return {};
        if (column == FreeSlotsColumn)
            return found->second.freeSlotsDetail;
        return found->second.texts.at(column);
    case Qt::ForegroundRole:
        if (stale_)
            return QColor(Qt::gray);
        return {};
    case Qt::TextAlignmentRole: {
        const bool number = column == DefenceColumn || column == GroupSetsColumn
            || (column >= FirstResistanceColumn && column < SkillsColumn);
        return QVariant::fromValue((number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    default:
        return {};
    }
}

QVariant FoundSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    // Shows the rank counted from 1: with top_ at 100 the first row is headed 101.
    if (orientation == Qt::Vertical)
        return QString::number(top_ + static_cast<std::uint64_t>(section) + 1);
    if (section == DefenceColumn)
        return QStringLiteral("防御力");
    if (section >= FirstPieceColumn && section < FirstDecorationColumn)
        return QString::fromUtf8(PartNamesUtf8[static_cast<size_t>(section - FirstPieceColumn)]);
    // One column for each piece and a last one for the weapon, whose pool number equals PartCount
    // and so has no entry among the part names.
    if (section >= FirstDecorationColumn && section < FreeSlotsColumn) {
        const int pool = section - FirstDecorationColumn;
        const QString owner = pool < PartCount ? QString::fromUtf8(PartNamesUtf8[static_cast<size_t>(pool)])
                                               : QStringLiteral("武器");
        return owner + QStringLiteral("の装飾品");
    }
    if (section == FreeSlotsColumn)
        return QStringLiteral("空きスロット");
    if (section >= FirstResistanceColumn && section < SkillsColumn)
        return QString::fromUtf8(ResistanceNames[section - FirstResistanceColumn]);
    if (section == SkillsColumn)
        return QStringLiteral("発動スキル");
    if (section == ShortfallColumn)
        return QStringLiteral("不足");
    if (section == GroupSetsColumn)
        return QStringLiteral("件数");
    return {};
}

} // namespace varn::app

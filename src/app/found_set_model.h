#pragma once

// The sets a search found, as a table for a view that shows a window of them: rows top()..
// top()+rowCount()-1 of an answer that may hold more sets than an int counts. The view moves the
// window (setTop) and a scroll bar of its own maps onto the rank (window/result_ranks.h).
//
// Rows are produced and described on a worker of the model's own (window/latest_job.h, paged by
// window/ordered_answer.h), never on the GUI thread: a row not produced yet shows "…" until its page
// arrives. A newer request, a model reset or stopProducing() abandons the page under way between
// two sets; what it had produced stays valid, since a rank always holds the same set. Rank k is
// reached from counts per value of the order's key, without listing the sets before it.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <QAbstractTableModel>
#include <QStringList>

#include "finder/finder.h"
#include "finder/listing/groups.h"
#include "finder/listing/orders.h"
#include "window/latest_job.h"
#include "window/ordered_answer.h"

namespace varn::app {

class FoundSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        DefenceColumn = 0,
        FirstPieceColumn = 1, // head..legs
        FirstDecorationColumn = FirstPieceColumn + PartCount, // head..legs, then the weapon
        FreeSlotsColumn = FirstDecorationColumn + PartCount + 1,
        FirstResistanceColumn, // fire, water, thunder, dragon, ice
        SkillsColumn = FirstResistanceColumn + ResistanceCount,
        ShortfallColumn, // what each target lacks; empty unless the sets are the closest ones
        GroupSetsColumn, // how many sets a group stands for; empty unless the rows are groups
        ColumnCount
    };
    // Rows produced beyond the shown ones, so that paging on finds them ready.
    static constexpr int PageSize = 100;

    explicit FoundSetModel(QObject* parent = nullptr);
    ~FoundSetModel() override;

    // Shows the sets of `sets`, found on `catalogue` with `options`, from the first. With
    // `groups`, `sets` is its best sets, and each row shows its group: the number of sets and,
    // beside each piece's name, how many pieces can take the place (" ×3").
    void setResult(std::shared_ptr<const GameCatalogue> catalogue, const finder::SearchOptions& options,
        OrderedAnswer sets, std::shared_ptr<const finder::FoldedSets> groups = nullptr);
    // The groups on show, or nullptr when the rows are sets.
    const std::shared_ptr<const finder::FoldedSets>& groups() const { return groups_; }
    // The answer on show, in its order.
    const OrderedAnswer& ordered() const { return ordered_; }
    // The order by resistance on show, or nullptr for another order.
    const std::shared_ptr<const finder::ResistanceOrderedSets>& byResistance() const
    {
        return ordered_.byResistance();
    }
    // The answer on show, of which only the first sets were known, as a whole: the rows made stay,
    // since the same ranks hold the same sets.
    void growResult(const finder::SearchResult& whole);
    void clear();

    // The shown window: rows top()..top()+rowCount()-1 of total().
    std::uint64_t total() const { return total_; }
    std::uint64_t top() const { return top_; }
    void setTop(std::uint64_t top);
    void setVisibleRows(int rows);
    int visibleRows() const { return visible_; }
    std::uint64_t rankOf(int row) const { return top_ + static_cast<std::uint64_t>(row); }

    // The set at `rank`, or nullptr while it is not produced yet.
    const finder::FoundSet* foundSetAt(std::uint64_t rank) const;
    // Every shown row is produced.
    bool shownRowsReady() const;
    // Shown rows produced so far.
    int readyRows() const;
    // What a row not produced yet shows in its defence column: "…" at first, more when it is long
    // in coming.
    void setWaitingText(const QString& text);
    // Abandons the page under way; rows produced so far stay.
    void stopProducing();
    bool producing() const { return producing_; }
    // Finds the rank of the first set whose key is at most `key` (the value the order goes by:
    // defence, the resistance sum or the free slots), off the GUI thread; rankFound() tells it.
    void findKey(std::int64_t key);

    // Marks the rows as out of date: they show greyed until a new answer is set.
    void setStale(bool stale);
    bool stale() const { return stale_; }

    // The texts of a produced row, one per column (empty when not produced).
    QStringList rowTexts(std::uint64_t rank) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    const std::optional<finder::SearchOptions>& options() const { return options_; }

Q_SIGNALS:
    // Rows arrived (some may be off the window).
    void rowsProduced();
    // The first set at or below the asked key is at `rank` (total() when there is none).
    void rankFound(std::uint64_t rank);
    // Listing could not go on (memory ran out, say): the rows made so far stay, no more come.
    void listingFailed(const QString& why);

public:
    struct Row {
        finder::FoundSet set;
        QStringList texts; // one per column
        QString freeSlotsDetail;
    };

private:
    struct Answer;
    struct Request {
        std::uint64_t generation = 0;
        std::uint64_t first = 0;
        std::uint64_t count = 0;
        std::optional<std::int64_t> key; // asks for the rank of this key instead of rows
    };
    static std::shared_ptr<Answer> makeAnswer(std::shared_ptr<const GameCatalogue> catalogue,
        const finder::SearchOptions& options, OrderedAnswer sets,
        std::shared_ptr<const finder::FoldedSets> groups);
    void ask(Request request);
    void produce(Answer& answer, std::uint64_t serial, const Request& request, const std::atomic<bool>& stop);
    void forgetAnswer();
    void requestMissing();
    void receive(std::uint64_t generation, std::uint64_t first, std::vector<Row> rows, bool last, bool ended);
    void receiveRank(std::uint64_t generation, std::uint64_t rank);
    void dropFarRows();
    void shownChanged(int oldCount);

    std::shared_ptr<const GameCatalogue> catalogue_;
    std::optional<finder::SearchOptions> options_;
    std::shared_ptr<const finder::FoldedSets> groups_;
    OrderedAnswer ordered_;
    std::uint64_t total_ = 0;
    std::uint64_t top_ = 0;
    int visible_ = 30;
    std::map<std::uint64_t, Row> rows_;
    bool stale_ = false;
    QString waiting_ = QStringLiteral("…");

    std::unique_ptr<LatestJobWorker> worker_;
    std::shared_ptr<Answer> answer_; // of the rows on show; its pages are made on the worker
    std::uint64_t answerSerial_ = 0; // pages of an answer no longer on show are dropped
    bool failed_ = false; // a page of the answer could not be made; no more are asked
    std::uint64_t generation_ = 0; // of the newest request; older pages are dropped
    bool lookingUpKey_ = false; // pages wait until the rank of an asked key is in
    std::optional<std::pair<std::uint64_t, std::uint64_t>> asked_; // ranks first..end under way
    bool producing_ = false;
};

// Decoration names in little room: repeated names once with a count ("怪力珠×2 腕力珠"); "－" for
// none. Names are code page 932; the text is for Qt.
QString compactDecorationNames(const std::vector<std::string>& names);

// Free slots per piece and the weapon, then the sum: "頭1 胴0 腕2 腰0 脚0 武器1 (計4)".
QString freeSlotsText(const std::array<int, PartCount + 1>& freeSlots);

} // namespace varn::app

#pragma once

// The sets a search found, as a table for a view. Rows come from the result's stream in the
// finder's order, a page at a time as the view scrolls (canFetchMore/fetchMore), so an answer of
// millions of sets costs only what has been looked at. Each row is described once, when fetched,
// by the normal evaluation of the set (finder::SetDescriber).

#include <memory>
#include <optional>
#include <vector>

#include <QAbstractTableModel>
#include <QStringList>

#include "finder/finder.h"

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
        ColumnCount
    };
    static constexpr int PageSize = 100;

    explicit FoundSetModel(QObject* parent = nullptr);
    ~FoundSetModel() override;

    // Shows the sets of `result`, found on `catalogue` with `options`; the first page at once.
    void setResult(std::shared_ptr<const GameCatalogue> catalogue, const finder::SearchOptions& options,
        const finder::SearchResult& result);
    void clear();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // The set shown in `row`, which must be a fetched row.
    const finder::FoundSet& foundSet(int row) const { return rows_.at(static_cast<size_t>(row)).set; }
    const std::optional<finder::SearchOptions>& options() const { return options_; }

private:
    struct Row {
        finder::FoundSet set;
        QStringList texts; // one per column
        QString freeSlotsDetail;
    };
    Row describe(finder::FoundSet set);

    std::shared_ptr<const GameCatalogue> catalogue_;
    std::optional<finder::SearchOptions> options_;
    std::unique_ptr<finder::SetDescriber> describer_;
    std::optional<finder::SearchResult::Stream> stream_;
    std::uint64_t total_ = 0;
    std::vector<Row> rows_;
};

// Decoration names in little room: repeated names once with a count ("怪力珠×2 腕力珠"); "－" for
// none. Names are code page 932; the text is for Qt.
QString compactDecorationNames(const std::vector<std::string>& names);

} // namespace varn::app

#include "app/found_set_model.h"

#include <algorithm>

#include "app/qt_text.h"

namespace varn::app {
namespace {

const char* const ResistanceNames[ResistanceCount] = { "火", "水", "雷", "龍", "氷" };

} // namespace

QString compactDecorationNames(const std::vector<std::string>& names)
{
    if (names.empty())
        return QStringLiteral("－");
    // Names in order of their first appearance, each with its count.
    std::vector<std::pair<std::string, int>> counted;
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

FoundSetModel::FoundSetModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

FoundSetModel::~FoundSetModel() = default;

void FoundSetModel::setResult(std::shared_ptr<const GameCatalogue> catalogue,
    const finder::SearchOptions& options, const finder::SearchResult& result)
{
    beginResetModel();
    rows_.clear();
    // The describer reads the catalogue: it goes before the catalogue it points into.
    describer_.reset();
    catalogue_ = std::move(catalogue);
    options_ = options;
    describer_ = std::make_unique<finder::SetDescriber>(*catalogue_, options);
    stream_.emplace(result.stream());
    total_ = result.count();
    endResetModel();
    if (canFetchMore({}))
        fetchMore({});
}

void FoundSetModel::clear()
{
    beginResetModel();
    rows_.clear();
    stream_.reset();
    describer_.reset();
    options_.reset();
    catalogue_.reset();
    total_ = 0;
    endResetModel();
}

int FoundSetModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int FoundSetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant FoundSetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= ColumnCount)
        return {};
    const Row& row = rows_[static_cast<size_t>(index.row())];
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return row.texts.at(column);
    case Qt::ToolTipRole:
        if (column == FreeSlotsColumn)
            return row.freeSlotsDetail;
        return row.texts.at(column);
    case Qt::TextAlignmentRole: {
        const bool number = column == DefenceColumn || column == FreeSlotsColumn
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
    if (orientation == Qt::Vertical)
        return section + 1;
    if (section == DefenceColumn)
        return QStringLiteral("防御力");
    if (section >= FirstPieceColumn && section < FirstDecorationColumn)
        return QString::fromUtf8(PartNamesUtf8[static_cast<size_t>(section - FirstPieceColumn)]);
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
    return {};
}

bool FoundSetModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && stream_ && rows_.size() < total_;
}

void FoundSetModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    std::vector<Row> page;
    finder::FoundSet set;
    while (page.size() < static_cast<size_t>(PageSize) && rows_.size() + page.size() < total_
        && stream_->next(set))
        page.push_back(describe(std::move(set)));
    if (page.empty()) {
        total_ = rows_.size(); // the stream ended early (a stopped search): nothing more to fetch
        return;
    }
    const int first = rowCount();
    beginInsertRows({}, first, first + static_cast<int>(page.size()) - 1);
    std::move(page.begin(), page.end(), std::back_inserter(rows_));
    endInsertRows();
}

FoundSetModel::Row FoundSetModel::describe(finder::FoundSet set)
{
    const finder::SetDescription description = describer_->describe(set);
    Row row;
    row.texts.reserve(ColumnCount);
    const QString defence = QString::number(set.defence);
    const int bonus = description.defence - static_cast<int>(set.defence);
    row.texts << (bonus == 0 ? defence
                             : defence + QStringLiteral(" (%1%2)").arg(bonus > 0 ? "+" : "").arg(bonus));
    for (const std::string& name : description.pieceNames)
        row.texts << (name.empty() ? QStringLiteral("なし") : fromCp932(name));
    for (const std::vector<std::string>& names : description.decorationNames)
        row.texts << compactDecorationNames(names);
    int free = 0;
    QStringList detail;
    for (size_t pool = 0; pool <= PartCount; ++pool) {
        free += description.freeSlots[pool];
        const QString owner
            = pool < PartCount ? QString::fromUtf8(PartNamesUtf8[pool]) : QStringLiteral("武器");
        detail << owner + QLatin1Char(' ') + QString::number(description.freeSlots[pool]);
    }
    row.texts << QString::number(free);
    row.freeSlotsDetail = detail.join(QStringLiteral(" / "));
    for (int value : description.resistance)
        row.texts << QString::number(value);
    QStringList skills;
    for (const std::string& skill : description.activatedSkills)
        skills << fromCp932(skill);
    row.texts << skills.join(QStringLiteral("、"));
    row.set = std::move(set);
    return row;
}

} // namespace varn::app

#include "finder/listing/orders.h"

#include <algorithm>
#include <climits>
#include <stdexcept>
#include <string>

#include "catalogue/filters.h"
#include "finder/space/search_space.h"

namespace varn::finder::VARN_FINDER_BUILD {

// Per part and working row, the piece's real defence at the level and its resistance, and how the
// key packs them: key = (resistance - leastResistance) * Scale + (defence - leastDefence), summed.
struct OrderKeys {
    std::array<std::vector<std::int64_t>, PartCount> defence;
    std::array<std::vector<std::int64_t>, PartCount> resistance;
    std::array<std::int64_t, PartCount> leastDefence {};
    std::array<std::int64_t, PartCount> leastResistance {};
    std::int64_t scale = 1; // more than any set's defences can add up to above their least

    std::int64_t realDefence(const FoundSet& set) const
    {
        std::int64_t total = 0;
        for (size_t p = 0; p < PartCount; ++p)
            total += defence[p][static_cast<size_t>(set.rows[p])];
        return total;
    }
    std::int64_t resistanceOf(const FoundSet& set) const
    {
        std::int64_t total = 0;
        for (size_t p = 0; p < PartCount; ++p)
            total += resistance[p][static_cast<size_t>(set.rows[p])];
        return total;
    }
    // The highest key a set of this resistance sum can have: its defences all at their highest.
    std::int64_t highestKeyOf(std::int64_t resistanceSum) const
    {
        std::int64_t least = 0;
        for (std::int64_t r : leastResistance)
            least += r;
        return (resistanceSum - least) * scale + (scale - 1);
    }
};

namespace {

// A piece's key at most this, so that five of them and every sum the search takes stay far inside
// the finder's 64-bit defences and the catalogue's int.
constexpr std::int64_t MostPieceKey = INT_MAX / 8;

} // namespace

ResistanceOrderedSets::Stream::Stream(SearchResult::Stream keyed, std::shared_ptr<const OrderKeys> keys)
    : keyed_(std::move(keyed))
    , keys_(std::move(keys))
{
}

bool ResistanceOrderedSets::Stream::next(FoundSet& set)
{
    if (!keyed_.next(set))
        return false;
    set.defence = keys_->realDefence(set);
    return true;
}

ResistanceOrderedSets::Stream ResistanceOrderedSets::stream() const
{
    return Stream(keyed_.stream(), keys_);
}

ResistanceOrderedSets::Stream ResistanceOrderedSets::streamFrom(std::int64_t resistance) const
{
    return Stream(keyed_.streamFrom(keys_->highestKeyOf(resistance)), keys_);
}

std::uint64_t ResistanceOrderedSets::countAtLeast(std::int64_t resistance, SearchControl control) const
{
    return keyed_.countAtLeast(keys_->highestKeyOf(resistance - 1) + 1, std::move(control));
}

std::int64_t ResistanceOrderedSets::resistanceOf(const FoundSet& set) const
{
    return keys_->resistanceOf(set);
}

std::int64_t ResistanceOrderedSets::keyFor(std::int64_t resistance) const
{
    return keys_->highestKeyOf(resistance);
}

std::int64_t ResistanceOrderedSets::realDefence(const FoundSet& set) const
{
    return keys_->realDefence(set);
}

ResistanceOrderedSets findSetsByResistance(
    const GameCatalogue& catalogue, const SearchOptions& options, int element, SearchControl control)
{
    if (const std::string reason = checkOptions(options); !reason.empty())
        throw std::invalid_argument(reason);
    if (element < 0 || element >= ResistanceCount)
        throw std::invalid_argument("no element " + std::to_string(element));
    if (options.minDefence > 0)
        throw std::invalid_argument("a least defence cannot be asked with the sets ordered by resistance");
    auto keys = std::make_shared<OrderKeys>();
    const size_t level = static_cast<size_t>(options.level - 1);
    std::int64_t defenceSpread = 0;
    for (BodyPart part : AllParts) {
        const size_t p = static_cast<size_t>(partSlot(part));
        const PartCatalogue& master = catalogue.master[p];
        const size_t rows = static_cast<size_t>(filteredCount(master, options.gender, options.fightingClass));
        keys->defence[p].assign(rows, 0);
        keys->resistance[p].assign(rows, 0);
        // Every working row, allowed or not: the finder hands out only allowed ones.
        SearchOptions everyRow = options;
        everyRow.allowedRows[p].clear();
        std::int64_t least = INT64_MAX, most = INT64_MIN, leastResistance = INT64_MAX;
        detail::forEachAllowedRow(master, part, everyRow, [&](int row, const ArmorPiece& piece) {
            keys->defence[p][static_cast<size_t>(row)] = piece.defence[level];
            keys->resistance[p][static_cast<size_t>(row)] = piece.resistance[static_cast<size_t>(element)];
            least = std::min<std::int64_t>(least, piece.defence[level]);
            most = std::max<std::int64_t>(most, piece.defence[level]);
            leastResistance
                = std::min<std::int64_t>(leastResistance, piece.resistance[static_cast<size_t>(element)]);
        });
        keys->leastDefence[p] = rows == 0 ? 0 : least;
        keys->leastResistance[p] = rows == 0 ? 0 : leastResistance;
        defenceSpread += rows == 0 ? 0 : most - least;
    }
    keys->scale = defenceSpread + 1;

    // The catalogue the search runs on: each piece's defence at the level is its key.
    auto keyed = std::make_unique<GameCatalogue>(catalogue);
    for (BodyPart part : AllParts) {
        const size_t p = static_cast<size_t>(partSlot(part));
        PartCatalogue& master = keyed->master[p];
        int row = 0;
        for (int m = 0; m < master.count; ++m) {
            ArmorPiece& piece = master.records[static_cast<size_t>(m)];
            if (!keptByFilters(piece, options.gender, options.fightingClass))
                continue;
            const size_t r = static_cast<size_t>(row++);
            const std::int64_t key = (keys->resistance[p][r] - keys->leastResistance[p]) * keys->scale
                + (keys->defence[p][r] - keys->leastDefence[p]);
            if (key > MostPieceKey)
                throw std::invalid_argument("the pieces' defences and resistances are spread too far to "
                                            "order the sets by resistance");
            piece.defence[level] = static_cast<int>(key);
        }
    }
    ResistanceOrderedSets ordered;
    ordered.keyed_ = findSets(*keyed, options, std::move(control));
    ordered.keys_ = std::move(keys);
    return ordered;
}

} // namespace varn::finder::VARN_FINDER_BUILD

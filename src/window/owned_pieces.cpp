/*
 * Matches the stored list of owned pieces to the rows of one catalogue, and derives from the match
 * the levels made, the rows a search may use and the lines of a window. OwnedPieces::placed does
 * the matching; mark, unmark and ownedWindowRows run it afresh, while madeLevelsOf and
 * ownedWorkingRows take its result. Two row numberings meet here: master rows count every piece of
 * a part, working rows only row 0 and the pieces the filters keep. An OwnedLevels describes the
 * list as it stood, so a change to the entries outdates its rowOf.
 */
#include "window/owned_pieces.h"

#include <algorithm>

#include "text/cp932.h"
#include "window/set_finder_choices.h"

namespace varn {
namespace {

std::string trimmedName(const ArmorPiece& piece)
{
    return trimmedPieceName(text::toUtf8(piece.name));
}

} // namespace

// Row 0, a negative row and a row past the end all count as not owned, so callers need no range
// check.
int OwnedLevels::at(BodyPart part, int masterRow) const
{
    const std::vector<int>& rows = level[static_cast<size_t>(partSlot(part))];
    return masterRow > 0 && static_cast<size_t>(masterRow) < rows.size()
        ? rows[static_cast<size_t>(masterRow)]
        : 0;
}

OwnedLevels OwnedPieces::placed(const GameCatalogue& catalogue) const
{
    OwnedLevels placed;
    std::array<std::vector<std::string>, PartCount> names;
    for (size_t p = 0; p < PartCount; ++p) {
        const PartCatalogue& master = catalogue.master[p];
        placed.level[p].assign(static_cast<size_t>(master.count), 0);
        for (int row = 0; row < master.count; ++row)
            names[p].push_back(
                row == 0 ? std::string() : trimmedName(master.records[static_cast<size_t>(row)]));
    }
    // Entries still at their row first, so that one found by name elsewhere never takes a row
    // from an entry that names it exactly.
    placed.rowOf.assign(entries_.size(), std::nullopt);
    for (size_t i = 0; i < entries_.size(); ++i) {
        const OwnedPiece& entry = entries_[i];
        const size_t p = static_cast<size_t>(partSlot(entry.part));
        const std::vector<std::string>& here = names[p];
        const size_t row = static_cast<size_t>(entry.row);
        // A level of 0 marks a row still free. A second entry for a row already taken fails here,
        // fails again in the pass by name, and so ends as missing.
        if (entry.row > 0 && row < here.size() && here[row] == entry.name && placed.level[p][row] == 0) {
            placed.level[p][row] = entry.level;
            placed.rowOf[i] = entry.row;
        }
    }
    for (size_t i = 0; i < entries_.size(); ++i) {
        const OwnedPiece& entry = entries_[i];
        const size_t p = static_cast<size_t>(partSlot(entry.part));
        const std::vector<std::string>& here = names[p];
        // A name found on two rows of the part, say 4 and 9, cannot tell which piece was meant, so
        // the entry stays missing rather than being guessed.
        if (placed.rowOf[i] || std::count(here.begin(), here.end(), entry.name) != 1)
            continue;
        const size_t row
            = static_cast<size_t>(std::find(here.begin(), here.end(), entry.name) - here.begin());
        // Two entries for one piece: the first holds it, the other is as good as missing.
        if (placed.level[p][row] != 0)
            continue;
        placed.level[p][row] = entry.level;
        // An entry written at row 12 whose piece now stands at row 14 gets 14 here; the entry
        // itself keeps 12 until mark rewrites it.
        placed.rowOf[i] = static_cast<int>(row);
    }
    return placed;
}

bool OwnedPieces::mark(BodyPart part, int masterRow, int level, const GameCatalogue& catalogue)
{
    const PartCatalogue& master = catalogue.master[static_cast<size_t>(partSlot(part))];
    if (masterRow <= 0 || masterRow >= master.count || level < 1 || level > LevelCount)
        return false;
    const OwnedPiece piece { part, masterRow, level,
        trimmedName(master.records[static_cast<size_t>(masterRow)]) };
    // The file names a piece by its name as well; a piece without one could not be found again.
    if (piece.name.empty())
        return false;
    // Entries are compared by the row they are found at, not the row they were written with, so a
    // piece that has moved is updated instead of being listed twice.
    const OwnedLevels now = placed(catalogue);
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].part == part && now.rowOf[i] == masterRow) {
            // Replaced in place: the entry keeps its index, and its row and name become those of
            // this catalogue.
            entries_[i] = piece;
            return true;
        }
    // An entry missing from the catalogue that names this row makes way: the row is this piece now.
    std::erase_if(
        entries_, [&](const OwnedPiece& entry) { return entry.part == part && entry.row == masterRow; });
    entries_.push_back(piece);
    return true;
}

bool OwnedPieces::unmark(BodyPart part, int masterRow, const GameCatalogue& catalogue)
{
    const OwnedLevels now = placed(catalogue);
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].part == part && now.rowOf[i] == masterRow) {
            // Erasing shifts the later entries against now.rowOf, so the loop must end here. One
            // erase is enough, as placed gives a row to one entry at most.
            entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
            return true;
        }
    return false;
}

// An index past the end is ignored. Later entries move down by one, so indexes taken before the
// call no longer fit them.
void OwnedPieces::remove(size_t index)
{
    if (index < entries_.size())
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
}

MadeLevels madeLevelsOf(const std::array<PartSelection, PartCount>& parts, GenderFilter gender,
    ClassFilter fightingClass, const GameCatalogue& catalogue, const OwnedLevels& owned)
{
    MadeLevels made {};
    for (BodyPart part : AllParts) {
        const size_t p = static_cast<size_t>(partSlot(part));
        const std::optional<int> masterRow
            = masterRowOf(catalogue.master[p], gender, fightingClass, parts[p].pieceIndex);
        // A selection without a master row keeps the 0 that made starts with, the same as a piece
        // not owned.
        if (masterRow)
            made[p] = owned.at(part, *masterRow);
    }
    return made;
}

std::array<std::vector<bool>, PartCount> ownedWorkingRows(
    const GameCatalogue& catalogue, GenderFilter gender, ClassFilter fightingClass, const OwnedLevels& owned)
{
    std::array<std::vector<bool>, PartCount> rows;
    // Only pieces the filters keep add an element, which makes the index a working row. If master
    // row 2 of rows 1 to 3 is filtered out, the result holds row 0, row 1 and row 3, and index 2
    // stands for master row 3.
    for (BodyPart part : AllParts) {
        const size_t p = static_cast<size_t>(partSlot(part));
        const PartCatalogue& master = catalogue.master[p];
        rows[p].push_back(true); // a part may stay empty
        for (int row = 1; row < master.count; ++row)
            if (keptByFilters(master.records[static_cast<size_t>(row)], gender, fightingClass))
                rows[p].push_back(owned.at(part, row) > 0);
    }
    return rows;
}

std::array<std::vector<bool>, PartCount> bothAllowed(
    const std::array<std::vector<bool>, PartCount>& a, const std::array<std::vector<bool>, PartCount>& b)
{
    std::array<std::vector<bool>, PartCount> both;
    for (size_t p = 0; p < PartCount; ++p) {
        // Empty means no limit, so the other side is taken whole; if both are empty the result is
        // empty too and still allows every row.
        if (a[p].empty() || b[p].empty()) {
            both[p] = a[p].empty() ? b[p] : a[p];
            continue;
        }
        // Rows past the end of either are refused by it.
        both[p].resize(std::min(a[p].size(), b[p].size()));
        for (size_t row = 0; row < both[p].size(); ++row)
            both[p][row] = a[p][row] && b[p][row];
    }
    return both;
}

std::vector<OwnedWindowRow> ownedWindowRows(const GameCatalogue& catalogue, const OwnedPieces& owned)
{
    const OwnedLevels placed = owned.placed(catalogue);
    // The inverse of rowOf: for each master row, the index of the entry placed there, or nothing
    // when the piece is not owned.
    std::array<std::vector<std::optional<size_t>>, PartCount> entryAt;
    for (size_t p = 0; p < PartCount; ++p)
        entryAt[p].resize(static_cast<size_t>(catalogue.master[p].count));
    for (size_t i = 0; i < placed.rowOf.size(); ++i)
        if (placed.rowOf[i])
            entryAt[static_cast<size_t>(partSlot(owned.entries()[i].part))]
                   [static_cast<size_t>(*placed.rowOf[i])]
                = i;
    std::vector<OwnedWindowRow> rows;
    for (BodyPart part : AllParts) {
        const size_t p = static_cast<size_t>(partSlot(part));
        const PartCatalogue& master = catalogue.master[p];
        for (int row = 1; row < master.count; ++row)
            rows.push_back({ part, row, entryAt[p][static_cast<size_t>(row)],
                text::toUtf8(master.records[static_cast<size_t>(row)].name), placed.at(part, row) });
    }
    // Missing entries follow in list order with the name and level they were written with, and
    // without a master row, which is how withRowOwned tells them apart.
    for (size_t i = 0; i < placed.rowOf.size(); ++i)
        if (!placed.rowOf[i]) {
            const OwnedPiece& entry = owned.entries()[i];
            rows.push_back({ entry.part, std::nullopt, i, entry.name, entry.level });
        }
    return rows;
}

OwnedPieces withRowOwned(const OwnedPieces& owned, const OwnedWindowRow& row, bool isOwned, int level,
    const GameCatalogue& catalogue)
{
    // The change is made to a copy. row.entry is an index into the list the row was built from, so
    // `owned` must still be that list.
    OwnedPieces changed = owned;
    if (!row.masterRow) {
        if (!isOwned && row.entry)
            changed.remove(*row.entry);
    } else if (isOwned) {
        // When mark refuses, as for a piece without a name, the list comes back unchanged.
        changed.mark(row.part, *row.masterRow, level, catalogue);
    } else {
        changed.unmark(row.part, *row.masterRow, catalogue);
    }
    return changed;
}

} // namespace varn

#pragma once

// The pieces the player owns, found in the catalogue: which rows each part owns and at what level,
// what that leaves of a set to make, and the rows a search limited to owned pieces may use.
// Toolkit-free; the list is kept in the owned-pieces file (storage/owned_file.h).
//
// An entry is found at its row when the catalogue's piece there still has its name, else at the
// one row of its part that has the name (the catalogue gained or lost lines above it); otherwise
// the catalogue no longer has it and it stays in the list, shown as missing, until removed.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/armor_piece.h"
#include "catalogue/filters.h"
#include "evaluation/build_state.h"
#include "evaluation/material_list.h"
#include "storage/owned_file.h"

namespace varn {

// The list's entries placed in one catalogue.
struct OwnedLevels {
    // Per part, by master row: the level made (1..7), 0 when not owned.
    std::array<std::vector<int>, PartCount> level;
    // Per entry of the list, the master row it was found at, or nothing when it is missing.
    std::vector<std::optional<int>> rowOf;

    int at(BodyPart part, int masterRow) const;
};

class OwnedPieces {
public:
    OwnedPieces() = default;
    explicit OwnedPieces(std::vector<OwnedPiece> entries)
        : entries_(std::move(entries))
    {
    }

    const std::vector<OwnedPiece>& entries() const { return entries_; }
    OwnedLevels placed(const GameCatalogue& catalogue) const;

    // Marks the piece at master row `masterRow` as owned, made to `level` (1..7), or changes the
    // level it is made to; its entry takes the row and name the catalogue has now. False when the
    // row holds no piece, a piece without a name, or the level is out of range.
    bool mark(BodyPart part, int masterRow, int level, const GameCatalogue& catalogue);
    // No longer owned; false when it was not.
    bool unmark(BodyPart part, int masterRow, const GameCatalogue& catalogue);
    // Drops entry `index` of entries() (a missing one, say).
    void remove(size_t index);

    bool operator==(const OwnedPieces&) const = default;

private:
    std::vector<OwnedPiece> entries_;
};

// The levels made of the set's pieces: its rows are working rows under the filters given.
MadeLevels madeLevelsOf(const std::array<PartSelection, PartCount>& parts, GenderFilter gender,
    ClassFilter fightingClass, const GameCatalogue& catalogue, const OwnedLevels& owned);

// The working rows under the filters that a search of owned pieces only may use, as
// finder::SearchOptions::allowedRows takes them: row 0 (no piece) and every owned row.
std::array<std::vector<bool>, PartCount> ownedWorkingRows(
    const GameCatalogue& catalogue, GenderFilter gender, ClassFilter fightingClass, const OwnedLevels& owned);

// Rows allowed by both (an empty vector allows every row, as allowedRows does).
std::array<std::vector<bool>, PartCount> bothAllowed(
    const std::array<std::vector<bool>, PartCount>& a, const std::array<std::vector<bool>, PartCount>& b);

// What the 所持防具 window lists: every piece of the catalogue by part (master rows in order), then
// the entries the catalogue no longer has.
struct OwnedWindowRow {
    BodyPart part = BodyPart::Head;
    std::optional<int> masterRow; // nothing for a missing entry
    std::optional<size_t> entry; // the list's entry, when owned
    std::string name; // UTF-8
    int level = 0; // made to, 1..7; 0 when not owned
};
std::vector<OwnedWindowRow> ownedWindowRows(const GameCatalogue& catalogue, const OwnedPieces& owned);

// The list after the player ticks (or unticks) a row of the window, or sets its level (1..7): a
// piece of the catalogue is marked at that level or let go; a missing entry can only be let go,
// and its level stays as written.
OwnedPieces withRowOwned(const OwnedPieces& owned, const OwnedWindowRow& row, bool isOwned, int level,
    const GameCatalogue& catalogue);

} // namespace varn

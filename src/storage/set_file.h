#pragma once

// Set files: sixty bytes, thirty little-endian 16-bit values, no header. In order: gender and
// class filter; head..legs piece index; head..legs level; the three slot rows of head..legs; the
// three weapon slot rows. A piece index is a row of the working catalogue under the stored filters.
//
// A file holds whatever numbers someone put there: a StoredSet carries them as they are, and
// checkStoredSet turns them into a CheckedSet only when every one names something that exists.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "catalogue/filters.h"
#include "evaluation/build_state.h"

namespace varn {

inline constexpr int SetFileValueCount = 30;
inline constexpr int SetFileSize = 2 * SetFileValueCount;

// The user's choices a set file stores, as numbers not yet checked.
struct StoredSet {
    int gender = 0;
    int fightingClass = 0;
    std::array<PartSelection, PartCount> parts;
    std::array<int, SlotsPerPiece> weaponSlotChoice {};
};

// A stored set whose every value is in range for the catalogue it was checked against: the
// filters are filters, each piece is a row of its working catalogue under them, each level is
// 0..6 and each slot a row of the decoration table.
struct CheckedSet {
    GenderFilter gender = AnyGender;
    ClassFilter fightingClass = AnyClass;
    std::array<PartSelection, PartCount> parts;
    std::array<int, SlotsPerPiece> weaponSlotChoice {};
};

// The sixty bytes for a set; each value keeps the low 16 bits of its field.
std::string encodeSetFile(const StoredSet& set);

// Reads the values the bytes hold into `set`, in file order. A value missing at the end of a short
// file leaves that field as it was; an odd last byte and bytes after the sixtieth are ignored.
// Returns how many values were read.
int decodeSetFile(std::string_view bytes, StoredSet& set);

// The set, when every value is in range for `catalogue`; otherwise why not, in UTF-8, naming the
// first value out of range as the window shows it (levels 1..7).
std::variant<CheckedSet, std::string> checkStoredSet(const StoredSet& set, const GameCatalogue& catalogue);

} // namespace varn

#pragma once

// The built-in decoration table. The row index is a decoration's identity: slot combos list the
// rows in order and set files store the row, so the order must never change.

#include <array>
#include <string>

#include "catalogue/armor_piece.h"

namespace varn {

inline constexpr int DecorationCount = 123; // the blank row 0 included
inline constexpr int NoSystem = -1;

struct Decoration {
    std::string name;
    int system1 = NoSystem;
    int system2 = NoSystem;
    int points1 = 0;
    int points2 = 0;
    std::array<std::string, MaterialsPerLevel> materialName;
    std::array<int, MaterialsPerLevel> materialCount {};
    int price = 0;
    int slotSize = 0;
};

using DecorationTable = std::array<Decoration, DecorationCount>;

// The table, converted to code page 932 on first use and unchanged afterwards.
const DecorationTable& decorationTable();

} // namespace varn

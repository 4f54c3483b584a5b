#pragma once

// The set being planned: the user's choices and every value derived from them.

#include <array>
#include <string>
#include <vector>

#include "catalogue/armor_piece.h"

namespace varn {

struct PartSelection {
    int pieceIndex = 0; // row of the part's working catalogue; 0 is no piece
    int level = 0; // 0..6, shown as "1".."7"
    std::array<int, SlotsPerPiece> slotChoice {}; // decoration table rows; 0 is an empty slot
};

// Rows of skill points: the set's total, one per contributor.
enum class PointRow { Total = 0, Head = 1, Body = 2, Arms = 3, Waist = 4, Legs = 5, Weapon = 6 };
inline constexpr int PointRowCount = 7;

constexpr PointRow pointRowOf(BodyPart part)
{
    return static_cast<PointRow>(static_cast<int>(part));
}

// Rows of the defence and resistance grid, in display order.
enum StatRow : int { DefenceRow = 0, FireRow, WaterRow, ThunderRow, DragonRow, IceRow };
inline constexpr int StatRowCount = 6;
inline constexpr int StatColumnCount = 6; // head..legs, then the total
inline constexpr int TotalColumn = 5;

using SkillPoints = std::array<int, SkillSystemCount>;
using StatGrid = std::array<int, StatRowCount * StatColumnCount>; // row-major

constexpr int statCell(int row, int column)
{
    return row * StatColumnCount + column;
}

struct BuildState {
    std::array<PartSelection, PartCount> parts;
    std::array<int, SlotsPerPiece> weaponSlotChoice {};

    std::array<SkillPoints, PointRowCount> pointRows {};
    bool waistRepeats = false;
    bool legsRepeats = false;
    StatGrid statGrid {};
    std::vector<std::string> skillDetailLines; // what list 1050 shows
    std::vector<std::string> activatedSkills; // what list 1051 shows, and the report prints

    PartSelection& part(BodyPart p) { return parts[static_cast<size_t>(partSlot(p))]; }
    const PartSelection& part(BodyPart p) const { return parts[static_cast<size_t>(partSlot(p))]; }
    SkillPoints& points(PointRow row) { return pointRows[static_cast<size_t>(row)]; }
    const SkillPoints& points(PointRow row) const { return pointRows[static_cast<size_t>(row)]; }
    int bodyMultiplier() const { return 1 + (waistRepeats ? 1 : 0) + (legsRepeats ? 1 : 0); }
};

// Every selection to 0 and every derived value to blank; recomputes nothing, touches no control.
void resetBuild(BuildState& build);

// The piece chosen for a part: row pieceIndex of the part's working catalogue.
const ArmorPiece& selectedPiece(const BuildState& build, const GameCatalogue& catalogue, BodyPart part);

} // namespace varn

#pragma once

// Identifiers of the main window's controls. Handlers, the data exchange and the routing table are
// all keyed by these numbers, and the Qt layer builds its widgets under the same ids.

#include <array>

#include "catalogue/armor_piece.h"

namespace varn::ids {

inline constexpr int CloseButton = 1; // 終了, the default button

// Gender radios, then class radios.
inline constexpr int MaleRadio = 1096;
inline constexpr int FemaleRadio = 1095;
inline constexpr int AnyGenderRadio = 1101;
inline constexpr int BlademasterRadio = 1093;
inline constexpr int GunnerRadio = 1094;
inline constexpr int AnyClassRadio = 1100;

inline constexpr int SaveButton = 1097;
inline constexpr int LoadButton = 1098;
inline constexpr int ReportButton = 1102;
inline constexpr int MaterialListButton = 1107; // 素材リスト: what the whole set takes to make

// Head to legs.
inline constexpr std::array<int, PartCount> PieceCombo = { 1001, 1002, 1003, 1004, 1005 };
inline constexpr std::array<int, PartCount> LevelCombo = { 1049, 1055, 1060, 1061, 1062 };
inline constexpr std::array<std::array<int, SlotsPerPiece>, PartCount> SlotCombo = { {
    { 1052, 1053, 1054 },
    { 1056, 1063, 1067 },
    { 1057, 1064, 1068 },
    { 1058, 1065, 1069 },
    { 1059, 1066, 1070 },
} };
inline constexpr std::array<int, SlotsPerPiece> WeaponSlotCombo = { 1103, 1104, 1105 };

inline constexpr std::array<int, PartCount> SearchResultList = { 1006, 1007, 1008, 1009, 1010 };
inline constexpr int SkillSearchCombo = 1011;
inline constexpr int SecondSkillCombo = 1012; // filled like the search combo, never shown
inline constexpr int DecorationList = 1092;

inline constexpr int SkillDetailList = 1050;
inline constexpr int ActiveSkillList = 1051;

// Stat grid: row r (defence, fire, water, thunder, dragon, ice), column c (head..legs, total).
inline constexpr int GridFirst = 1013;
inline constexpr int GridColumns = 6;
constexpr int gridCell(int row, int column)
{
    return GridFirst + GridColumns * row + column;
}

// Detail panel.
inline constexpr int DetailName = 1075;
inline constexpr int DetailRarity = 1099;
inline constexpr std::array<int, MaterialsPerLevel> DetailMaterial = { 1071, 1072, 1073, 1074 };
inline constexpr std::array<int, MaterialsPerLevel> DetailMaterialCount = { 1079, 1080, 1081, 1082 };
inline constexpr int DetailSlotsNeeded = 1077;
inline constexpr int DetailPrice = 1076;
inline constexpr int DetailSkillRows = 5;
inline constexpr std::array<int, DetailSkillRows> DetailSkillName = { 1078, 1083, 1084, 1085, 1090 };
inline constexpr std::array<int, DetailSkillRows> DetailSkillPoints = { 1086, 1087, 1088, 1089, 1091 };

// The about item appended to the window menu.
inline constexpr int AboutCommand = 0x0010;

} // namespace varn::ids

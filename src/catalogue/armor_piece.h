#pragma once

// The armour piece record and the fixed-size per-part catalogues that hold it.

#include <array>
#include <string>

namespace varn {

inline constexpr int LevelCount = 7;
inline constexpr int SkillSystemCount = 72;
inline constexpr int SkillNameCount = 73; // the skill systems, then the body-repeat label
inline constexpr int BodyRepeatLabelIndex = 72;
inline constexpr int ResistanceCount = 5; // fire, water, thunder, dragon, ice
inline constexpr int MaterialsPerLevel = 4;
inline constexpr int SlotsPerPiece = 3;
inline constexpr int CatalogueCapacity = 256; // record 0 is the blank piece
inline constexpr int PartCount = 5;

enum class BodyPart { Head = 1, Body = 2, Arms = 3, Waist = 4, Legs = 5 };

inline constexpr std::array<BodyPart, PartCount> AllParts
    = { BodyPart::Head, BodyPart::Body, BodyPart::Arms, BodyPart::Waist, BodyPart::Legs };

// Position of a part in the per-part arrays, which all run head to legs.
constexpr int partSlot(BodyPart part)
{
    return static_cast<int>(part) - 1;
}

// The parts' names as the catalogue file and the window write them, head to legs, in UTF-8.
inline constexpr std::array<const char*, PartCount> PartNamesUtf8 = { "頭", "胴", "腕", "腰", "脚" };
constexpr const char* partNameUtf8(BodyPart part)
{
    return PartNamesUtf8[static_cast<size_t>(partSlot(part))];
}
// The same name in code page 932.
const std::string& partName(BodyPart part);
// The parts in English, head to legs, for the messages of the command-line tool and the finder.
inline constexpr std::array<const char*, PartCount> PartWords = { "head", "body", "arms", "waist", "legs" };

struct ArmorPiece {
    std::string name;
    std::array<int, LevelCount> defence {};
    std::array<int, LevelCount> slotCount {};
    std::array<int, ResistanceCount> resistance {};
    std::string blademasterMark;
    std::string gunnerMark;
    std::string maleMark;
    std::string femaleMark;
    int rarity = 0;
    std::array<int, SkillSystemCount> skillPoints {};
    std::string bodyRepeatMark;
    std::array<std::array<std::string, MaterialsPerLevel>, LevelCount> materialName;
    std::array<std::array<int, MaterialsPerLevel>, LevelCount> materialCount {};
    std::array<int, LevelCount> price {};

    // Only the exact one-letter text "E" marks a body-repeat piece.
    bool isBodyRepeat() const { return bodyRepeatMark == "E"; }

    bool operator==(const ArmorPiece&) const = default;
};

// Only the exact one-character text "*" allows a class or gender.
inline bool markAllows(const std::string& mark)
{
    return mark == "*";
}

// Turns the record into the blank piece: no name, zero numbers, every mark "*" so that it passes
// every filter, no body-repeat mark and no materials.
void clearPiece(ArmorPiece& piece);

struct PartCatalogue {
    std::array<ArmorPiece, CatalogueCapacity> records;
    int count = 1;

    // Back to count 1 with a blank record 0.
    void reset();
    // Appends at index count; false (and nothing stored) when all 255 piece places are taken.
    bool append(const ArmorPiece& piece);
};

using SkillNameTable = std::array<std::string, SkillNameCount>;

// The program-wide catalogues: five masters filled from the catalogue file, five working
// catalogues derived from them by the gender and class filter, and the skill names.
struct GameCatalogue {
    std::array<PartCatalogue, PartCount> master;
    std::array<PartCatalogue, PartCount> working;
    SkillNameTable skillNames;
    // The filter pair the working catalogues were last derived with, or -1 when the masters
    // changed since; re-deriving with the same pair would copy the same records again.
    int workingFilterKey = -1;

    PartCatalogue& masterOf(BodyPart part) { return master[partSlot(part)]; }
    PartCatalogue& workingOf(BodyPart part) { return working[partSlot(part)]; }
    const PartCatalogue& workingOf(BodyPart part) const { return working[partSlot(part)]; }

    // Working and master counts back to 1 with blank record 0, working ones first.
    void resetAll();
};

} // namespace varn

/*
 * Fills each working catalogue with the records of its master that pass the class and gender
 * marks. applyFilterPasses runs the class pass from master to working and then the gender pass
 * inside working, which reads what the first pass wrote. filteredCount and keptByFilters apply the
 * same two tests without touching the working catalogues, so they agree with what the passes keep.
 * A key for the last filter pair lets a repeated request skip the copying.
 */
#include "catalogue/filters.h"

namespace varn {
namespace {

bool keptByClass(const ArmorPiece& piece, ClassFilter fightingClass)
{
    switch (fightingClass) {
    case AnyClass:
        return true;
    case Blademaster:
        return markAllows(piece.blademasterMark);
    case Gunner:
        return markAllows(piece.gunnerMark);
    }
    // Reached only with a value outside the enumeration, which keeps nothing.
    return false;
}

bool keptByGender(const ArmorPiece& piece, GenderFilter gender)
{
    switch (gender) {
    case AnyGender:
        return true;
    case Male:
        return markAllows(piece.maleMark);
    case Female:
        return markAllows(piece.femaleMark);
    }
    return false;
}

void classPass(const PartCatalogue& master, PartCatalogue& working, ClassFilter fightingClass)
{
    // No mark is looked at here, so a piece that allows neither class is still copied and row
    // numbers equal those of the master.
    if (fightingClass == AnyClass) {
        for (int i = 0; i < master.count; ++i)
            working.records[static_cast<size_t>(i)] = master.records[static_cast<size_t>(i)];
        working.count = master.count;
        return;
    }
    // A blank record 0 has every mark "*", so it is kept first and remains row 0 of the working
    // catalogue.
    int kept = 0;
    for (int i = 0; i < master.count; ++i) {
        const ArmorPiece& piece = master.records[static_cast<size_t>(i)];
        if (keptByClass(piece, fightingClass))
            working.records[static_cast<size_t>(kept++)] = piece;
    }
    working.count = kept;
}

void genderPass(PartCatalogue& working, GenderFilter gender)
{
    int kept = 0;
    for (int i = 0; i < working.count; ++i) {
        ArmorPiece& piece = working.records[static_cast<size_t>(i)];
        if (!keptByGender(piece, gender))
            continue;
        // Moving a record onto itself could lose its strings, so a piece already in place is left
        // alone. kept never passes i, so no unread record is overwritten.
        if (kept != i)
            working.records[static_cast<size_t>(kept)] = std::move(piece);
        ++kept;
    }
    // Records past the new count stay behind and must not be read.
    working.count = kept;
}

} // namespace

std::optional<GenderFilter> genderFilterOf(int value)
{
    // The range check comes before the cast, so callers get only named filters.
    if (value < AnyGender || value > Female)
        return std::nullopt;
    return static_cast<GenderFilter>(value);
}

std::optional<ClassFilter> classFilterOf(int value)
{
    if (value < AnyClass || value > Gunner)
        return std::nullopt;
    return static_cast<ClassFilter>(value);
}

void applyFilterPasses(GameCatalogue& catalogue, GenderFilter gender, ClassFilter fightingClass)
{
    // Gives each pair its own number from 0 to 8: Female with Gunner is 2 * 3 + 2 = 8. None of
    // them is -1, the mark for changed masters.
    const int key = gender * 3 + fightingClass;
    if (catalogue.workingFilterKey == key)
        return;
    catalogue.workingFilterKey = key;
    // Even when only the gender changed, the class pass must start again from the masters, because
    // the earlier gender pass has dropped records from working.
    for (int p = 0; p < PartCount; ++p)
        classPass(catalogue.master[static_cast<size_t>(p)], catalogue.working[static_cast<size_t>(p)],
            fightingClass);
    if (gender != AnyGender) {
        for (PartCatalogue& working : catalogue.working)
            genderPass(working, gender);
    }
}

int filteredCount(const PartCatalogue& master, GenderFilter gender, ClassFilter fightingClass)
{
    int kept = 0;
    for (int i = 0; i < master.count; ++i)
        if (keptByFilters(master.records[static_cast<size_t>(i)], gender, fightingClass))
            ++kept;
    return kept;
}

bool keptByFilters(const ArmorPiece& piece, GenderFilter gender, ClassFilter fightingClass)
{
    return keptByClass(piece, fightingClass) && keptByGender(piece, gender);
}

} // namespace varn

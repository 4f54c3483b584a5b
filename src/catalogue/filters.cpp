#include "catalogue/filters.h"

namespace varn {
namespace {

bool keptByClass(const ArmorPiece& piece, int fightingClass)
{
    return fightingClass == Blademaster ? markAllows(piece.blademasterMark) : markAllows(piece.gunnerMark);
}

bool keptByGender(const ArmorPiece& piece, int gender)
{
    return gender == Male ? markAllows(piece.maleMark) : markAllows(piece.femaleMark);
}

void classPass(const PartCatalogue& master, PartCatalogue& working, int fightingClass)
{
    if (fightingClass == AnyClass) {
        for (int i = 0; i < master.count; ++i)
            working.records[static_cast<size_t>(i)] = master.records[static_cast<size_t>(i)];
        working.count = master.count;
        return;
    }
    int kept = 0;
    for (int i = 0; i < master.count; ++i) {
        const ArmorPiece& piece = master.records[static_cast<size_t>(i)];
        if (keptByClass(piece, fightingClass))
            working.records[static_cast<size_t>(kept++)] = piece;
    }
    working.count = kept;
}

void genderPass(PartCatalogue& working, int gender)
{
    int kept = 0;
    for (int i = 0; i < working.count; ++i) {
        ArmorPiece& piece = working.records[static_cast<size_t>(i)];
        if (!keptByGender(piece, gender))
            continue;
        if (kept != i)
            working.records[static_cast<size_t>(kept)] = std::move(piece);
        ++kept;
    }
    working.count = kept;
}

bool isFilterValue(int value)
{
    return value >= 0 && value <= 2;
}

} // namespace

void applyFilterPasses(GameCatalogue& catalogue, int gender, int fightingClass)
{
    const bool valid = isFilterValue(gender) && isFilterValue(fightingClass);
    const int key = valid ? gender * 3 + fightingClass : -1;
    if (valid && catalogue.workingFilterKey == key)
        return;
    catalogue.workingFilterKey = key;
    if (isFilterValue(fightingClass)) {
        for (int p = 0; p < PartCount; ++p)
            classPass(catalogue.master[static_cast<size_t>(p)], catalogue.working[static_cast<size_t>(p)],
                fightingClass);
    }
    if (isFilterValue(gender) && gender != AnyGender) {
        for (PartCatalogue& working : catalogue.working)
            genderPass(working, gender);
    }
}

} // namespace varn

namespace varn {

bool keptByFilters(const ArmorPiece& piece, int gender, int fightingClass)
{
    return (fightingClass == AnyClass || keptByClass(piece, fightingClass))
        && (gender == AnyGender || keptByGender(piece, gender));
}

int filteredCount(const PartCatalogue& master, int gender, int fightingClass)
{
    int kept = 0;
    for (int i = 0; i < master.count; ++i)
        if (keptByFilters(master.records[static_cast<size_t>(i)], gender, fightingClass))
            ++kept;
    return kept;
}

} // namespace varn

/*
 * Supplies part names in code page 932 and keeps record 0 of a catalogue as the blank piece. A
 * reset leaves count at 1, so append fills from index 1 upward and never overwrites the blank
 * record.
 */
#include "catalogue/armor_piece.h"

#include "text/cp932.h"

namespace varn {

const std::string& partName(BodyPart part)
{
    // Converted on the first call and then kept, so the returned reference stays valid for later
    // callers.
    static const std::array<std::string, PartCount> names = [] {
        std::array<std::string, PartCount> converted;
        for (size_t p = 0; p < PartCount; ++p)
            converted[p] = text::cp932(PartNamesUtf8[p]);
        return converted;
    }();
    return names[static_cast<size_t>(partSlot(part))];
}

void clearPiece(ArmorPiece& piece)
{
    piece = ArmorPiece {};
    piece.blademasterMark = "*";
    piece.gunnerMark = "*";
    piece.maleMark = "*";
    piece.femaleMark = "*";
}

void PartCatalogue::reset()
{
    // Only record 0 is cleared; older records past count stay in memory until append overwrites
    // them.
    count = 1;
    clearPiece(records[0]);
}

bool PartCatalogue::append(const ArmorPiece& piece)
{
    if (count >= CatalogueCapacity)
        return false;
    records[static_cast<size_t>(count)] = piece;
    ++count;
    return true;
}

void GameCatalogue::resetAll()
{
    for (PartCatalogue& catalogue : working)
        catalogue.reset();
    for (PartCatalogue& catalogue : master)
        catalogue.reset();
    // No filter pair has the key -1, so the next applyFilterPasses has to copy again.
    workingFilterKey = -1;
}

} // namespace varn

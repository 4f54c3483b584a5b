#include "catalogue/armor_piece.h"

namespace varn {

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
    workingFilterKey = -1;
}

} // namespace varn

// Any bytes as a catalogue file: the reader must stay inside its tables and keep every count
// within the catalogue's capacity, and a set of the pieces read must evaluate without undefined
// behaviour, whatever numbers the file holds.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "catalogue/catalogue_reader.h"
#include "catalogue/filters.h"
#include "evaluation/build_evaluation.h"
#include "evaluation/build_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static auto catalogue = std::make_unique<varn::GameCatalogue>();
    catalogue->resetAll();
    // Through the step that takes a UTF-8 file to code page 932, as a file from disk goes.
    const varn::CatalogueText text
        = varn::catalogueTextOf(std::string(reinterpret_cast<const char*>(data), size));
    varn::loadCatalogueBytes(text.cp932, *catalogue);
    for (const varn::PartCatalogue& master : catalogue->master) {
        if (master.count < 1 || master.count > varn::CatalogueCapacity)
            std::abort();
    }
    varn::applyFilterPasses(*catalogue, static_cast<varn::GenderFilter>(size % 3),
        static_cast<varn::ClassFilter>((size / 3) % 3));

    // The last piece of every part, at a level taken from the input, with a decoration in each slot.
    varn::BuildState build;
    for (varn::BodyPart part : varn::AllParts) {
        varn::PartSelection& selection = build.part(part);
        selection.pieceIndex = catalogue->workingOf(part).count - 1;
        selection.level = static_cast<int>(size % varn::LevelCount);
        selection.slotChoice = { 1, 22, 34 };
    }
    build.weaponSlotChoice = { 6, 6, 6 };
    varn::evaluateBuild(build, *catalogue);
    return 0;
}

// Any bytes as a catalogue file: the reader must stay inside its tables and keep every count
// within the catalogue's capacity.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "catalogue/catalogue_reader.h"
#include "catalogue/filters.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static auto catalogue = std::make_unique<varn::GameCatalogue>();
    catalogue->resetAll();
    varn::loadCatalogueBytes(std::string_view(reinterpret_cast<const char*>(data), size), *catalogue);
    for (const varn::PartCatalogue& master : catalogue->master) {
        if (master.count < 1 || master.count > varn::CatalogueCapacity)
            std::abort();
    }
    varn::applyFilterPasses(*catalogue, size % 3, (size / 3) % 3);
    return 0;
}

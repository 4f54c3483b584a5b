#pragma once

// The bundled sample catalogue, read once per test program (VARN_DATA_DIR names data/).

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "catalogue/catalogue_reader.h"

namespace varn::testing {

inline const GameCatalogue& sampleCatalogue()
{
    static const std::unique_ptr<GameCatalogue> catalogue = [] {
        std::ifstream file(std::string(VARN_DATA_DIR) + "/varn_all_s.csv", std::ios::binary);
        std::stringstream bytes;
        bytes << file.rdbuf();
        auto loaded = std::make_unique<GameCatalogue>();
        loadCatalogueBytes(bytes.str(), *loaded);
        return loaded;
    }();
    return *catalogue;
}

} // namespace varn::testing

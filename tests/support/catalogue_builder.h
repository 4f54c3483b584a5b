#pragma once

// Builds small catalogue files in memory for tests: a header and data rows of 162 fields, with
// only the fields a test cares about set.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/catalogue_reader.h"
#include "catalogue/filters.h"
#include "text/cp932.h"

namespace varn::testing {

class CatalogueRow {
public:
    CatalogueRow() = default;
    // A data row for the part named in UTF-8 ("頭", "胴", ...), allowed for everyone.
    static CatalogueRow piece(const char* partUtf8, const char* nameUtf8)
    {
        CatalogueRow row;
        row.set(0, text::cp932(partUtf8)).set(1, text::cp932(nameUtf8));
        for (int column = 21; column <= 24; ++column)
            row.set(column, "*");
        return row;
    }

    CatalogueRow& set(int column, std::string value)
    {
        fields_[static_cast<size_t>(column)] = std::move(value);
        return *this;
    }
    CatalogueRow& set(int column, int value) { return set(column, std::to_string(value)); }
    CatalogueRow& defence(int level, int value) { return set(2 + 2 * level, value); }
    CatalogueRow& slots(int level, int value) { return set(3 + 2 * level, value); }
    CatalogueRow& resistance(int which, int value) { return set(16 + which, value); }
    CatalogueRow& rarity(int value) { return set(25, value); }
    CatalogueRow& skill(int system, int points) { return set(26 + system, points); }
    CatalogueRow& marks(const char* blademaster, const char* gunner, const char* male, const char* female)
    {
        return set(21, blademaster).set(22, gunner).set(23, male).set(24, female);
    }
    CatalogueRow& bodyRepeat() { return set(98, "E"); }
    CatalogueRow& material(int level, int position, const char* nameUtf8, int count)
    {
        int column = 99 + 9 * level + 2 * position;
        return set(column, text::cp932(nameUtf8)).set(column + 1, count);
    }
    CatalogueRow& price(int level, int value) { return set(107 + 9 * level, value); }

    std::string line(const char* end = "\r\n") const
    {
        std::string out;
        for (size_t i = 0; i < fields_.size(); ++i) {
            if (i > 0)
                out += ',';
            out += fields_[i];
        }
        return out + end;
    }

private:
    std::array<std::string, ColumnCount> fields_;
};

// A header naming skill system i "S<i>" (ASCII, so tests can compare easily) and the
// body-repeat label given in UTF-8.
inline std::string catalogueHeader(const char* labelUtf8 = "重ね着")
{
    CatalogueRow header;
    for (int i = 0; i < 72; ++i)
        header.set(26 + i, "S" + std::to_string(i));
    header.set(98, text::cp932(labelUtf8));
    return header.line();
}

inline std::string catalogueFile(const std::vector<CatalogueRow>& rows)
{
    std::string out = catalogueHeader();
    for (const CatalogueRow& row : rows)
        out += row.line();
    return out;
}

// A catalogue read from these rows, its working catalogues built with both filters at any.
inline std::unique_ptr<GameCatalogue> loadedCatalogue(const std::vector<CatalogueRow>& rows)
{
    auto catalogue = std::make_unique<GameCatalogue>();
    catalogue->resetAll();
    loadCatalogueBytes(catalogueFile(rows), *catalogue);
    applyFilterPasses(*catalogue, AnyGender, AnyClass);
    return catalogue;
}

} // namespace varn::testing

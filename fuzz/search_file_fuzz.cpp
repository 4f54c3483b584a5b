// Any bytes as a search file, read against a small catalogue whose names are hard to write: two
// skill systems of one name, names with spaces, a CR, a tab, quotes and a backslash. A file is
// either refused with a message of valid UTF-8, or read; what is read writes back as a file that
// reads again as the same search, and writes back the same.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <variant>

#include "catalogue/catalogue_reader.h"
#include "catalogue/filters.h"
#include "text/cp932.h"
#include "window/finder_search_file.h"

namespace {

// Pieces on every part; the names a file has to carry whole.
std::string awkwardCatalogue()
{
    std::string header;
    for (int column = 0; column < 162; ++column)
        header += (column ? "," : "")
            + std::string(column >= 26 && column < 98 ? "S" + std::to_string(column - 26) : "h");
    std::string out = header + "\r\n";
    const char* parts[] = { "\x93\xAA", "\x93\xB7", "\x98\x72", "\x8D\x98", "\x8B\x72" }; // 頭 胴 腕 腰 脚
    const char* names[]
        = { "Big Horned Helm", " lead", "trail ", "\rfirst", "last\r", "\"q\"", "tab\tin", "a\\b" };
    int n = 0;
    for (const char* part : parts)
        for (int k = 0; k < 3; ++k, ++n) {
            std::string line = std::string(part) + "," + names[n % 8];
            for (int level = 0; level < 7; ++level)
                line += "," + std::to_string(5 + level) + ",1";
            line += ",1,2,3,4,5,*,*,*,*,3";
            for (int s = 0; s < 72; ++s)
                line += s == n % 72 ? ",2" : ",";
            line += ",";
            for (int field = 0; field < 63; ++field)
                line += ",1";
            out += line + "\r\n";
        }
    return out;
}

const varn::GameCatalogue& catalogue()
{
    static const std::unique_ptr<varn::GameCatalogue> made = [] {
        auto c = std::make_unique<varn::GameCatalogue>();
        c->resetAll();
        varn::loadCatalogueBytes(awkwardCatalogue(), *c);
        varn::applyFilterPasses(*c, varn::AnyGender, varn::AnyClass);
        const std::pair<int, const char*> systems[] = { { 1, "\x8D\x55\x8C\x82" }, { 2, "\x8D\x55\x8C\x82" },
            { 3, "two words" }, { 4, " lead" }, { 5, "\"q" }, { 6, "cr\r" }, { 7, "a\\b" } };
        for (const auto& [system, name] : systems)
            c->skillNames[static_cast<size_t>(system)] = name;
        return c;
    }();
    return *made;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto read = varn::readSearchFile(text, catalogue());
    if (const std::string* refusal = std::get_if<std::string>(&read)) {
        if (refusal->empty() || varn::text::scanUtf8(*refusal).invalid != 0)
            std::abort();
        return 0;
    }
    const varn::FinderConditions& conditions = std::get<varn::FinderConditions>(read);
    const std::string written = varn::writeSearchFile(conditions, catalogue());
    const auto again = varn::readSearchFile(written, catalogue());
    const varn::FinderConditions* same = std::get_if<varn::FinderConditions>(&again);
    if (!same || !(*same == conditions) || varn::writeSearchFile(*same, catalogue()) != written)
        std::abort();
    return 0;
}

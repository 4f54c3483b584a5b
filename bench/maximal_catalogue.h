#pragma once

// A catalogue as large as the reader takes: 1202 data rows of 162 fields with realistic texts,
// spread over the five parts, every piece allowed for everyone and carrying a few skills.

#include <string>

#include "text/cp932.h"

namespace varn::bench {

// The header line: 162 column names, the 72 skill columns named as the reader expects.
inline std::string catalogueHeader()
{
    std::string out;
    for (int column = 0; column < 162; ++column) {
        if (column > 0)
            out += ',';
        out += (column >= 26 && column < 98) ? text::cp932("スキル") + std::to_string(column - 26)
                                             : "h" + std::to_string(column);
    }
    return out + "\r\n";
}

inline std::string maximalCatalogue()
{
    const std::string parts[]
        = { text::cp932("頭"), text::cp932("胴"), text::cp932("腕"), text::cp932("腰"), text::cp932("脚") };
    const std::string material = text::cp932("竜の鱗");
    std::string out = catalogueHeader();
    for (int row = 0; row < 1202; ++row) {
        std::string line = parts[row % 5] + "," + text::cp932("防具") + std::to_string(row);
        for (int level = 0; level < 7; ++level)
            line += "," + std::to_string(10 + level * 3 + row % 7) + "," + std::to_string((row + level) % 4);
        for (int k = 0; k < 5; ++k)
            line += "," + std::to_string((row + k) % 7 - 3);
        line += ",*,*,*,*," + std::to_string(1 + row % 7);
        for (int system = 0; system < 72; ++system) {
            line += ',';
            if ((system + row) % 9 == 0)
                line += std::to_string((system + row) % 11 - 4);
        }
        line += row % 40 == 0 && row % 5 != 1 ? ",E" : ",";
        for (int level = 0; level < 7; ++level) {
            for (int j = 0; j < 4; ++j)
                line += "," + material + "," + std::to_string(1 + j);
            line += "," + std::to_string(1000 + 500 * level);
        }
        out += line + "\r\n";
    }
    return out;
}

} // namespace varn::bench

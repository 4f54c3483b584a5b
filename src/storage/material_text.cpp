/*
 * Builds the list as tab-separated lines and, for a file, converts the finished text to the chosen
 * encoding before its line ends.
 */
#include "storage/material_text.h"

#include "text/cp932.h"
#include "text/format.h"

namespace varn {

std::string materialListText(const MaterialList& list)
{
    static const std::string separator = text::cp932("、");
    static const std::string total = text::cp932("合計");
    std::string out;
    for (const MaterialNeed& need : list.materials) {
        out += need.name + "\t" + std::to_string(need.count) + "\t";
        // The separator precedes each user but the first; a material without users ends in a bare
        // tab.
        for (size_t i = 0; i < need.users.size(); ++i)
            out += (i > 0 ? separator : std::string()) + need.users[i];
        out += "\n";
    }
    out += total + "\t" + std::to_string(list.totalPrice) + "\n";
    return out;
}

std::string materialListFile(const MaterialList& list, TextEncoding encoding)
{
    const std::string lines = materialListText(list);
    return text::withCrLf(encoding == TextEncoding::Utf8 ? text::toUtf8(lines) : lines);
}

} // namespace varn

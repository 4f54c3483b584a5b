/*
 * Walks a text line by line, holds the first line against the expected format name and hands the
 * later ones to the caller's function until that returns a message.
 */
#include "text/headed_lines.h"

#include <sstream>

namespace varn::text {

std::optional<std::string> forEachHeadedLine(const std::string& text, std::string_view magic,
    std::string_view kind,
    const std::function<std::optional<std::string>(const std::string& where, std::string& line)>& each)
{
    const std::string notThisKind = std::string(kind) + "のファイルではありません";
    std::istringstream in(text);
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        // getline splits at the line feed only; a carriage return left in place would make the
        // first line differ from `magic`.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (lineNumber == 1 && line.starts_with("\xEF\xBB\xBF"))
            line.erase(0, 3); // a byte order mark some editors write
        if (lineNumber == 1) {
            if (line != magic)
                return notThisKind + " (1 行目が「" + std::string(magic) + "」ではありません)";
            continue;
        }
        if (std::optional<std::string> refused = each(std::to_string(lineNumber) + " 行目: ", line))
            return refused;
    }
    // Only an empty text gets here with no line read.
    if (lineNumber == 0)
        return notThisKind + " (空です)";
    return std::nullopt;
}

} // namespace varn::text

#pragma once

// The small hand-written files of one item a line (search files, owned pieces): the first line
// names the format; a byte order mark and CR LF line ends are taken as editors write them.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace varn::text {

// Calls `each` for every line after the first, with the line's prefix for messages ("3 行目: ");
// the first message `each` gives ends the read and is returned. A first line other than `magic`,
// or no line at all, is refused naming the file as `kind` ("所持防具のファイルではありません …").
std::optional<std::string> forEachHeadedLine(const std::string& text, std::string_view magic,
    std::string_view kind,
    const std::function<std::optional<std::string>(const std::string& where, std::string& line)>& each);

} // namespace varn::text

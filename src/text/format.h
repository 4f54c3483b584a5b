#pragma once

// printf-style formatting of code page 932 byte strings. Field widths count bytes, so a full-width
// character takes two columns of "%-22s"; strings are padded, never cut. The format itself must
// already be cp932 when it holds anything beyond ASCII.

#include <string>
#include <vector>

namespace varn::text {

std::string formatBytes(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The texts with `between` between them, or `none` when there are none.
std::string joined(
    const std::vector<std::string>& texts, const std::string& between, const std::string& none = {});

// The text with every line feed written as CR LF, as text files for a desktop viewer have them.
std::string withCrLf(const std::string& text);

} // namespace varn::text

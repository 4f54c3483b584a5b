#pragma once

// Every text the program handles is a code page 932 byte string. Conversion to and from UTF-8
// happens only here, at the edges: built-in texts written in the source, the window, the terminal.

#include <string>
#include <string_view>

namespace varn::text {

// Converts UTF-8 to code page 932. Throws std::runtime_error when a character has no cp932 form;
// built-in texts are fixed, so that only ever points at a typo in the source.
std::string toCp932(std::string_view utf8);

// Converts code page 932 to UTF-8. A byte sequence that is not valid cp932 becomes U+FFFD and the
// conversion goes on, so a damaged catalogue still shows everything else.
std::string toUtf8(std::string_view cp932);

// Shorthand for built-in texts written as UTF-8 literals in the source.
inline std::string cp932(std::string_view utf8)
{
    return toCp932(utf8);
}

} // namespace varn::text

#pragma once

// Every text the program handles is a code page 932 byte string. Conversion to and from UTF-8
// happens only here, at the edges: built-in texts written in the source, the window, the terminal.

#include <optional>
#include <string>
#include <string_view>

namespace varn::text {

// Converts UTF-8 to code page 932. Throws std::runtime_error when a character has no cp932 form;
// built-in texts are fixed, so that only ever points at a typo in the source.
std::string toCp932(std::string_view utf8);

// Converts code page 932 to UTF-8. A byte sequence that is not valid cp932 becomes U+FFFD and the
// conversion goes on, so a damaged catalogue still shows everything else.
std::string toUtf8(std::string_view cp932);

// Length of the UTF-8 character that starts at `pos`, or 0 when none does. Overlong forms,
// surrogates and values past U+10FFFF are not UTF-8.
size_t utf8CharacterLength(std::string_view bytes, size_t pos);

// A short piece of UTF-8 text for a message: at most `characters` characters, cut with "…";
// bytes that are no UTF-8 and control characters each become U+FFFD.
std::string excerptUtf8(std::string_view bytes, size_t characters = 40);

// What a pass over bytes taken as UTF-8 finds.
struct Utf8Scan {
    size_t multibyte = 0; // characters of two to four bytes
    size_t invalid = 0; // bytes that belong to no UTF-8 character
    std::optional<size_t> firstInvalid; // offset of the first of them
};
Utf8Scan scanUtf8(std::string_view bytes);

// Offset of the first byte that starts no code page 932 character (or a lead byte whose second
// byte is missing or out of range); nothing when every byte belongs to one.
std::optional<size_t> firstNonCp932(std::string_view bytes);

struct Cp932FromUtf8 {
    std::string bytes;
    std::optional<size_t> firstInvalid; // offset in the input of the first byte that is no UTF-8
    std::optional<size_t> firstUnmapped; // offset of the first character cp932 has no form for
};
// Converts UTF-8 to code page 932 as far as it goes: each byte that is no UTF-8 and each character
// without a cp932 form becomes `substitute` (cp932 bytes).
Cp932FromUtf8 toCp932Substituting(std::string_view utf8, std::string_view substitute);

// Shorthand for built-in texts written as UTF-8 literals in the source.
inline std::string cp932(std::string_view utf8)
{
    return toCp932(utf8);
}

} // namespace varn::text

/*
 * Builds output strings: printf-style formatting, joining with a separator, and line feeds turned
 * into CR LF.
 */
#include "text/format.h"

#include <cstdarg>
#include <cstdio>

namespace varn::text {

std::string formatBytes(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    // The first vsnprintf uses up `args`, so the second pass needs a copy taken beforehand.
    va_copy(again, args);
    // Row texts are short: one pass into a stack buffer, a second only for long ones.
    char buffer[256];
    int size = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    std::string out;
    // The size excludes the terminator: 255 bytes still fit, 256 need the second pass. An error or
    // an empty result leaves `out` empty.
    if (size > 0 && static_cast<size_t>(size) < sizeof buffer) {
        out.assign(buffer, static_cast<size_t>(size));
    } else if (size > 0) {
        out.resize(static_cast<size_t>(size));
        std::vsnprintf(out.data(), out.size() + 1, format, again);
    }
    va_end(again);
    return out;
}

std::string joined(const std::vector<std::string>& texts, const std::string& between, const std::string& none)
{
    if (texts.empty())
        return none;
    std::string out = texts.front();
    for (size_t i = 1; i < texts.size(); ++i)
        out += between + texts[i];
    return out;
}

std::string withCrLf(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        // Working byte by byte cannot split a cp932 character, since no second byte is below 40.
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

} // namespace varn::text

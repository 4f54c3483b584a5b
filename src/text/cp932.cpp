/*
 * Converts text between UTF-8 and code page 932 through iconv, and checks or excerpts bytes of
 * either encoding without it. The three conversions share one pattern: Converter::convert runs
 * until the input ends or iconv rejects a sequence, leaves the read position on that sequence, and
 * the caller either throws or writes a substitute, steps past it and calls again. Each conversion
 * opens its own handle, so calls share no state. utf8CharacterLength decides what counts as one
 * UTF-8 character for the scan, the excerpt and the step past a rejected character.
 */
#include "text/cp932.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

namespace varn::text {
namespace {

// "CP932" rather than "SHIFT_JIS": only the former maps － × and the ideographic space to the
// Windows byte values (81 7C, 81 7E, 81 40) that catalogue files and reports use.
constexpr const char* CodePage = "CP932";
constexpr std::string_view ReplacementUtf8 = "\xEF\xBF\xBD";

class Converter {
public:
    Converter(const char* to, const char* from)
        : handle_(iconv_open(to, from))
    {
        // iconv_open reports failure as -1, not as null. Throwing from the constructor keeps the
        // destructor from running, so iconv_close never gets that value.
        if (handle_ == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("iconv cannot convert from ") + from + " to " + to);
    }
    ~Converter() { iconv_close(handle_); }
    // A copy would own the same handle and close it a second time.
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Returns false when the input holds a sequence iconv rejects; `in` then points at it.
    bool convert(const char*& in, size_t& inLeft, std::string& out)
    {
        char buffer[1024];
        while (inLeft > 0) {
            char* outPtr = buffer;
            size_t outLeft = sizeof buffer;
            // iconv advances all four arguments past what it converted even when it then fails, so
            // the output is appended before the result is looked at. E2BIG only means that the
            // buffer is full: the loop goes round with an empty one.
            size_t rc = iconv(handle_, const_cast<char**>(&in), &inLeft, &outPtr, &outLeft);
            out.append(buffer, static_cast<size_t>(outPtr - buffer));
            if (rc == static_cast<size_t>(-1) && errno != E2BIG) {
                // Puts the handle back in its initial state, so that the caller can step past the
                // rejected bytes and convert on.
                iconv(handle_, nullptr, nullptr, nullptr, nullptr);
                return false;
            }
        }
        return true;
    }

private:
    iconv_t handle_;
};

bool isCp932Lead(unsigned char c)
{
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// The range takes in ASCII letters and the backslash, so a trail byte can be told from ASCII only
// by walking from the start of the text.
bool isCp932Trail(unsigned char c)
{
    return c >= 0x40 && c <= 0xFC && c != 0x7F;
}

} // namespace

size_t utf8CharacterLength(std::string_view bytes, size_t pos)
{
    auto at = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    // The bound is tested before the byte is read, so a character cut off by the end of the input
    // gives length 0.
    auto continues = [&](size_t i, unsigned low = 0x80, unsigned high = 0xBF) {
        return i < bytes.size() && at(i) >= low && at(i) <= high;
    };
    const unsigned lead = at(pos);
    if (lead < 0x80)
        return 1;
    // 80..BF only continue a character, and C0 and C1 could only begin overlong forms.
    if (lead < 0xC2)
        return 0;
    if (lead < 0xE0)
        return continues(pos + 1) ? 2 : 0;
    if (lead < 0xF0) {
        // E0 would be overlong below A0, ED a surrogate from A0 on.
        const unsigned low = lead == 0xE0 ? 0xA0 : 0x80;
        const unsigned high = lead == 0xED ? 0x9F : 0xBF;
        return continues(pos + 1, low, high) && continues(pos + 2) ? 3 : 0;
    }
    if (lead < 0xF5) {
        // F0 would be overlong below 90, F4 past U+10FFFF from 90 on.
        const unsigned low = lead == 0xF0 ? 0x90 : 0x80;
        const unsigned high = lead == 0xF4 ? 0x8F : 0xBF;
        return continues(pos + 1, low, high) && continues(pos + 2) && continues(pos + 3) ? 4 : 0;
    }
    return 0;
}

std::string excerptUtf8(std::string_view bytes, size_t characters)
{
    std::string out;
    size_t taken = 0;
    for (size_t pos = 0; pos < bytes.size();) {
        // Tested while bytes remain, so the mark appears only when something is cut: with a limit
        // of 3, "abc" comes back whole and "abcd" as "abc…".
        if (taken == characters)
            return out + "…";
        const size_t length = utf8CharacterLength(bytes, pos);
        const auto lead = static_cast<unsigned char>(bytes[pos]);
        if (length == 0 || lead < 0x20 || lead == 0x7F)
            out += ReplacementUtf8;
        else
            out.append(bytes.substr(pos, length));
        pos += length == 0 ? 1 : length;
        ++taken;
    }
    return out;
}

Utf8Scan scanUtf8(std::string_view bytes)
{
    Utf8Scan scan;
    size_t pos = 0;
    while (pos < bytes.size()) {
        if (static_cast<unsigned char>(bytes[pos]) < 0x80) {
            ++pos;
            continue;
        }
        const size_t length = utf8CharacterLength(bytes, pos);
        if (length == 0) {
            if (!scan.firstInvalid)
                scan.firstInvalid = pos;
            // Counts bytes, not sequences: a text ending in E3 81 gives two, with firstInvalid on
            // the E3.
            ++scan.invalid;
            ++pos;
            continue;
        }
        ++scan.multibyte;
        pos += length;
    }
    return scan;
}

std::optional<size_t> firstNonCp932(std::string_view bytes)
{
    size_t pos = 0;
    while (pos < bytes.size()) {
        const auto c = static_cast<unsigned char>(bytes[pos]);
        // ASCII and the one-byte half-width katakana.
        if (c < 0x80 || (c >= 0xA1 && c <= 0xDF)) {
            ++pos;
            continue;
        }
        // 80, A0 and FD..FF are neither single characters nor lead bytes, so they end the walk
        // here too.
        if (!isCp932Lead(c) || pos + 1 >= bytes.size()
            || !isCp932Trail(static_cast<unsigned char>(bytes[pos + 1])))
            return pos;
        pos += 2;
    }
    return std::nullopt;
}

Cp932FromUtf8 toCp932Substituting(std::string_view utf8, std::string_view substitute)
{
    Converter converter(CodePage, "UTF-8");
    Cp932FromUtf8 result;
    result.bytes.reserve(utf8.size());
    const char* in = utf8.data();
    size_t inLeft = utf8.size();
    while (!converter.convert(in, inLeft, result.bytes)) {
        const size_t offset = static_cast<size_t>(in - utf8.data());
        // Tells the two causes of a stop apart: no length means a byte that is no UTF-8, a length
        // means a whole character without a cp932 form. That character is skipped at once, so four
        // bytes of an emoji give one substitute, not four.
        const size_t length = utf8CharacterLength(utf8, offset);
        std::optional<size_t>& first = length == 0 ? result.firstInvalid : result.firstUnmapped;
        if (!first)
            first = offset;
        result.bytes += substitute;
        const size_t skipped = std::max<size_t>(length, 1);
        in += skipped;
        inLeft -= skipped;
    }
    return result;
}

std::string toCp932(std::string_view utf8)
{
    Converter converter(CodePage, "UTF-8");
    std::string out;
    out.reserve(utf8.size());
    const char* in = utf8.data();
    size_t inLeft = utf8.size();
    if (!converter.convert(in, inLeft, out))
        throw std::runtime_error("text has no code page 932 form: " + std::string(utf8));
    return out;
}

std::string toUtf8(std::string_view cp932)
{
    Converter converter("UTF-8", CodePage);
    std::string out;
    out.reserve(cp932.size() * 3 / 2);
    const char* in = cp932.data();
    size_t inLeft = cp932.size();
    while (!converter.convert(in, inLeft, out)) {
        out += ReplacementUtf8;
        // Only one byte is dropped, so the byte after a bad lead gets its own try as the start of
        // a character.
        ++in;
        --inLeft;
    }
    return out;
}

} // namespace varn::text

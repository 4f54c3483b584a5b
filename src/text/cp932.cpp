#include "text/cp932.h"

#include <iconv.h>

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
        if (handle_ == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("iconv cannot convert from ") + from + " to " + to);
    }
    ~Converter() { iconv_close(handle_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Returns false when the input holds a sequence iconv rejects; `in` then points at it.
    bool convert(const char*& in, size_t& inLeft, std::string& out)
    {
        char buffer[1024];
        while (inLeft > 0) {
            char* outPtr = buffer;
            size_t outLeft = sizeof buffer;
            size_t rc = iconv(handle_, const_cast<char**>(&in), &inLeft, &outPtr, &outLeft);
            out.append(buffer, static_cast<size_t>(outPtr - buffer));
            if (rc == static_cast<size_t>(-1) && errno != E2BIG) {
                iconv(handle_, nullptr, nullptr, nullptr, nullptr);
                return false;
            }
        }
        return true;
    }

private:
    iconv_t handle_;
};

} // namespace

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
        ++in;
        --inLeft;
    }
    return out;
}

} // namespace varn::text

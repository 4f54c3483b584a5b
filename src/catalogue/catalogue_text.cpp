/*
 * Decides whether catalogue bytes are UTF-8 or code page 932 and returns them as code page 932,
 * together with the first problem found. catalogueTextOf makes the choice; fromUtf8 converts and
 * substitutes, while other bytes pass through unchanged. describeTextProblem later words the
 * problem for the user.
 */
#include "catalogue/catalogue_text.h"

#include <algorithm>
#include <string_view>

#include "text/cp932.h"

namespace varn {
namespace {

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
// "？", which says plainly that a character stood there.
constexpr std::string_view Substitute = "\x81\x48";

int lineAt(std::string_view text, size_t offset)
{
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(offset), '\n'));
}

CatalogueText fromUtf8(std::string_view utf8)
{
    CatalogueText text;
    text.fromUtf8 = true;
    text::Cp932FromUtf8 converted = text::toCp932Substituting(utf8, Substitute);
    text.cp932 = std::move(converted.bytes);
    // Whichever problem comes first in the file is the one to show.
    const size_t invalid = converted.firstInvalid.value_or(utf8.size());
    const size_t unmapped = converted.firstUnmapped.value_or(utf8.size());
    if (invalid < unmapped) {
        text.problem = TextProblem { TextProblemKind::NotUtf8, lineAt(utf8, invalid), {} };
    } else if (unmapped < invalid) {
        const std::string character(utf8.substr(unmapped, text::utf8CharacterLength(utf8, unmapped)));
        text.problem = TextProblem { TextProblemKind::NoCp932Form, lineAt(utf8, unmapped), character };
    }
    return text;
}

} // namespace

CatalogueText catalogueTextOf(std::string bytes)
{
    // The mark itself is left out of the conversion. It holds no line feed, so line numbers stay
    // right.
    if (std::string_view(bytes).substr(0, ByteOrderMark.size()) == ByteOrderMark)
        return fromUtf8(std::string_view(bytes).substr(ByteOrderMark.size()));
    const text::Utf8Scan scan = text::scanUtf8(bytes);
    // With 30 multibyte characters, 14 invalid bytes still mean UTF-8 (30 > 28) but 15 do not (30
    // > 30). Pure ASCII gives 0 > 0 and takes the code page 932 path.
    if (scan.multibyte > 2 * scan.invalid)
        return fromUtf8(bytes);

    CatalogueText text;
    // The check and the line count need the bytes, so both come before the move.
    if (const std::optional<size_t> bad = text::firstNonCp932(bytes))
        text.problem = TextProblem { TextProblemKind::NotCp932, lineAt(bytes, *bad), {} };
    text.cp932 = std::move(bytes);
    return text;
}

std::string describeTextProblem(const TextProblem& problem)
{
    const std::string line = std::to_string(problem.line) + " 行目";
    switch (problem.kind) {
    case TextProblemKind::NotCp932:
        return line
            + "に UTF-8 でもコードページ 932（Shift_JIS）でもないバイトがあります。"
              "その行の文字は正しく表示されないことがあります。";
    case TextProblemKind::NotUtf8:
        return line + "に UTF-8 として読めないバイトがあります。「？」に置き換えて読み込みました。";
    case TextProblemKind::NoCp932Form:
        return line + "の「" + problem.character
            + "」はコードページ 932（Shift_JIS）にない文字です。「？」に置き換えて読み込みました。";
    }
    return line;
}

} // namespace varn

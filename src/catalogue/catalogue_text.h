#pragma once

// The bytes of a catalogue file as the code page 932 text the reader parses.
//
// Catalogues are written in code page 932, but a file edited on Linux often comes back as UTF-8,
// with or without a byte order mark. Such a file is converted, so that the window and every tool
// see the same bytes as from a code page 932 file. The file counts as UTF-8 when it starts with a
// byte order mark, or when its UTF-8 characters of more than one byte outnumber its bytes that
// belong to no UTF-8 character twice over: code page 932 text forms such a character only by
// chance (one for about every twelve stray bytes in the sample catalogue), while damage in a
// UTF-8 file touches a byte here and there. Everything else is taken as code page 932.

#include <optional>
#include <string>

namespace varn {

enum class TextProblemKind {
    NotCp932, // a code page 932 file with bytes that belong to no character: kept as they are
    NotUtf8, // a UTF-8 file with bytes that belong to no character: each became "？"
    NoCp932Form, // a UTF-8 character that code page 932 cannot hold: it became "？"
};

// The first place where the text could not be taken as it stands.
struct TextProblem {
    TextProblemKind kind = TextProblemKind::NotCp932;
    int line = 0; // counted from 1
    std::string character; // NoCp932Form: the character, in UTF-8
};

struct CatalogueText {
    std::string cp932;
    bool fromUtf8 = false;
    std::optional<TextProblem> problem; // the rest of the text is taken all the same
};

CatalogueText catalogueTextOf(std::string bytes);

// What the user is told about the problem, in Japanese (UTF-8); the caller names the file.
std::string describeTextProblem(const TextProblem& problem);

} // namespace varn

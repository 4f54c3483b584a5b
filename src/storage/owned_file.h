#pragma once

// The pieces the player owns, and the level each is made to, as a small UTF-8 text file kept in
// the working folder beside the catalogue. One piece a line; blank lines and lines starting with
// # are skipped:
//   VARN 所持防具 1            first line: what the file is, and its format version
//   頭 12 5 ネフィラヘルム     part, row in the catalogue (1..255), level made (1..7), name
// The name is the rest of the line (spaces within it are kept, those around it are not: see
// trimmedPieceName). A piece is named by
// its row and its name both, so that a catalogue edited since still tells its pieces apart; an entry the
// catalogue no longer has stays in the file (window/owned_pieces.h finds the entries in a catalogue).

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "catalogue/armor_piece.h"
#include "files/file_io.h"

namespace varn {

inline constexpr const char* OwnedFileName = "owned.txt";

struct OwnedPiece {
    BodyPart part = BodyPart::Head;
    int row = 1; // in the part's master catalogue as it was when the piece was marked
    int level = 1; // 1..7, as the window shows it
    std::string name; // UTF-8
    bool operator==(const OwnedPiece&) const = default;
};

// A piece's name as the file keeps it and compares it: without the spaces, tabs and other control
// characters around it, which a line would not carry back.
std::string trimmedPieceName(const std::string& utf8);

// The file's text for the pieces, in their order.
std::string writeOwnedFile(const std::vector<OwnedPiece>& pieces);

// The pieces the text holds, in file order, or why it cannot be read (UTF-8, naming the line).
std::variant<std::vector<OwnedPiece>, std::string> readOwnedFile(const std::string& text);

// The file at `path`: no file is no piece owned; a file that cannot be read or is broken says why
// (UTF-8, naming the file).
std::variant<std::vector<OwnedPiece>, std::string> loadOwnedFile(const std::string& path);
// Writes the file whole or not at all.
FileResult saveOwnedFile(const std::string& path, const std::vector<OwnedPiece>& pieces);

} // namespace varn

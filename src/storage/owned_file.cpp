/*
 * Turns a list of owned pieces into text and back, and carries that text to and from disk. Loading
 * runs from loadOwnedFile into readOwnedFile, which takes each line apart from left to right with
 * one shared position, so part, row, level and name have to be asked for in that order. A refused
 * line yields a message in place of the list, not the pieces read before it. Saving builds the
 * whole text in memory before replaceFile gets it.
 */
#include "storage/owned_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "text/cp932.h"
#include "text/headed_lines.h"

namespace varn {
namespace {

constexpr const char* Magic = "VARN 所持防具 1";
// Five parts of 255 pieces, each line well under 200 bytes.
constexpr size_t LargestFile = 1 << 20;

// A whole number within low..high, or nothing.
std::optional<int> number(const std::string& word, int low, int high)
{
    // At most three digits get through, so std::stoi can neither throw nor overflow. Signs are
    // refused, while leading zeros pass: "007" is 7.
    if (word.empty() || word.size() > 3 || word.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const int value = std::stoi(word);
    if (value < low || value > high)
        return std::nullopt;
    return value;
}

std::optional<BodyPart> partNamed(const std::string& word)
{
    for (BodyPart part : AllParts)
        if (word == partNameUtf8(part))
            return part;
    return std::nullopt;
}

// The next word of `line` from `at` on, skipping the spaces and tabs before it; `at` moves past it.
std::string nextWord(const std::string& line, size_t& at)
{
    // From 0 in "12 5 X" the word is "12" and `at` becomes 2, on the space that the next call
    // skips. At the end of the line the word is empty, which number() refuses.
    const size_t start = line.find_first_not_of(" \t", at);
    if (start == std::string::npos) {
        at = line.size();
        return {};
    }
    const size_t end = std::min(line.find_first_of(" \t", start), line.size());
    at = end;
    return line.substr(start, end - start);
}

} // namespace

std::string trimmedPieceName(const std::string& utf8)
{
    // Without the cast, bytes of multi-byte characters would be negative where char is signed, and
    // would be trimmed as if they were control characters.
    const auto kept = [](char c) { return static_cast<unsigned char>(c) > 0x20 && c != 0x7F; };
    const auto first = std::find_if(utf8.begin(), utf8.end(), kept);
    const auto last = std::find_if(utf8.rbegin(), utf8.rend(), kept).base();
    // With nothing to keep, `first` is the end and `last` the beginning, a range that must not
    // reach the string's constructor.
    return first < last ? std::string(first, last) : std::string();
}

std::string writeOwnedFile(const std::vector<OwnedPiece>& pieces)
{
    std::string out = std::string(Magic) + "\n";
    for (const OwnedPiece& piece : pieces)
        out += std::string(partNameUtf8(piece.part)) + " " + std::to_string(piece.row) + " "
            + std::to_string(piece.level) + " " + piece.name + "\n";
    return out;
}

std::variant<std::vector<OwnedPiece>, std::string> readOwnedFile(const std::string& text)
{
    std::vector<OwnedPiece> pieces;
    const std::optional<std::string> refused = text::forEachHeadedLine(text, Magic, "所持防具",
        [&](const std::string& where, std::string& line) -> std::optional<std::string> {
            if (text::scanUtf8(line).invalid > 0)
                return where + "UTF-8 の文字ではないバイトがあります";
            const std::string first = trimmedPieceName(line);
            if (first.empty() || first.starts_with("#"))
                return std::nullopt;
            const auto bad = [&](const std::string& what) {
                return where + what + "「" + text::excerptUtf8(line) + "」";
            };
            size_t at = 0;
            const std::optional<BodyPart> part = partNamed(nextWord(line, at));
            if (!part)
                return bad("部位 (頭・胴・腕・腰・脚) で始まる「頭 行番号 レベル 名前」の行ではありません: ");
            const std::optional<int> row = number(nextWord(line, at), 1, CatalogueCapacity - 1);
            if (!row)
                return bad("行番号は 1～" + std::to_string(CatalogueCapacity - 1) + " です: ");
            const std::optional<int> level = number(nextWord(line, at), 1, LevelCount);
            if (!level)
                return bad("レベルは 1～" + std::to_string(LevelCount) + " です: ");
            // `at` is never past the line's end, so substr cannot throw; a line that stops after
            // the level gives an empty name.
            const std::string name = trimmedPieceName(line.substr(at));
            if (name.empty())
                return bad("防具の名前がありません: ");
            // Name and level play no part here: a second entry for the same part and row is
            // refused even if they differ.
            const bool twice = std::any_of(pieces.begin(), pieces.end(),
                [&](const OwnedPiece& seen) { return seen.part == *part && seen.row == *row; });
            if (twice)
                return bad("同じ部位の同じ行が二度あります: ");
            pieces.push_back({ *part, *row, *level, name });
            return std::nullopt;
        });
    if (refused)
        return *refused;
    return pieces;
}

std::variant<std::vector<OwnedPiece>, std::string> loadOwnedFile(const std::string& path)
{
    struct stat status { };
    // Only a missing file counts as an empty list; after any other stat failure the read below
    // decides.
    if (::stat(path.c_str(), &status) != 0 && errno == ENOENT)
        return std::vector<OwnedPiece> {};
    std::string bytes;
    const FileResult read = readRegularFile(path, LargestFile, LongerFile::Refuse, bytes);
    const std::string named = "所持防具のファイル \"" + path + "\" を読み込めません。\n";
    if (!read.ok)
        return named + read.error;
    std::variant<std::vector<OwnedPiece>, std::string> pieces = readOwnedFile(bytes);
    if (const std::string* why = std::get_if<std::string>(&pieces))
        return named + *why;
    return pieces;
}

FileResult saveOwnedFile(const std::string& path, const std::vector<OwnedPiece>& pieces)
{
    return replaceFile(path, writeOwnedFile(pieces));
}

} // namespace varn

#pragma once

// Searches worth keeping: a search as a small UTF-8 text file that can be saved and loaded again,
// and the last searches of a session (window/search_history.h). Toolkit-free.
//
// The file, one item a line (blank lines and lines starting with # are skipped):
//   VARN セット検索 1           first line: what the file is, and its format version
//   目標 攻撃 25                a target: the skill system as the catalogue names it, the points
//   目標 攻撃 25 系統 31        the same, choosing system 31 of several that share the name
//   性別 男                     指定なし, 男 or 女
//   職業 剣士                   指定なし, 剣士 or ガンナー
//   レベル 7                    1..7
//   武器スロット 3              0..3
//   マイナススキルなし はい     はい or いいえ
//   防御力 380                  the least defence, 0 for none
//   耐性 火 -5                  a least resistance (火 水 雷 龍 氷), one line per element asked
//   空きスロット 2              0..18
//   固定 頭 12 ネフィラヘルム   a fixed piece: part, row in the catalogue, name (row 0: なし)
//   除外 胴 7 バトルメイル      a refused piece, likewise
// Items may come in any order; each of the single ones at most once, targets up to eight.
// A name that would not read back as it stands (a system name with a space, a piece name with a
// space at either end, a control character, a leading double quote) is written in double quotes;
// inside them a backslash starts \" (quote), \\ (backslash), \r, \n, \t or \xHH (a byte).
// What the writer writes, the reader reads back as the same search.

#include <optional>
#include <string>
#include <variant>

#include "window/search_history.h"
#include "window/set_finder_choices.h"

namespace varn {

inline constexpr const char* SearchFileFirstLine = "VARN セット検索 1";
// A search file is a few hundred bytes; one far larger is something else.
inline constexpr size_t SearchFileSizeLimit = 64 * 1024;

// The file's text for `conditions`; names come from `catalogue`.
std::string writeSearchFile(const FinderConditions& conditions, const GameCatalogue& catalogue);

// The conditions the text holds, or why it cannot be read (UTF-8, naming the line with a short
// excerpt of it). A name several skill systems share is refused unless the line chooses one.
std::variant<FinderConditions, std::string> readSearchFile(
    const std::string& text, const GameCatalogue& catalogue);

// Writes the search file for `conditions` to `path` whole or not at all; nothing when it was
// saved, otherwise the message to show (UTF-8).
std::optional<std::string> saveSearchFile(
    const std::string& path, const FinderConditions& conditions, const GameCatalogue& catalogue);

// The conditions in the search file at `path`, or the message to show (UTF-8) when it cannot be
// opened (a device, a pipe or a folder is refused without waiting on it), is too large, or does
// not read.
std::variant<FinderConditions, std::string> loadSearchFile(
    const std::string& path, const GameCatalogue& catalogue);

// One line for a menu (UTF-8): the targets, then what differs from the window's first settings.
std::string historyLabel(const FinderConditions& conditions, const GameCatalogue& catalogue);

} // namespace varn

#pragma once

// Searches worth keeping: the last searches of a session, and a search as a small UTF-8 text file
// that can be saved and loaded again. Toolkit-free.
//
// The file, one item a line (blank lines and lines starting with # are skipped):
//   VARN セット検索 1           first line: what the file is, and its format version
//   目標 攻撃 25                a target: the skill system as the catalogue names it, the points
//   性別 男                     指定なし, 男 or 女
//   職業 剣士                   指定なし, 剣士 or ガンナー
//   レベル 7                    1..7
//   武器スロット 3              0..3
//   マイナススキルなし はい     はい or いいえ
//   防御力 380                  the least defence, 0 for none
//   耐性 火 -5                  a least resistance (火 水 雷 龍 氷), one line per element asked
//   空きスロット 2              0..18
//   所持防具だけ はい           はい or いいえ: only owned pieces (left out means いいえ)
//   固定 頭 12 ネフィラヘルム   a fixed piece: part, row in the catalogue, name (row 0: なし)
//   除外 胴 7 バトルメイル      a refused piece, likewise
// Items may come in any order; each of the single ones at most once, targets up to eight.

#include <string>
#include <variant>
#include <vector>

#include "window/set_finder_choices.h"

namespace varn {

// The file's text for `conditions`; piece names come from `catalogue`.
std::string writeSearchFile(const FinderConditions& conditions, const GameCatalogue& catalogue);

// The conditions the text holds, or why it cannot be read (UTF-8, naming the line).
std::variant<FinderConditions, std::string> readSearchFile(
    const std::string& text, const GameCatalogue& catalogue);

// The last searches, newest first; a search run again moves to the front rather than repeating.
class SearchHistory {
public:
    static constexpr size_t Capacity = 20;
    void add(const FinderConditions& conditions);
    const std::vector<FinderConditions>& entries() const { return entries_; }

private:
    std::vector<FinderConditions> entries_;
};

// One line for a menu (UTF-8): the targets, then what differs from the window's first settings.
std::string historyLabel(const FinderConditions& conditions, const GameCatalogue& catalogue);

} // namespace varn

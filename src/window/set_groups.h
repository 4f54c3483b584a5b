#pragma once

// The finder window's まとめて表示: an answer folded into groups of look-alike sets
// (finder/listing/groups.h), one row per group with its best set, how many sets it stands for and,
// per part, how many pieces can take the place; a group opens into its own sets. The texts here
// are UTF-8. No toolkit.

#include <cstdint>
#include <string>

namespace varn {

// A count with its thousands apart: "1,029,842".
std::string digitsGrouped(std::uint64_t value);

// The status line of a folded answer: "該当 1,029,842 件 / 312 通り".
std::string foldedAnswerText(std::uint64_t sets, std::uint64_t groups);

// What a group's row adds to a piece's name: " ×3" when three pieces can take the place, nothing
// when only the one shown can.
std::string alikePiecesText(int pieces);

// A group's own count, as its column shows it: "21 件".
std::string groupSetsText(std::uint64_t sets);

// The status line of one group opened into its sets: "該当 21 件 (このまとまり)".
std::string openedGroupText(std::uint64_t sets);

} // namespace varn

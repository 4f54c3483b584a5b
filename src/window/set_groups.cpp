/*
 * Turns set, group and piece counts into the short UTF-8 texts of the folded answer.
 */
#include "window/set_groups.h"

namespace varn {

std::string digitsGrouped(std::uint64_t value)
{
    const std::string digits = std::to_string(value);
    std::string grouped;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes where a multiple of three digits remains: 1029842 gets one at i = 1 and i =
        // 4, while i > 0 keeps 312 from starting with one.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}

std::string foldedAnswerText(std::uint64_t sets, std::uint64_t groups)
{
    return "該当 " + digitsGrouped(sets) + " 件 / " + digitsGrouped(groups) + " 通り";
}

std::string alikePiecesText(int pieces)
{
    return pieces > 1 ? " ×" + std::to_string(pieces) : std::string();
}

std::string groupSetsText(std::uint64_t sets)
{
    return digitsGrouped(sets) + " 件";
}

std::string openedGroupText(std::uint64_t sets)
{
    return "該当 " + digitsGrouped(sets) + " 件 (このまとまり)";
}

} // namespace varn

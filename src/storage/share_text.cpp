/*
 * Puts the text together from top to bottom in one string: a line for each part, a weapon line if
 * anything is placed there, the activated skills and a line of totals. placedDecorations serves
 * both the parts and the weapon. The fixed labels are converted on the first call and reused.
 */
#include "storage/share_text.h"

#include <vector>

#include "catalogue/decorations.h"
#include "text/cp932.h"
#include "text/format.h"

namespace varn {
namespace {

// The names of the decorations placed in these slots, in slot order; empty slots are left out.
template <size_t N> std::vector<std::string> placedDecorations(const std::array<int, N>& slots)
{
    // Row 0 means an empty slot; other values index the table directly and must be valid rows.
    // Slots 5, 0, 2 give the names of rows 5 and 2.
    std::vector<std::string> names;
    for (int row : slots)
        if (row != 0)
            names.push_back(decorationTable()[static_cast<size_t>(row)].name);
    return names;
}

} // namespace

std::string buildShareText(const BuildState& build, const GameCatalogue& catalogue)
{
    // Everything is put together in code page 932, the program's own texts, and converted once.
    static const std::string colon = text::cp932("：");
    static const std::string separator = text::cp932("、");
    static const std::string none = text::cp932("なし");
    static const std::string open = text::cp932("（");
    static const std::string close = text::cp932("）");
    static const std::string weapon = text::cp932("武器");
    static const std::string skills = text::cp932("発動スキル");
    static const std::string slash = text::cp932("／");
    // The grid's rows, top to bottom: defence, fire, water, thunder, dragon, ice.
    static const std::array<std::string, StatRowCount> statNames = { text::cp932("防御力"), text::cp932("火"),
        text::cp932("水"), text::cp932("雷"), text::cp932("龍"), text::cp932("氷") };

    std::string out;
    for (BodyPart part : AllParts) {
        const PartSelection& selection = build.part(part);
        out += partName(part) + colon;
        // Index 0 counts as no piece, so the level and slot choices of that part are left out even
        // when they are set.
        if (selection.pieceIndex == 0) {
            out += none + "\n";
            continue;
        }
        out += selectedPiece(build, catalogue, part).name + " Lv" + std::to_string(selection.level + 1);
        if (const std::vector<std::string> placed = placedDecorations(selection.slotChoice); !placed.empty())
            out += open + text::joined(placed, separator) + close;
        out += "\n";
    }
    // Unlike a part, a weapon with no decorations gets no line at all.
    if (const std::vector<std::string> placed = placedDecorations(build.weaponSlotChoice); !placed.empty())
        out += weapon + colon + text::joined(placed, separator) + "\n";

    out += skills + colon + text::joined(build.activatedSkills, separator, none) + "\n";

    // `row` indexes both the labels and the grid, so statNames must keep the grid's order. The
    // slash precedes each value but the first.
    for (int row = 0; row < StatRowCount; ++row) {
        out += (row > 0 ? slash : std::string()) + statNames[static_cast<size_t>(row)] + " "
            + std::to_string(build.statGrid[static_cast<size_t>(statCell(row, TotalColumn))]);
    }
    out += "\n";
    return text::toUtf8(out);
}

} // namespace varn

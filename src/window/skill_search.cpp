// Where points for one skill system can be had: pieces per part and decorations.

#include "catalogue/decorations.h"
#include "text/format.h"
#include "window/controls.h"
#include "window/simulator_dialog.h"

namespace varn {

// Fills the decoration list and one list per part for the chosen skill system, and remembers which
// working row each list row came from.
void SimulatorDialog::runSkillSearch()
{
    exchangeRead();
    const int system = controls_.selection(ids::SkillSearchCombo);
    // With no usable selection the earlier results stay, both in the lists and in searchRows_.
    if (system < 0 || system >= SkillNameCount) {
        exchangeShow();
        return;
    }

    controls_.clear(ids::DecorationList);
    for (const Decoration& decoration : decorationTable()) {
        // Two separate tests, because a decoration can give points to two systems. The sign is
        // printed, so 2 shows as "+2" and -1 as "-1".
        if (decoration.system1 == system)
            controls_.append(ids::DecorationList,
                text::formatBytes("%+d  ", decoration.points1)
                    + text::formatBytes("%-8s", decoration.name.c_str()));
        if (decoration.system2 == system)
            controls_.append(ids::DecorationList,
                text::formatBytes("%+d  ", decoration.points2)
                    + text::formatBytes("%-8s", decoration.name.c_str()));
    }

    // This one system is found through a mark on the piece instead of points, so its rows show "E"
    // where others show a number.
    const bool byMark = system == BodyRepeatLabelIndex;
    for (BodyPart part : AllParts) {
        const size_t p = static_cast<size_t>(partSlot(part));
        const PartCatalogue& working = catalogue_.workingOf(part);
        // Engages the optional even if nothing matches, which tells pickSearchResult that a search
        // has run.
        std::vector<int>& rows = searchRows_[p] ? *searchRows_[p] : searchRows_[p].emplace();
        rows.clear();
        const int listId = ids::SearchResultList[p];
        controls_.clear(listId);
        for (int i = 0; i < working.count; ++i) {
            const ArmorPiece& piece = working.records[static_cast<size_t>(i)];
            const bool matches
                = byMark ? piece.isBodyRepeat() : piece.skillPoints[static_cast<size_t>(system)] != 0;
            if (!matches)
                continue;
            // Stored together with the append, so list row n belongs to rows[n].
            rows.push_back(i);
            controls_.append(listId,
                byMark ? text::formatBytes("E    %-22s", piece.name.c_str())
                       : text::formatBytes("%+2d  %-22s", piece.skillPoints[static_cast<size_t>(system)],
                           piece.name.c_str()));
        }
    }
    exchangeShow();
}

void SimulatorDialog::pickSearchResult(BodyPart part)
{
    const size_t p = static_cast<size_t>(partSlot(part));
    const std::optional<std::vector<int>>& rows = searchRows_[p];
    // The lone empty row a reset leaves is no result: a double-click on it does nothing.
    if (!rows)
        return;
    exchangeRead();
    // With rows { 4, 9 }, list row 1 selects combo row 9.
    const int listRow = controls_.selection(ids::SearchResultList[p]);
    // The piece of the clicked row itself, even where another piece has the same name.
    if (listRow >= 0 && static_cast<size_t>(listRow) < rows->size())
        controls_.select(ids::PieceCombo[p], (*rows)[static_cast<size_t>(listRow)]);
    // Called directly because a selection made by the program raises no notification. It also runs
    // when the list row was out of range, then with the combo's current choice.
    onPieceSelected(part);
}

} // namespace varn

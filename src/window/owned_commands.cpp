// The main window's part in 所持防具: the list read beside the catalogue, a chosen piece marked as
// owned, and the material list of what is still to make.

#include <filesystem>

#include "window/platform.h"
#include "window/set_finder_choices.h"
#include "window/simulator_dialog.h"

namespace varn {

// A failed read leaves owned_ as it was and keeps the reason in ownedProblem_, which
// setOwnedPieces checks before it writes.
void SimulatorDialog::loadOwnedPieces(const std::string& cataloguePath)
{
    ownedPath_ = (std::filesystem::path(cataloguePath).parent_path() / OwnedFileName).string();
    ownedProblem_.reset();
    auto read = loadOwnedFile(ownedPath_);
    if (auto* pieces = std::get_if<std::vector<OwnedPiece>>(&read))
        owned_ = OwnedPieces(std::move(*pieces));
    else
        ownedProblem_ = std::get<std::string>(read);
}

CommandResult SimulatorDialog::setOwnedPieces(OwnedPieces owned)
{
    // Saving now would replace a file whose entries were never read, and they would be lost.
    if (ownedProblem_)
        return { false, *ownedProblem_ + "\nこのファイルを直すか取り除くまで、所持防具は保存しません。" };
    const FileResult written = saveOwnedFile(ownedPath_, owned.entries());
    if (!written.ok)
        return { false, "所持防具を \"" + ownedPath_ + "\" に保存できませんでした。\n" + written.error };
    // The list in memory changes only once the file is written, so after a failed save owned_
    // still holds the former list.
    owned_ = std::move(owned);
    return {};
}

CommandResult SimulatorDialog::markChosenPieceOwned(BodyPart part)
{
    const size_t p = static_cast<size_t>(partSlot(part));
    const PartSelection& selection = build_.part(part);
    // The selection counts rows under the gender and class filters, while entries hold master
    // rows, so the index is translated first.
    const std::optional<int> masterRow
        = masterRowOf(catalogue_.master[p], gender_, class_, selection.pieceIndex);
    OwnedPieces owned = owned_;
    if (!masterRow || *masterRow == 0)
        return { false, std::string(partNameUtf8(part)) + "の防具が選ばれていません" };
    // Selections count levels from 0 and entries from 1: a selection at level 0 is marked as made
    // to level 1.
    if (!owned.mark(part, *masterRow, selection.level + 1, catalogue_))
        return { false, std::string(partNameUtf8(part)) + "の防具には名前がないので、所持防具にできません" };
    return setOwnedPieces(std::move(owned));
}

MadeLevels SimulatorDialog::madeLevels() const
{
    return madeLevelsOf(build_.parts, gender_, class_, catalogue_, owned_.placed(catalogue_));
}

void SimulatorDialog::setMaterialsLeaveOutMade(bool leaveOut)
{
    materialsLeaveOutMade_ = leaveOut;
    showMaterialList();
}

} // namespace varn

// The 保存 and 読込 buttons, the text report, the material list and the share text, and
// rebuilding the window from a loaded set.

#include <filesystem>

#include "evaluation/build_evaluation.h"
#include "evaluation/material_list.h"
#include "evaluation/slot_rules.h"
#include "files/file_io.h"
#include "storage/report.h"
#include "storage/set_file.h"
#include "storage/share_text.h"
#include "window/controls.h"
#include "window/platform.h"
#include "window/simulator_dialog.h"

namespace varn {
namespace {

std::string quoted(const std::string& path)
{
    return "\"" + path + "\"";
}

} // namespace

void SimulatorDialog::saveSet()
{
    std::optional<std::string> path = platform_.askSaveSetPath();
    if (!path)
        return;
    CommandResult result = saveSetTo(*path);
    if (!result.ok)
        platform_.showFileError(result.message);
}

void SimulatorDialog::loadSet()
{
    std::optional<std::string> path = platform_.askOpenSetPath();
    if (!path)
        return;
    CommandResult result = loadSetFrom(*path);
    if (!result.ok)
        platform_.showFileError(result.message);
}

void SimulatorDialog::writeReport()
{
    CommandResult result = writeReportFile();
    if (!result.ok) {
        platform_.showFileError(result.message);
        return;
    }
    // Without a viewer the user still has to find the report, maybe in a folder they do not know.
    const std::string path = reportPath();
    if (!platform_.openDocument(path))
        platform_.showInformation("レポートを書き出しました。\n" + path
            + "\nテキストビューアで開けなかったので、このファイルを直接開いてください。");
}

CommandResult SimulatorDialog::saveSetTo(const std::string& path)
{
    StoredSet set;
    set.gender = gender_;
    set.fightingClass = class_;
    set.parts = build_.parts;
    set.weaponSlotChoice = build_.weaponSlotChoice;
    FileResult written = replaceFile(path, encodeSetFile(set));
    if (!written.ok)
        return { false, quoted(path) + " に保存できませんでした。\n" + written.error };
    setCaptionForFile(path);
    return {};
}

CommandResult SimulatorDialog::loadSetFrom(const std::string& path)
{
    // The file is read and checked before anything is reset, so a bad file loses nothing.
    std::string bytes;
    const FileResult read = readRegularFile(path, SetFileSize, LongerFile::ReadItsStart, bytes);
    if (!read.ok)
        return { false, quoted(path) + " を読み込めませんでした。\n" + read.error };
    StoredSet set;
    set.gender = gender_; // a file too short to hold a filter keeps the current one
    set.fightingClass = class_;
    decodeSetFile(bytes, set);
    CommandResult taken = takeSet(set);
    if (!taken.ok)
        return { false, quoted(path) + " はセットファイルとして読み込めません。\n" + taken.message };
    setCaptionForFile(path);
    return {};
}

CommandResult SimulatorDialog::takeSet(const StoredSet& stored)
{
    const std::variant<CheckedSet, std::string> checked = checkStoredSet(stored, catalogue_);
    if (const std::string* reason = std::get_if<std::string>(&checked))
        return { false, *reason };
    const CheckedSet& set = std::get<CheckedSet>(checked);
    resetView();
    gender_ = set.gender;
    class_ = set.fightingClass;
    build_.parts = set.parts;
    build_.weaponSlotChoice = set.weaponSlotChoice;
    refreshFromState();
    // The set on show is no longer the one a file named; loading from a file names it again.
    controls_.setCaption(Caption);
    return {};
}

void SimulatorDialog::refreshFromState()
{
    applyFilters(gender_, class_);
    checkFilterRadios();

    for (int p = 0; p < PartCount; ++p)
        fillCombo(ids::PieceCombo[static_cast<size_t>(p)], static_cast<ComboKind>(p + 1));

    for (size_t p = 0; p < PartCount; ++p) {
        controls_.select(ids::LevelCombo[p], build_.parts[p].level);
        for (size_t slot = 0; slot < SlotsPerPiece; ++slot)
            controls_.select(ids::SlotCombo[p][slot], build_.parts[p].slotChoice[slot]);
    }
    for (size_t slot = 0; slot < SlotsPerPiece; ++slot)
        controls_.select(ids::WeaponSlotCombo[slot], build_.weaponSlotChoice[slot]);

    for (BodyPart part : AllParts) {
        controls_.select(ids::PieceCombo[static_cast<size_t>(partSlot(part))], build_.part(part).pieceIndex);
        showSlotCombos(part, applySlotCount(build_, catalogue_, part));
    }
    evaluateBuild(build_, catalogue_);
    showSkillLists();
    showSlotWarnings();
    exchangeShow();
}

std::string SimulatorDialog::reportPath() const
{
    std::error_code ignored; // a folder that cannot be made absolute is named as it was given
    std::filesystem::path folder = std::filesystem::absolute(reportFolder_, ignored);
    if (folder.empty())
        folder = reportFolder_;
    return (folder.lexically_normal() / ReportFileName).string();
}

CommandResult SimulatorDialog::writeReportFile()
{
    const std::string path = reportPath();
    FileResult written = replaceFile(path, buildReport(build_, catalogue_));
    if (!written.ok)
        return { false, quoted(path) + " に書き出せませんでした。\n" + written.error };
    return {};
}

void SimulatorDialog::showMaterialList()
{
    platform_.showMaterialList(buildMaterialList(build_, catalogue_));
}

void SimulatorDialog::copyShareText()
{
    platform_.copyToClipboard(buildShareText(build_, catalogue_));
}

} // namespace varn

// The 保存 and 読込 buttons, the text report, and rebuilding the window from a loaded set.

#include "catalogue/decorations.h"
#include "catalogue/filters.h"
#include "evaluation/build_evaluation.h"
#include "evaluation/slot_rules.h"
#include "files/file_io.h"
#include "storage/report.h"
#include "storage/set_file.h"
#include "window/controls.h"
#include "window/platform.h"
#include "window/simulator_dialog.h"

namespace varn {
namespace {

std::string quoted(const std::string& path)
{
    return "\"" + path + "\"";
}

// Why a set read from a file cannot be used, or nothing when every value is in range.
std::optional<std::string> outOfRange(const StoredSet& set, const GameCatalogue& catalogue)
{
    if (set.gender < 0 || set.gender > 2)
        return "性別の指定 " + std::to_string(set.gender) + " が範囲外です (0～2)";
    if (set.fightingClass < 0 || set.fightingClass > 2)
        return "職業の指定 " + std::to_string(set.fightingClass) + " が範囲外です (0～2)";
    for (int p = 0; p < PartCount; ++p) {
        const PartSelection& part = set.parts[static_cast<size_t>(p)];
        const int count
            = filteredCount(catalogue.master[static_cast<size_t>(p)], set.gender, set.fightingClass);
        if (part.pieceIndex >= count)
            return std::string(PartNamesUtf8[static_cast<size_t>(p)]) + "の防具番号 "
                + std::to_string(part.pieceIndex) + " が範囲外です (0～" + std::to_string(count - 1) + ")";
        if (part.level >= LevelCount)
            return std::string(PartNamesUtf8[static_cast<size_t>(p)]) + "のレベル "
                + std::to_string(part.level) + " が範囲外です (0～6)";
        for (int slot : part.slotChoice)
            if (slot >= DecorationCount)
                return std::string(PartNamesUtf8[static_cast<size_t>(p)]) + "の装飾品番号 "
                    + std::to_string(slot) + " が範囲外です (0～122)";
    }
    for (int slot : set.weaponSlotChoice)
        if (slot >= DecorationCount)
            return "武器の装飾品番号 " + std::to_string(slot) + " が範囲外です (0～122)";
    return std::nullopt;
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
    platform_.openDocument(reportFolder_ + "/" + ReportFileName);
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
    if (std::optional<std::string> reason = outOfRange(set, catalogue_))
        return { false, quoted(path) + " はセットファイルとして読み込めません。\n" + *reason };

    resetView();
    gender_ = set.gender;
    class_ = set.fightingClass;
    build_.parts = set.parts;
    build_.weaponSlotChoice = set.weaponSlotChoice;
    refreshFromState();
    setCaptionForFile(path);
    return {};
}

void SimulatorDialog::refreshFromState()
{
    applyFilters(gender_, class_);

    if (gender_ >= 0 && gender_ <= 2) {
        controls_.check(ids::MaleRadio, gender_ == Male);
        controls_.check(ids::FemaleRadio, gender_ == Female);
        controls_.check(ids::AnyGenderRadio, gender_ == AnyGender);
    }
    if (class_ >= 0 && class_ <= 2) {
        controls_.check(ids::BlademasterRadio, class_ == Blademaster);
        controls_.check(ids::GunnerRadio, class_ == Gunner);
        controls_.check(ids::AnyClassRadio, class_ == AnyClass);
    }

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
    exchangeShow();
}

CommandResult SimulatorDialog::writeReportFile()
{
    const std::string path = reportFolder_ + "/" + ReportFileName;
    FileResult written = overwriteFile(path, buildReport(build_, catalogue_));
    if (!written.ok)
        return { false, quoted(path) + " に書き出せませんでした。\n" + written.error };
    return {};
}

} // namespace varn

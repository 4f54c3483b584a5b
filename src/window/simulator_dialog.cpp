/*
 * Routes control events to handlers, copies data between the edits and the bound fields, and
 * rebuilds the whole view when a filter changes. A filter change runs in a fixed order: read the
 * edits, store the new filter, derive the working catalogues, refill the controls and reset the
 * build, then show the fields again. Combo rows, build and search rows all refer to the working
 * catalogues, so these must be reset together.
 */
#include "window/simulator_dialog.h"

#include "catalogue/decorations.h"
#include "catalogue/filters.h"
#include "evaluation/build_state.h"
#include "text/cp932.h"
#include "window/controls.h"
#include "window/platform.h"

namespace varn {
namespace {

// Gives the position of a control id in its table, which callers use directly as the part or slot
// number; -1 means the id belongs to another table, so callers test for >= 0.
template <size_t N> int indexIn(const std::array<int, N>& ids, int id)
{
    for (size_t i = 0; i < N; ++i)
        if (ids[i] == id)
            return static_cast<int>(i);
    return -1;
}

// Levels are rows from 0, their texts count from 1: level 3 gives "4". The row is not checked, so
// it must be within 0..LevelCount - 1.
const std::string& levelText(int level)
{
    static const std::array<std::string, LevelCount> texts = { "1", "2", "3", "4", "5", "6", "7" };
    return texts[static_cast<size_t>(level)];
}

} // namespace

SimulatorDialog::SimulatorDialog(
    Controls& controls, Platform& platform, GameCatalogue& catalogue, std::string reportFolder)
    : controls_(controls)
    , platform_(platform)
    , catalogue_(catalogue)
    , reportFolder_(std::move(reportFolder))
{
}

SimulatorDialog::~SimulatorDialog() = default;

CatalogueLoadResult SimulatorDialog::initialise(const std::string& cataloguePath)
{
    exchangeShow();
    gender_ = AnyGender;
    class_ = AnyClass;
    catalogue_.resetAll();
    CatalogueLoadResult result = loadCatalogueFile(cataloguePath, catalogue_);
    // Runs whether or not the load succeeded, because resetView fills the piece combos from the
    // working catalogues made here.
    applyFilters(gender_, class_);
    resetView();
    loadOwnedPieces(cataloguePath);
    return result;
}

void SimulatorDialog::notify(int id, Notification notification)
{
    // Every click ends inside this switch, so a clicked id never reaches the selection routes
    // below.
    if (notification == Notification::Clicked) {
        switch (id) {
        case ids::MaleRadio:
        case ids::FemaleRadio:
        case ids::AnyGenderRadio:
        case ids::BlademasterRadio:
        case ids::GunnerRadio:
        case ids::AnyClassRadio:
            onFilterRadio(id);
            return;
        case ids::SaveButton:
            saveSet();
            return;
        case ids::LoadButton:
            loadSet();
            return;
        case ids::ReportButton:
            writeReport();
            return;
        case ids::SetFinderButton:
            platform_.openSetFinder();
            return;
        case ids::MaterialListButton:
            showMaterialList();
            return;
        case ids::CloseButton:
            exchangeRead(); // the window closes afterwards
            return;
        default:
            return;
        }
    }
    if (notification == Notification::DoubleClicked) {
        if (int part = indexIn(ids::SearchResultList, id); part >= 0)
            pickSearchResult(AllParts[static_cast<size_t>(part)]);
        return;
    }
    // Only selection changes get this far. The id tables are tried in turn, and the first one
    // holding the id decides the handler.
    if (int part = indexIn(ids::PieceCombo, id); part >= 0) {
        onPieceSelected(AllParts[static_cast<size_t>(part)]);
        return;
    }
    if (int part = indexIn(ids::LevelCombo, id); part >= 0) {
        onLevelSelected(AllParts[static_cast<size_t>(part)]);
        return;
    }
    // Slot combos are a table per part, so the outer index gives the part and the position found
    // inside it gives the slot.
    for (int part = 0; part < PartCount; ++part) {
        if (int slot = indexIn(ids::SlotCombo[static_cast<size_t>(part)], id); slot >= 0) {
            onSlotSelected(AllParts[static_cast<size_t>(part)], slot);
            return;
        }
    }
    if (int slot = indexIn(ids::WeaponSlotCombo, id); slot >= 0) {
        onWeaponSlotSelected(slot);
        return;
    }
    if (id == ids::SkillSearchCombo)
        runSkillSearch();
    // The hidden second skill combo, the skill lists and the edits have no handler.
}

void SimulatorDialog::exchangeRead()
{
    // Grid cells have consecutive ids from GridFirst, in the same order as statGrid; exchangeShow
    // relies on the same layout.
    for (int i = 0; i < StatRowCount * StatColumnCount; ++i)
        build_.statGrid[static_cast<size_t>(i)] = parseNumber(controls_.editText(ids::GridFirst + i));
    details_.name = controls_.editText(ids::DetailName);
    details_.rarity = parseNumber(controls_.editText(ids::DetailRarity));
    for (size_t j = 0; j < MaterialsPerLevel; ++j) {
        details_.material[j] = controls_.editText(ids::DetailMaterial[j]);
        details_.materialCount[j] = parseNumber(controls_.editText(ids::DetailMaterialCount[j]));
    }
    details_.price = parseNumber(controls_.editText(ids::DetailPrice));
    details_.slotsNeeded = parseNumber(controls_.editText(ids::DetailSlotsNeeded));
    for (size_t r = 0; r < ids::DetailSkillRows; ++r) {
        details_.skillName[r] = controls_.editText(ids::DetailSkillName[r]);
        details_.skillPoints[r] = parseNumber(controls_.editText(ids::DetailSkillPoints[r]));
    }
}

void SimulatorDialog::exchangeShow()
{
    for (int i = 0; i < StatRowCount * StatColumnCount; ++i)
        controls_.setEditText(ids::GridFirst + i, std::to_string(build_.statGrid[static_cast<size_t>(i)]));
    controls_.setEditText(ids::DetailName, details_.name);
    controls_.setEditText(ids::DetailRarity, std::to_string(details_.rarity));
    for (size_t j = 0; j < MaterialsPerLevel; ++j) {
        controls_.setEditText(ids::DetailMaterial[j], details_.material[j]);
        controls_.setEditText(ids::DetailMaterialCount[j], std::to_string(details_.materialCount[j]));
    }
    controls_.setEditText(ids::DetailPrice, std::to_string(details_.price));
    controls_.setEditText(ids::DetailSlotsNeeded, std::to_string(details_.slotsNeeded));
    for (size_t r = 0; r < ids::DetailSkillRows; ++r) {
        controls_.setEditText(ids::DetailSkillName[r], details_.skillName[r]);
        controls_.setEditText(ids::DetailSkillPoints[r], std::to_string(details_.skillPoints[r]));
    }
}

void SimulatorDialog::onFilterRadio(int radioId)
{
    static constexpr std::pair<int, GenderFilter> GenderRadios[]
        = { { ids::MaleRadio, Male }, { ids::FemaleRadio, Female }, { ids::AnyGenderRadio, AnyGender } };
    static constexpr std::pair<int, ClassFilter> ClassRadios[] = { { ids::BlademasterRadio, Blademaster },
        { ids::GunnerRadio, Gunner }, { ids::AnyClassRadio, AnyClass } };
    exchangeRead();
    // Takes either filter by reference. Choosing the value already set does nothing, so the
    // current build survives a click on the checked radio. Otherwise the member must be assigned
    // first, since applyFilters is passed both members.
    auto change = [&](auto& filter, auto value) {
        if (filter == value)
            return;
        filter = value;
        applyFilters(gender_, class_);
        resetView();
        // The show inside applyFilters ran before resetView emptied the detail fields, so a second
        // one is needed to bring the edits up to date.
        exchangeShow();
    };
    for (const auto& [id, value] : GenderRadios)
        if (id == radioId)
            change(gender_, value);
    for (const auto& [id, value] : ClassRadios)
        if (id == radioId)
            change(class_, value);
}

// Changes the working catalogues but neither stores the filters nor refills a combo. Callers
// follow it with resetView, as the old combo rows would otherwise name rows of the previous
// catalogues.
void SimulatorDialog::applyFilters(GenderFilter gender, ClassFilter fightingClass)
{
    applyFilterPasses(catalogue_, gender, fightingClass);
    exchangeShow();
}

void SimulatorDialog::fillCombo(int id, ComboKind kind)
{
    controls_.clear(id);
    switch (kind) {
    case ComboKind::HeadPieces:
    case ComboKind::BodyPieces:
    case ComboKind::ArmsPieces:
    case ComboKind::WaistPieces:
    case ComboKind::LegsPieces: {
        // The piece kinds 1..5 double as BodyPart values, hence the plain cast; renumbering either
        // enum breaks it. Combo row i is working row i, so nothing may be skipped or sorted here.
        const PartCatalogue& working = catalogue_.workingOf(static_cast<BodyPart>(static_cast<int>(kind)));
        for (int i = 0; i < working.count; ++i)
            controls_.append(id, working.records[static_cast<size_t>(i)].name);
        break;
    }
    case ComboKind::SkillSearch:
    case ComboKind::SecondSkill:
        for (const std::string& name : catalogue_.skillNames)
            controls_.append(id, name);
        break;
    case ComboKind::Levels:
        for (int level = 0; level < LevelCount; ++level)
            controls_.append(id, levelText(level));
        // Row 0, level "1", is selected at once; the piece and skill combos are filled without a
        // selection.
        controls_.select(id, 0);
        break;
    case ComboKind::Decorations:
        for (const Decoration& decoration : decorationTable())
            controls_.append(id, decoration.name);
        controls_.select(id, 0);
        break;
    }
}

// Puts every control and the state behind it back to the start for the current working catalogues.
// The bound edits are not written here; they follow at the next exchangeShow.
void SimulatorDialog::resetView()
{
    checkFilterRadios();

    // Part 0 becomes kind 1, HeadPieces, and part 4 becomes kind 5, LegsPieces.
    for (int part = 0; part < PartCount; ++part)
        fillCombo(ids::PieceCombo[static_cast<size_t>(part)], static_cast<ComboKind>(part + 1));
    fillCombo(ids::SkillSearchCombo, ComboKind::SkillSearch);
    fillCombo(ids::SecondSkillCombo, ComboKind::SecondSkill);
    for (int id : ids::LevelCombo)
        fillCombo(id, ComboKind::Levels);
    for (const auto& slots : ids::SlotCombo)
        for (int id : slots)
            fillCombo(id, ComboKind::Decorations);
    for (int id : ids::WeaponSlotCombo)
        fillCombo(id, ComboKind::Decorations);

    // The stored rows belonged to the lists just replaced. This has to come before
    // showSlotWarnings, which judges the slots from the build.
    resetBuild(build_);

    // Only the armour slot combos are disabled; the weapon's stay as they are.
    for (const auto& slots : ids::SlotCombo)
        for (int id : slots)
            controls_.enable(id, false);
    showSlotWarnings();

    for (int id : ids::SearchResultList) {
        controls_.clear(id);
        controls_.append(id, std::string());
    }
    for (int id : { ids::SkillDetailList, ids::ActiveSkillList, ids::DecorationList }) {
        controls_.clear(id);
        controls_.append(id, std::string());
    }
    // The lists now hold one empty row that stands for no piece, so the rows of the last search
    // must go with them.
    searchRows_.fill(std::nullopt);

    clearDetails();
}

// Each button is set from a comparison with the filter, so checking one also unchecks the others
// of its group.
void SimulatorDialog::checkFilterRadios()
{
    controls_.check(ids::AnyGenderRadio, gender_ == AnyGender);
    controls_.check(ids::MaleRadio, gender_ == Male);
    controls_.check(ids::FemaleRadio, gender_ == Female);
    controls_.check(ids::AnyClassRadio, class_ == AnyClass);
    controls_.check(ids::BlademasterRadio, class_ == Blademaster);
    controls_.check(ids::GunnerRadio, class_ == Gunner);
}

// Resets only the fields: the edits keep their old text until exchangeShow, which then writes
// empty names and "0" for the numbers.
void SimulatorDialog::clearDetails()
{
    details_ = DetailPanel {};
    controls_.enable(ids::DetailSlotsNeeded, false);
}

void SimulatorDialog::setCaptionForFile(const std::string& path)
{
    // Built from the constant each time, so a second file replaces the first path instead of being
    // added after it.
    controls_.setCaption(std::string(Caption) + " - " + path);
}

} // namespace varn

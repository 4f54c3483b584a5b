#pragma once

// The main window's logic, without any toolkit.
//
// How an event flows: the toolkit layer (or a test) reports a user's choice as notify(id, kind).
// The routing table sends it to a handler, which runs the data exchange *read* (edits to bound
// fields), stores the chosen row in the BuildState, has the evaluation bring the derived values
// up to date (slot rules, defence and resistances, skill points, totals, both skill lists), fills
// the detail panel, and ends with the exchange *show* (bound fields to edits). Every write to a
// control goes through the Controls operations; the program's own selections raise no
// notification. Desktop services (file dialogs, error box, opening the report, the material list
// window, the clipboard) go through Platform.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/armor_piece.h"
#include "catalogue/catalogue_reader.h"
#include "catalogue/filters.h"
#include "evaluation/build_state.h"
#include "window/control_ids.h"
#include "window/owned_pieces.h"

namespace varn {

class Controls;
class Platform;
struct StoredSet;

enum class Notification { Clicked, SelectionChanged, DoubleClicked };

// Bound fields of the detail panel, shown in the edits of the bottom left.
struct DetailPanel {
    std::string name;
    int rarity = 0;
    std::array<std::string, MaterialsPerLevel> material;
    std::array<int, MaterialsPerLevel> materialCount {};
    int price = 0;
    int slotsNeeded = 0;
    std::array<std::string, ids::DetailSkillRows> skillName;
    std::array<int, ids::DetailSkillRows> skillPoints {};
};

// What fillCombo puts into a combo.
enum class ComboKind {
    HeadPieces = 1,
    BodyPieces,
    ArmsPieces,
    WaistPieces,
    LegsPieces,
    SkillSearch,
    SecondSkill,
    Levels,
    Decorations
};

// Outcome of a set file command: ok, or the message shown to the user.
struct CommandResult {
    bool ok = true;
    std::string message; // UTF-8, names the file and the reason
};

// Per part, the working-catalogue rows that the last skill search listed, in list order; nothing
// while the list holds only the empty row of a reset.
using SearchRows = std::array<std::optional<std::vector<int>>, PartCount>;

class SimulatorDialog {
public:
    static constexpr const char* Caption = "VARN スキルシミュレータ"; // UTF-8
    static constexpr const char* ReportFileName = "Tessel.txt";

    // `reportFolder` is where the text report goes: the folder the program started in.
    SimulatorDialog(
        Controls& controls, Platform& platform, GameCatalogue& catalogue, std::string reportFolder);
    ~SimulatorDialog();

    // Start-up: filters to any, catalogues blank, the catalogue file read, every control filled.
    // A file that cannot be read leaves empty catalogues; the caller tells the user.
    CatalogueLoadResult initialise(const std::string& cataloguePath = CatalogueFileName);

    // A user's action on control `id`, routed as the window's routing table says.
    void notify(int id, Notification notification);

    // Data exchange of the bound fields (the 36 grid cells and the detail panel).
    void exchangeRead();
    void exchangeShow();

    // Gender and class filter.
    void onFilterRadio(int radioId);
    void applyFilters(GenderFilter gender, ClassFilter fightingClass);
    void fillCombo(int id, ComboKind kind);
    void resetView();

    // Selection handlers and the detail panel.
    void onPieceSelected(BodyPart part);
    void onLevelSelected(BodyPart part);
    void onSlotSelected(BodyPart part, int slot); // slot 0..2
    void onWeaponSlotSelected(int slot); // slot 0..2
    void showDetails(int subject); // 1..5 pieces, 6..23 slots

    // Skill search.
    void runSkillSearch();
    void pickSearchResult(BodyPart part);

    // Set files and the report. The commands ask the platform for a path and report failures
    // to it; the *To/From variants do the work for a known path.
    void saveSet();
    void loadSet();
    void writeReport();
    CommandResult saveSetTo(const std::string& path);
    CommandResult loadSetFrom(const std::string& path);
    // Puts a set into the window with the steps of a set-file load: its filters, pieces, levels
    // and decorations, everything else rebuilt from them. A value out of range refuses the set
    // (the message says which, in UTF-8) and changes nothing.
    CommandResult takeSet(const StoredSet& set);
    CommandResult writeReportFile();
    void refreshFromState();
    // Where the report goes, as a full path.
    std::string reportPath() const;

    // 素材リスト: the materials and price of the whole set, shown by the desktop.
    void showMaterialList();
    // コピー: the set as a short UTF-8 text onto the clipboard.
    void copyShareText();

    // 所持防具: the pieces the player owns, kept in the owned-pieces file beside the catalogue
    // (read by initialise). Each change is saved at once; a file that could not be read is never
    // written over, so fixing it by hand loses nothing.
    const OwnedPieces& ownedPieces() const { return owned_; }
    const std::string& ownedPath() const { return ownedPath_; }
    // Why the file could not be read at start-up (UTF-8), if it could not.
    const std::optional<std::string>& ownedFileProblem() const { return ownedProblem_; }
    // Replaces the list and saves it; on failure (why in the message) the list stays as it was.
    CommandResult setOwnedPieces(OwnedPieces owned);
    // Marks the piece chosen for the part as owned, made to the level chosen for it.
    CommandResult markChosenPieceOwned(BodyPart part);
    // The levels of the set on show that are made already.
    MadeLevels madeLevels() const;
    // Whether 素材リスト leaves out what is made already; changing it shows the list again.
    bool materialsLeaveOutMade() const { return materialsLeaveOutMade_; }
    void setMaterialsLeaveOutMade(bool leaveOut);

    GenderFilter genderFilter() const { return gender_; }
    ClassFilter classFilter() const { return class_; }
    const BuildState& build() const { return build_; }
    const DetailPanel& details() const { return details_; }
    const GameCatalogue& catalogue() const { return catalogue_; }
    const SearchRows& searchRows() const { return searchRows_; }
    const std::string& reportFolder() const { return reportFolder_; }

private:
    void clearDetails();
    // Exactly one radio button of each group checked, as the filters say.
    void checkFilterRadios();
    // Enables the part's first `usable` slot combos and empties and disables the rest; nothing
    // changes when the piece's slot count is outside 0..3.
    void showSlotCombos(BodyPart part, std::optional<int> usable);
    // The skill detail and activated-skill lists from the build state.
    void showSkillLists();
    // Marks the slot combos of every piece (and the weapon) whose decorations need more slots
    // than it has; unmarks the others.
    void showSlotWarnings();
    void showPieceDetails(BodyPart part);
    void showDecorationDetails(int decorationRow);
    void setCaptionForFile(const std::string& path);
    void loadOwnedPieces(const std::string& cataloguePath);

    Controls& controls_;
    Platform& platform_;
    GameCatalogue& catalogue_;
    std::string reportFolder_;
    GenderFilter gender_ = AnyGender;
    ClassFilter class_ = AnyClass;
    BuildState build_;
    DetailPanel details_;
    // Every change of the working catalogues resets the view and with it these rows, so they
    // always name rows of the catalogues the lists were made from.
    SearchRows searchRows_;
    OwnedPieces owned_;
    std::string ownedPath_;
    std::optional<std::string> ownedProblem_;
    bool materialsLeaveOutMade_ = false;
};

} // namespace varn

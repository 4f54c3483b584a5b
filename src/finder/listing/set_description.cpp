/*
 * Turns a set the finder found into what a listing shows: piece names, free slots, decorations,
 * totals and activated skills, and into a stored selection that can be kept. The totals are not
 * added up here: the set is laid out as a build, evaluateBuild works on it, and the description is
 * read back from the result. A describer prepares its row lookup and scratch catalogue once and
 * reuses them for each set, so two describe calls must not run on the same object at once. The
 * stored form skips the evaluation and copies rows and decorations as they are.
 */
#include "catalogue/decorations.h"
#include "evaluation/build_evaluation.h"
#include "finder/finder.h"

namespace varn::finder::VARN_FINDER_BUILD {
namespace {

// Levels count from 1 and the slot counts from 0, so level 1 reads entry 0.
int usableSlots(const ArmorPiece& piece, int level)
{
    return std::clamp(piece.slotCount[static_cast<size_t>(level - 1)], 0, SlotsPerPiece);
}

// Adds slot sizes, not decorations: two decorations of sizes 1 and 2 take 3 slots.
int slotsTaken(const std::vector<int>& decorations)
{
    int taken = 0;
    for (int row : decorations)
        taken += decorationTable()[static_cast<size_t>(row)].slotSize;
    return taken;
}

} // namespace

SetDescriber::SetDescriber(const GameCatalogue& catalogue, const SearchOptions& options)
    : catalogue_(catalogue)
    , options_(options)
    , scratch_(std::make_unique<GameCatalogue>())
{
    // A set's rows number only the pieces the gender and class filters keep. Pushing the kept
    // master indexes in order makes a row the position in this list: if master records 0, 2 and 5
    // are kept, row 2 is record 5.
    for (int p = 0; p < PartCount; ++p) {
        const PartCatalogue& master = catalogue.master[static_cast<size_t>(p)];
        for (int m = 0; m < master.count; ++m)
            if (keptByFilters(master.records[static_cast<size_t>(m)], options.gender, options.fightingClass))
                masterOfRow_[static_cast<size_t>(p)].push_back(m);
    }
    // The evaluation is handed the scratch catalogue alone, so the real skill names go into it,
    // after the reset.
    scratch_->resetAll();
    scratch_->skillNames = catalogue.skillNames;
}

SetDescriber::~SetDescriber() = default;

SetDescription SetDescriber::describe(const FoundSet& set)
{
    // The evaluation reads nothing but the chosen records, so each piece sits at row 1 of an
    // otherwise blank scratch catalogue instead of at its own row of a full copy.
    BuildState build;
    SetDescription description;
    for (int p = 0; p < PartCount; ++p) {
        const size_t at = static_cast<size_t>(p);
        // Row 0 is looked up too, and a row beyond the filtered list throws std::out_of_range.
        const ArmorPiece& piece
            = catalogue_.master[at]
                  .records[static_cast<size_t>(masterOfRow_[at].at(static_cast<size_t>(set.rows[at])))];
        PartCatalogue& working = scratch_->working[at];
        working.records[1] = piece;
        working.count = 2;
        PartSelection& selection = build.parts[at];
        // Row 0 means no piece and stays 0; every other row becomes 1, where the piece was just
        // put.
        selection.pieceIndex = set.rows[at] == 0 ? 0 : 1;
        selection.level = options_.level - 1;
        const std::vector<int>& decorations = set.decorations[at];
        // One entry per decoration, whatever its size; the second bound keeps the writes inside
        // the selection.
        for (size_t slot = 0; slot < decorations.size() && slot < SlotsPerPiece; ++slot)
            selection.slotChoice[slot] = decorations[slot];
        description.pieceNames[at] = set.rows[at] == 0 ? std::string() : piece.name;
        // A marked piece other than the body gives its slots nothing, so it has none to leave.
        const bool marked = piece.isBodyRepeat() && p != partSlot(BodyPart::Body);
        description.freeSlots[at] = (marked ? 0 : usableSlots(piece, options_.level)) - slotsTaken(decorations);
    }
    const std::vector<int>& weapon = set.decorations[PartCount];
    for (size_t slot = 0; slot < weapon.size() && slot < SlotsPerPiece; ++slot)
        build.weaponSlotChoice[slot] = weapon[slot];
    description.freeSlots[PartCount] = options_.weaponSlots - slotsTaken(weapon);

    evaluateBuild(build, *scratch_);

    for (size_t pool = 0; pool <= PartCount; ++pool)
        for (int row : set.decorations[pool])
            description.decorationNames[pool].push_back(decorationTable()[static_cast<size_t>(row)].name);
    description.defence = build.statGrid[static_cast<size_t>(statCell(DefenceRow, TotalColumn))];
    // Relies on the resistance rows following FireRow in the grid in element order.
    for (int k = 0; k < ResistanceCount; ++k)
        description.resistance[static_cast<size_t>(k)]
            = build.statGrid[static_cast<size_t>(statCell(FireRow + k, TotalColumn))];
    description.activatedSkills = build.activatedSkills;
    description.skillTotals = build.points(PointRow::Total);
    // Kept in the order of the targets, since shortfallText pairs the two by index. A target of 10
    // with 8 points gives 2; with 13 it gives 0.
    for (const Target& target : options_.targets)
        description.shortfall.push_back(
            std::max(0, target.points - build.points(PointRow::Total)[static_cast<size_t>(target.system)]));
    return description;
}

// Filters the whole catalogue for a single set; for many sets, keep one SetDescriber.
SetDescription describeSet(const GameCatalogue& catalogue, const SearchOptions& options, const FoundSet& set)
{
    return SetDescriber(catalogue, options).describe(set);
}

// Targets already met are left out: shortfalls 0, 3 and 5 for A, B and C give "B -3 C -5", and the
// text is empty when none falls short.
std::string shortfallText(
    const GameCatalogue& catalogue, const SearchOptions& options, const SetDescription& description)
{
    std::string text;
    for (size_t t = 0; t < options.targets.size() && t < description.shortfall.size(); ++t) {
        if (description.shortfall[t] <= 0)
            continue;
        if (!text.empty())
            text += ' ';
        text += catalogue.skillNames[static_cast<size_t>(options.targets[t].system)] + " -"
            + std::to_string(description.shortfall[t]);
    }
    return text;
}

StoredSet toStoredSet(const SearchOptions& options, const FoundSet& set)
{
    StoredSet stored;
    stored.gender = options.gender;
    stored.fightingClass = options.fightingClass;
    for (size_t p = 0; p < PartCount; ++p) {
        PartSelection& selection = stored.parts[p];
        // The filtered row itself, not the 0 or 1 used by describe, so it can only be resolved
        // with the gender and class stored beside it.
        selection.pieceIndex = set.rows[p];
        selection.level = options.level - 1;
        for (size_t slot = 0; slot < set.decorations[p].size() && slot < SlotsPerPiece; ++slot)
            selection.slotChoice[slot] = set.decorations[p][slot];
    }
    for (size_t slot = 0; slot < set.decorations[PartCount].size() && slot < SlotsPerPiece; ++slot)
        stored.weaponSlotChoice[slot] = set.decorations[PartCount][slot];
    return stored;
}

} // namespace varn::finder::VARN_FINDER_BUILD

/*
 * Holds the pinned sets and works out the table that compares them. Each set is first reduced to
 * plain values, one after the other because they share a single scratch catalogue that is filtered
 * again for each. The rows are built only once all values are there, since the skill and material
 * rows depend on what the sets have between them. Cells are compared as text to mark the rows that
 * differ. A set that fails its check keeps its column, so cells and headings stay aligned.
 */
#include "window/set_comparison.h"

#include <algorithm>
#include <map>

#include "catalogue/decorations.h"
#include "catalogue/skill_effects.h"
#include "evaluation/build_evaluation.h"
#include "evaluation/material_list.h"
#include "text/cp932.h"

namespace varn {
namespace {

constexpr const char* Nothing = "—";

// One set's values, keyed as the rows will be.
struct SetValues {
    // Also serves as the flag for a failed set: when it is not empty, the other fields keep their
    // defaults and must not be shown.
    std::string problem; // the catalogue cannot take the set
    std::array<std::string, PartCount> pieces;
    std::array<std::string, PartCount + 1> decorations; // the weapon's last
    std::array<int, StatRowCount> stats {};
    std::map<int, std::string> skills; // by system: the effect
    std::string freeSlots;
    int cost = 0;
    std::vector<MaterialNeed> materials;
};

// Row 0 is an empty slot and is skipped; when every slot is empty the cell shows the dash.
std::string decorationNames(const std::array<int, SlotsPerPiece>& slots)
{
    std::string names;
    for (int row : slots)
        if (row != 0)
            names += (names.empty() ? "" : "、")
                + text::toUtf8(decorationTable()[static_cast<size_t>(row)].name);
    return names.empty() ? Nothing : names;
}

SetValues valuesOf(const PinnedSet& pinned, GameCatalogue& scratch, const OwnedLevels& owned)
{
    SetValues values;
    std::variant<CheckedSet, std::string> checked = checkStoredSet(pinned.set, scratch);
    if (const std::string* why = std::get_if<std::string>(&checked)) {
        values.problem = *why;
        return values;
    }
    const CheckedSet& set = std::get<CheckedSet>(checked);
    // `scratch` may still follow the previous set's filters, so its working catalogues are derived
    // for this set before anything is evaluated or looked up in them.
    applyFilterPasses(scratch, set.gender, set.fightingClass);
    BuildState build;
    build.parts = set.parts;
    build.weaponSlotChoice = set.weaponSlotChoice;
    // Has to come before the reads of slots, stats and points below, which take their results from
    // `build`.
    evaluateBuild(build, scratch);

    std::string free;
    int freeTotal = 0;
    for (BodyPart part : AllParts) {
        const size_t p = static_cast<size_t>(partSlot(part));
        const PartSelection& selection = build.parts[p];
        const ArmorPiece& piece = selectedPiece(build, scratch, part);
        // Piece index 0 means no piece. Levels are stored from 0 and shown from 1, so level 0
        // reads Lv1.
        values.pieces[p] = selection.pieceIndex == 0
            ? std::string(Nothing)
            : text::toUtf8(piece.name) + " Lv" + std::to_string(selection.level + 1);
        values.decorations[p] = decorationNames(selection.slotChoice);
        // A marked piece other than the body gives its slots nothing, so it has none to leave.
        const SlotUse use = slotUse(build, scratch, part);
        const bool marked = piece.isBodyRepeat() && part != BodyPart::Body;
        // A part without an offered count leaves nothing. One that needs more than it offers, say
        // 2 of 1, counts as 0 rather than -1, so it takes nothing off the other parts' total.
        const int left = marked || !use.offered ? 0 : std::max(0, *use.offered - use.needed);
        freeTotal += left;
        free += std::string(free.empty() ? "" : " ") + partNameUtf8(part) + std::to_string(left);
    }
    values.decorations[PartCount] = decorationNames(build.weaponSlotChoice);
    // The weapon's slots come from the pin, not the catalogue: planned for 3 with 2 needed, it
    // leaves 1.
    const int weaponLeft = std::max(0, pinned.weaponSlots - weaponSlotUse(build).needed);
    freeTotal += weaponLeft;
    // The total stands first, then each part's share. Two sets with the same total spread over
    // different parts give different texts, so the row is marked as differing.
    values.freeSlots = std::to_string(freeTotal) + "（" + free + " 武器" + std::to_string(weaponLeft) + "）";

    for (size_t row = 0; row < StatRowCount; ++row)
        values.stats[row] = build.statGrid[static_cast<size_t>(statCell(static_cast<int>(row), TotalColumn))];
    const SkillPoints& total = build.points(PointRow::Total);
    // Only systems with an effect get a key; a missing key later becomes the dash.
    for (int system = 0; system < SkillSystemCount; ++system)
        if (const std::optional<std::string> effect
            = lookUpEffect(system, total[static_cast<size_t>(system)]))
            values.skills[system] = text::toUtf8(*effect);

    // Works out from `owned` which levels are already made, under this set's own gender and class,
    // so that the price and materials below cover what is still to make.
    const MadeLevels made = madeLevelsOf(build.parts, set.gender, set.fightingClass, scratch, owned);
    MaterialList list = buildMaterialList(build, scratch, made);
    values.cost = list.totalPrice;
    values.materials = std::move(list.materials);
    return values;
}

// Two pins are the same when they would be saved as the same bytes and were planned for the same
// weapon slots; where they came from does not count.
bool sameStoredSet(const PinnedSet& a, const PinnedSet& b)
{
    return a.weaponSlots == b.weaponSlots && encodeSetFile(a.set) == encodeSetFile(b.set);
}

} // namespace

// The repeat is looked for before the limit, so pinning a set again while four are held reports
// the repeat.
std::optional<std::string> SetPins::pin(PinnedSet set)
{
    if (std::any_of(
            sets_.begin(), sets_.end(), [&](const PinnedSet& pinned) { return sameStoredSet(pinned, set); }))
        return std::string("このセットはもう比較に入っています");
    if (sets_.size() >= Most)
        return "比較できるのは " + std::to_string(Most) + " セットまでです。ほかのセットを外してください";
    sets_.push_back(std::move(set));
    return std::nullopt;
}

// An index past the end is ignored.
void SetPins::unpin(size_t index)
{
    if (index < sets_.size())
        sets_.erase(sets_.begin() + static_cast<std::ptrdiff_t>(index));
}

Comparison compareSets(const std::vector<PinnedSet>& sets, GameCatalogue& scratch, const OwnedLevels& owned)
{
    Comparison comparison;
    std::vector<SetValues> values;
    for (size_t i = 0; i < sets.size(); ++i) {
        values.push_back(valuesOf(sets[i], scratch, owned));
        comparison.headings.push_back(std::to_string(i + 1) + " " + sets[i].origin);
    }
    // Adds one cell for each set, in the order of the headings. `cellOf` is not called for a
    // failed set, whose values were never filled in.
    const auto addRow = [&](ComparisonRow::Kind kind, std::string label, auto cellOf) {
        ComparisonRow row { kind, std::move(label), {}, false };
        for (const SetValues& set : values)
            row.cells.push_back(set.problem.empty() ? cellOf(set) : std::string(Nothing));
        // If the cells are not all equal, some neighbouring pair differs, so checking neighbours
        // is enough: 5, 5, 7 is caught at the second pair. A failed set's dash counts as a value
        // here.
        row.differs = row.cells.size() > 1
            && std::adjacent_find(row.cells.begin(), row.cells.end(), std::not_equal_to<>())
                != row.cells.end();
        comparison.rows.push_back(std::move(row));
    };

    for (BodyPart part : AllParts) {
        const size_t p = static_cast<size_t>(partSlot(part));
        addRow(ComparisonRow::Kind::Piece, partNameUtf8(part),
            [p](const SetValues& set) { return set.pieces[p]; });
        addRow(ComparisonRow::Kind::Decorations, std::string(partNameUtf8(part)) + " 装飾品",
            [p](const SetValues& set) { return set.decorations[p]; });
    }
    addRow(ComparisonRow::Kind::Decorations, "武器 装飾品",
        [](const SetValues& set) { return set.decorations[PartCount]; });
    static const char* const StatNames[StatRowCount]
        = { "防御力", "火耐性", "水耐性", "雷耐性", "龍耐性", "氷耐性" };
    for (size_t row = 0; row < StatRowCount; ++row)
        addRow(ComparisonRow::Kind::Stat, StatNames[row],
            [row](const SetValues& set) { return std::to_string(set.stats[row]); });

    // Every system some set activates, in system order.
    std::vector<int> systems;
    for (const SetValues& set : values)
        for (const auto& [system, effect] : set.skills)
            systems.push_back(system);
    // unique() removes only neighbouring repeats, so the sort must come first: 7, 3, 7 becomes 3,
    // 7, 7 and then 3, 7.
    std::sort(systems.begin(), systems.end());
    systems.erase(std::unique(systems.begin(), systems.end()), systems.end());
    for (int system : systems)
        addRow(ComparisonRow::Kind::Skill, text::toUtf8(scratch.skillNames[static_cast<size_t>(system)]),
            [system](const SetValues& set) {
                const auto found = set.skills.find(system);
                return found == set.skills.end() ? std::string(Nothing) : found->second;
            });

    addRow(
        ComparisonRow::Kind::FreeSlots, "空きスロット", [](const SetValues& set) { return set.freeSlots; });
    addRow(ComparisonRow::Kind::Cost, "費用",
        [](const SetValues& set) { return std::to_string(set.cost) + "ｚ"; });

    // Every material some set still needs, most needed over all sets first, then by name.
    std::map<std::string, int> need;
    // Sums the counts over all sets: 3 in one and 2 in another rank the material at 5, while its
    // cells still show 3 and 2.
    for (const SetValues& set : values)
        for (const MaterialNeed& material : set.materials)
            need[material.name] += material.count;
    std::vector<std::pair<std::string, int>> materials(need.begin(), need.end());
    // The map hands the materials over sorted by name, and a stable sort keeps that order among
    // equal counts.
    std::stable_sort(
        materials.begin(), materials.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    // A named reference, since clang 14 cannot capture a structured binding.
    for (const auto& material : materials) {
        const std::string& name = material.first;
        // Capturing `name` by reference is enough, because addRow calls the lambda before it
        // returns.
        addRow(ComparisonRow::Kind::Material, "素材 " + text::toUtf8(name), [&name](const SetValues& set) {
            for (const MaterialNeed& material : set.materials)
                if (material.name == name)
                    return std::to_string(material.count);
            return std::string(Nothing);
        });
    }

    // The cells of a failed set hold only dashes, so its heading is where the reason appears.
    for (size_t i = 0; i < values.size(); ++i)
        if (!values[i].problem.empty())
            comparison.headings[i] += "（" + values[i].problem + "）";
    return comparison;
}

} // namespace varn

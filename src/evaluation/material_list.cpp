/*
 * Turns a build's chosen pieces and decorations into a shopping list and a price. Both
 * buildMaterialList overloads end in one MaterialTally, which merges recipe positions by name, is
 * fed the pieces first and the decorations after, and is sorted once at the end. remainingCost
 * walks the same choices separately and adds only prices.
 */
#include "evaluation/material_list.h"

#include <algorithm>
#include <map>

#include "catalogue/decorations.h"
#include "evaluation/saturating.h"
#include "text/cp932.h"

namespace varn {
namespace {

// Adds up the recipes in the order the set lists its pieces and decorations, so that the users of
// a material come out in that order too.
class MaterialTally {
public:
    void add(const std::string& user, const std::string& name, int count)
    {
        if (isNoMaterial(name, count))
            return;
        // A new name gets the index its entry is about to have, so the push must follow at once.
        // The indices hold until finish() sorts needs_.
        auto [entry, isNew] = index_.try_emplace(name, needs_.size());
        if (isNew)
            needs_.push_back({ name, 0, {} });
        // Taken after the push_back, which may move the entries and would leave an earlier
        // reference dangling.
        MaterialNeed& need = needs_[entry->second];
        need.count = saturatingAdd(need.count, count);
        // A piece may ask for one material at several levels, and a decoration may sit in several
        // slots: the count grows each time, the user is listed once.
        if (std::find(need.users.begin(), need.users.end(), user) == need.users.end())
            need.users.push_back(user);
    }

    void addDecoration(int row)
    {
        if (row == 0)
            return;
        const Decoration& decoration = decorationTable()[static_cast<size_t>(row)];
        for (size_t j = 0; j < MaterialsPerLevel; ++j)
            add(decoration.name, decoration.materialName[j], decoration.materialCount[j]);
        price_ = saturatingAdd(price_, decoration.price);
    }

    // Levels from..level (indices 0..6); none when `from` lies above.
    void addPiece(const ArmorPiece& piece, int from, int level)
    {
        // `from` is a count of made levels and so also the index of the first unmade one: with 2
        // made and level 4, indices 2, 3 and 4 are added.
        for (size_t l = static_cast<size_t>(std::max(from, 0)); l <= static_cast<size_t>(level); ++l) {
            for (size_t j = 0; j < MaterialsPerLevel; ++j)
                add(piece.name, piece.materialName[l][j], piece.materialCount[l][j]);
            price_ = saturatingAdd(price_, piece.price[l]);
        }
    }

    MaterialList finish()
    {
        // std::string compares bytes as unsigned char: names are ordered by their code page 932
        // bytes, ASCII before the double-byte characters.
        std::sort(needs_.begin(), needs_.end(), [](const MaterialNeed& a, const MaterialNeed& b) {
            // Names are unique here, so no two entries tie and the unstable sort still gives one
            // fixed order.
            if (a.count != b.count)
                return a.count > b.count;
            return a.name < b.name;
        });
        // Empties needs_ while index_ keeps its old positions, so nothing may be added afterwards.
        return { std::move(needs_), price_ };
    }

private:
    std::vector<MaterialNeed> needs_;
    std::map<std::string, size_t> index_;
    int price_ = 0;
};

} // namespace

bool isNoMaterial(const std::string& name, int count)
{
    static const std::string emptyMark = text::cp932("－");
    return count <= 0 || name.empty() || name == emptyMark || name == "0";
}

MaterialList buildMaterialList(const BuildState& build, const GameCatalogue& catalogue)
{
    return buildMaterialList(build, catalogue, MadeLevels {});
}

MaterialList buildMaterialList(
    const BuildState& build, const GameCatalogue& catalogue, const MadeLevels& made)
{
    MaterialTally tally;
    for (BodyPart part : AllParts)
        tally.addPiece(selectedPiece(build, catalogue, part), made[static_cast<size_t>(partSlot(part))],
            build.part(part).level);
    for (const PartSelection& selection : build.parts)
        for (int row : selection.slotChoice)
            tally.addDecoration(row);
    for (int row : build.weaponSlotChoice)
        tally.addDecoration(row);
    return tally.finish();
}

int remainingCost(const BuildState& build, const GameCatalogue& catalogue, const MadeLevels& made)
{
    // Keep the order of additions the same as in buildMaterialList: saturating sums can depend on
    // it. INT_MAX + 1 - 1 gives INT_MAX - 1, but INT_MAX - 1 + 1 gives INT_MAX.
    int cost = 0;
    for (BodyPart part : AllParts) {
        const ArmorPiece& piece = selectedPiece(build, catalogue, part);
        const int level = build.part(part).level;
        for (int l = std::max(made[static_cast<size_t>(partSlot(part))], 0); l <= level; ++l)
            cost = saturatingAdd(cost, piece.price[static_cast<size_t>(l)]);
    }
    const auto addDecorations = [&](const std::array<int, SlotsPerPiece>& slots) {
        for (int row : slots)
            if (row != 0)
                cost = saturatingAdd(cost, decorationTable()[static_cast<size_t>(row)].price);
    };
    for (const PartSelection& selection : build.parts)
        addDecorations(selection.slotChoice);
    addDecorations(build.weaponSlotChoice);
    return cost;
}

} // namespace varn

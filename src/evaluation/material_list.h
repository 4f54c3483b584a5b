#pragma once

// What making the whole set takes: every material with its count and the pieces and decorations
// that need it, and the total price. A piece needs the materials and price of every upgrade level
// from 1 to the chosen one; a decoration needs its recipe once for every slot it is placed in.
// Marked pieces and their decorations count like any other: they still have to be made.

#include <array>
#include <string>
#include <vector>

#include "catalogue/armor_piece.h"
#include "evaluation/build_state.h"

namespace varn {

struct MaterialNeed {
    std::string name; // code page 932
    int count = 0;
    // Names of the pieces and decorations that need it, each once, in the order the set lists
    // them: the pieces head to legs, then the decorations of the head's slots 1..3, the body's, the
    // arms', the waist's, the legs', and the weapon's last.
    std::vector<std::string> users;
};

struct MaterialList {
    // Byte-equal names are one material. Highest count first, then by the name's bytes.
    std::vector<MaterialNeed> materials;
    int totalPrice = 0;
};

// True for a recipe position that needs nothing: a count of 0 or less, or a name that is empty,
// "－", or "0" (the text an empty catalogue field reads as).
bool isNoMaterial(const std::string& name, int count);

// Upgrade levels of the set's pieces that are made already, head to legs: 0 for none, n for the
// levels 1..n. Such a piece needs only the levels above n; decorations are always made anew.
using MadeLevels = std::array<int, PartCount>;

// The list for the set's current choices. Only the slot choices the build state holds count.
MaterialList buildMaterialList(const BuildState& build, const GameCatalogue& catalogue);
// The same, leaving out the levels `made` says are made.
MaterialList buildMaterialList(
    const BuildState& build, const GameCatalogue& catalogue, const MadeLevels& made);

// What the set still costs to make: the totalPrice of the list above, added up without the list.
int remainingCost(const BuildState& build, const GameCatalogue& catalogue, const MadeLevels& made);

} // namespace varn

#pragma once

// What the player asks of the set finder, without any toolkit: the skill targets, the effects a
// target can be picked by, and the pieces kept or refused per part. The set finder window holds
// these and turns them into a search; the rules for them live here so they can be tested alone.
//
// Pieces are named by their row in the master catalogue: the main window's rows belong to its own
// filters and the search may use other ones, so a working row means nothing once filters differ.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/armor_piece.h"
#include "catalogue/filters.h"
#include "finder/finder.h"

namespace varn {

// A piece's row in the working catalogue that the filters (0..2) derive from this master, or
// nothing when they drop it; and the other way round.
std::optional<int> workingRowOf(
    const PartCatalogue& master, GenderFilter gender, ClassFilter fightingClass, int masterRow);
std::optional<int> masterRowOf(
    const PartCatalogue& master, GenderFilter gender, ClassFilter fightingClass, int workingRow);

// At least `points` in skill system `system`.
struct SkillTarget {
    int system = 0;
    int points = 0;
    bool operator==(const SkillTarget&) const = default;
};

// A positive effect of the skill effect table and the least points that give it.
struct EffectChoice {
    std::string effect; // code page 932, as the activated-skill list shows it
    int system = 0;
    int points = 0; // 10, 15, 20 or 25
};

// Every positive effect in system order, each with the lowest band that shows it.
const std::vector<EffectChoice>& effectChoices();

// Up to finder::MaxTargets targets, each system at most once, in the order they were added.
class SkillTargets {
public:
    // Adds the target, or says in UTF-8 why not (a system already asked for, the list full,
    // points outside 1..99); `skillNames` name the systems in the message.
    std::optional<std::string> add(SkillTarget target, const SkillNameTable& skillNames);
    void remove(size_t index);
    // Changes the points of target `index`, or says in UTF-8 why not (points outside 1..99).
    std::optional<std::string> setPoints(size_t index, int points, const SkillNameTable& skillNames);
    void clear() { targets_.clear(); }
    const std::vector<SkillTarget>& list() const { return targets_; }

private:
    std::vector<SkillTarget> targets_;
};

// Pieces kept or refused, by master row (0 = no piece).
struct PieceRules {
    std::array<std::optional<int>, PartCount> fixed; // the only piece the part may hold
    std::array<std::vector<int>, PartCount> excluded; // pieces the part may not hold

    // Refuses a piece once; false when it was refused already.
    bool exclude(BodyPart part, int masterRow);
    bool operator==(const PieceRules&) const = default;
};

// Everything a search is made of as the player set it: the targets, the conditions and the kept
// and refused pieces. Two searches with equal conditions give the same answer.
struct FinderConditions {
    std::vector<SkillTarget> targets;
    GenderFilter gender = AnyGender;
    ClassFilter fightingClass = AnyClass;
    int level = LevelCount;
    int weaponSlots = SlotsPerPiece;
    bool noNegativeSkills = true;
    int minDefence = 0; // 0 asks nothing
    std::array<std::optional<int>, ResistanceCount> minResistance {}; // fire, water, thunder, dragon, ice
    int minFreeSlots = 0;
    PieceRules pieces;
    bool ownedOnly = false; // 所持している防具だけ: only owned pieces, or none, in each part
    bool operator==(const FinderConditions&) const = default;
};

// Whether the answer on show still answers what the player asks. Once a search has run, every
// change of a condition searches again, so no answer stays on show for conditions it was not
// searched with; until the new one is in, the old one is stale and no set may be taken from it.
class SearchFreshness {
public:
    void searched(const FinderConditions& conditions) { shown_ = conditions; }
    void forget() { shown_.reset(); }
    bool searchedOnce() const { return shown_.has_value(); }
    // The answer on show was searched with other conditions than `now`.
    bool stale(const FinderConditions& now) const { return shown_ && *shown_ != now; }
    // The window should search again for `now` (without targets there is nothing to search).
    bool searchAgain(const FinderConditions& now) const { return stale(now) && !now.targets.empty(); }

private:
    std::optional<FinderConditions> shown_;
};

// The effect choices offered for text the player typed (UTF-8), best first, as indices into
// `choices`: effects whose name starts with the text, then those whose system's name does, then
// effect names and then system names that merely contain it; within each, by system, then by
// points. Letters compare without case; choices that match nowhere are left out.
std::vector<size_t> rankedOffers(
    const std::string& typed, const std::vector<EffectChoice>& choices, const SkillNameTable& skillNames);

// A least value typed into a field that may be left empty (UTF-8; full-width digits and minus
// signs as an input method gives them are taken): nothing for an empty field, the value when it
// is a whole number within low..high, and an error otherwise.
struct LeastValue {
    std::optional<int> value;
    bool valid = true;
};
LeastValue parseLeastValue(const std::string& typed, int low, int high);

// The working rows each part may use under the search's filters: empty for every row, else true
// at the rows allowed. `problems` (UTF-8, one line each) says where the rules cannot be met as
// asked: a fixed piece the filters do not offer, or one that is also refused; the search must not
// run then. A refused piece the filters do not offer is simply not there.
struct AllowedRows {
    std::array<std::vector<bool>, PartCount> rows;
    std::vector<std::string> problems;
};

AllowedRows allowedRows(
    const GameCatalogue& catalogue, GenderFilter gender, ClassFilter fightingClass, const PieceRules& rules);

// The piece's name in UTF-8 for lists and messages; "なし" for no piece.
std::string pieceNameUtf8(const GameCatalogue& catalogue, BodyPart part, int masterRow);

} // namespace varn

#pragma once

// The command line of varn-cli: which command, on what, with which options. Options may stand
// anywhere among the words; "--" ends them.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "catalogue/armor_piece.h"
#include "catalogue/filters.h"

namespace varn::cli {

enum class Command { Report, Skills, Materials, Share, Search, Find, Extra, Summary, Help };

// A part (1..5, head..legs) and a working row of it.
struct PartRow {
    int part = 1;
    int row = 0;
};

// What find (and extra) searches for and how find lists the sets.
struct FindRequest {
    std::vector<std::pair<int, int>> targets; // skill system 0..71, points 1..99
    int level = 7; // 1..7
    int weaponSlots = 3; // 0..3
    std::vector<PartRow> fixed; // at most one per part
    std::vector<PartRow> excluded;
    int minDefence = 0; // 0..100000
    std::array<std::optional<int>, ResistanceCount> minResistance {}; // fire..ice, -999..999
    int minFreeSlots = 0; // 0..18
    bool noNegativeSkills = false;
    std::uint64_t limit = 20; // 0 lists every set
    bool tsv = false;
    bool closest = false; // when no set meets the targets, list those that come closest
    bool group = false; // list groups of look-alike sets, each with its count, instead of sets
    std::optional<int> orderElement; // list by this element's resistance (0 fire..4 ice), not defence
    // List by blocks of the placement shown instead of by defence: its free slots (most first) or
    // its decorations (fewest first, each set with the placement holding the fewest).
    enum class BlockOrder { None, FreeSlots, Decorations };
    BlockOrder orderBlocks = BlockOrder::None;
    std::string ownedFile; // when given, only the pieces this owned-pieces file names (or none)
};

struct Invocation {
    Command command = Command::Help;
    std::string cataloguePath; // the window's catalogue file in the current folder unless given
    bool utf8 = false;
    std::string setFile; // report, skills, materials, share
    int skill = 0; // search: entry of the skill combo, 0..72
    std::string skillName; // search: the entry's name as the catalogue header writes it (UTF-8),
                           // when given by name; it is looked up once the catalogue is read
    GenderFilter gender = AnyGender; // search, find
    ClassFilter fightingClass = AnyClass; // search, find
    FindRequest find;
};

// What is wrong with the command line, in one line.
struct UsageError {
    std::string reason;
};

std::variant<Invocation, UsageError> parseCommandLine(const std::vector<std::string>& words);

// The help text, ending with a line feed.
const std::string& usageText();

} // namespace varn::cli

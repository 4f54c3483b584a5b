#pragma once

// The command line of varn-cli: which command, on what, with which options. Options may stand
// anywhere among the words; "--" ends them.

#include <string>
#include <variant>
#include <vector>

#include "catalogue/filters.h"

namespace varn::cli {

enum class Command { Report, Skills, Materials, Share, Search, Summary, Help };

struct Invocation {
    Command command = Command::Help;
    std::string cataloguePath; // the window's catalogue file in the current folder unless given
    bool utf8 = false;
    std::string setFile; // report, skills, materials, share
    int skill = 0; // search: entry of the skill combo, 0..72
    std::string skillName; // search: the entry's name as the catalogue header writes it (UTF-8),
                           // when given by name; it is looked up once the catalogue is read
    GenderFilter gender = AnyGender; // search
    ClassFilter fightingClass = AnyClass; // search
};

// What is wrong with the command line, in one line.
struct UsageError {
    std::string reason;
};

std::variant<Invocation, UsageError> parseCommandLine(const std::vector<std::string>& words);

// The help text, ending with a line feed.
const std::string& usageText();

} // namespace varn::cli

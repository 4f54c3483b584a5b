#pragma once

// The command line of varn-cli: which command, on what, with which options. Options may stand
// anywhere among the words; "--" ends them.

#include <string>
#include <variant>
#include <vector>

namespace varn::cli {

enum class Command { Report, Skills, Materials, Share, Search, Summary, Help };

struct Invocation {
    Command command = Command::Help;
    std::string cataloguePath; // the window's catalogue file in the current folder unless given
    bool utf8 = false;
    std::string setFile; // report, skills, materials, share
    int skill = 0; // search: entry of the skill combo, 0..72
    int gender = 0; // search: gender filter 0..2
    int fightingClass = 0; // search: class filter 0..2
};

// What is wrong with the command line, in one line.
struct UsageError {
    std::string reason;
};

std::variant<Invocation, UsageError> parseCommandLine(const std::vector<std::string>& words);

// The help text, ending with a line feed.
const std::string& usageText();

} // namespace varn::cli

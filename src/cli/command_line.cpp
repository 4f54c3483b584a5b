#include "cli/command_line.h"

#include <optional>

#include "catalogue/armor_piece.h"
#include "catalogue/catalogue_reader.h"

namespace varn::cli {
namespace {

// A plain decimal number from `low` to `high`: digits only, no sign, no blanks.
std::optional<int> numberIn(const std::string& word, int low, int high)
{
    if (word.empty() || word.size() > 4)
        return std::nullopt;
    int value = 0;
    for (char c : word) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < low || value > high)
        return std::nullopt;
    return value;
}

struct Parsed {
    Invocation invocation;
    std::vector<std::string> operands;
    bool filterGiven = false;
};

// Takes the option at words[i] (moving i past its value); an error when it is not one.
std::optional<UsageError> takeOption(const std::vector<std::string>& words, size_t& i, Parsed& parsed)
{
    std::string name = words[i];
    std::optional<std::string> value;
    if (const size_t equals = name.find('='); equals != std::string::npos) {
        value = name.substr(equals + 1);
        name.resize(equals);
    }
    const bool takesValue = name == "--catalogue" || name == "--gender" || name == "--class";
    if (!takesValue) {
        if (value)
            return UsageError { "option " + name + " takes no value" };
        if (name == "--utf8") {
            parsed.invocation.utf8 = true;
            return std::nullopt;
        }
        return UsageError { "unknown option " + name };
    }
    if (!value) {
        if (i + 1 >= words.size())
            return UsageError { "option " + name + " needs a value" };
        value = words[++i];
    }
    if (name == "--catalogue") {
        if (value->empty())
            return UsageError { "--catalogue needs a file name" };
        parsed.invocation.cataloguePath = *value;
        return std::nullopt;
    }
    const std::optional<int> filter = numberIn(*value, 0, 2);
    if (!filter)
        return UsageError { name + " must be 0, 1 or 2, not \"" + *value + "\"" };
    if (name == "--gender")
        parsed.invocation.gender = *genderFilterOf(*filter);
    else
        parsed.invocation.fightingClass = *classFilterOf(*filter);
    parsed.filterGiven = true;
    return std::nullopt;
}

std::optional<UsageError> takeOperands(Parsed& parsed)
{
    const std::vector<std::string>& operands = parsed.operands;
    Invocation& invocation = parsed.invocation;
    if (operands.empty())
        return UsageError { "no command given" };
    const std::string& command = operands[0];
    size_t wanted = 2;
    if (command == "report" || command == "skills") {
        invocation.command = command == "report" ? Command::Report : Command::Skills;
        if (operands.size() < 2)
            return UsageError { command + " needs a set file" };
        invocation.setFile = operands[1];
    } else if (command == "search") {
        invocation.command = Command::Search;
        if (operands.size() < 2)
            return UsageError { "search needs a skill number" };
        const std::optional<int> skill = numberIn(operands[1], 0, SkillNameCount - 1);
        if (!skill)
            return UsageError { "the skill must be a number from 0 to 72, not \"" + operands[1] + "\"" };
        invocation.skill = *skill;
    } else if (command == "summary") {
        invocation.command = Command::Summary;
        wanted = 1;
    } else {
        return UsageError { "unknown command " + command };
    }
    if (operands.size() > wanted)
        return UsageError { "unexpected argument " + operands[wanted] };
    // The stored filters of a set file decide its pieces; only a search is run under chosen ones.
    if (parsed.filterGiven && invocation.command != Command::Search)
        return UsageError { "--gender and --class apply only to search" };
    return std::nullopt;
}

} // namespace

std::variant<Invocation, UsageError> parseCommandLine(const std::vector<std::string>& words)
{
    Parsed parsed;
    parsed.invocation.cataloguePath = CatalogueFileName;
    bool optionsEnded = false;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (optionsEnded || word.size() < 2 || word.compare(0, 2, "--") != 0) {
            parsed.operands.push_back(word);
            continue;
        }
        if (word == "--") {
            optionsEnded = true;
            continue;
        }
        if (word == "--help") {
            parsed.invocation.command = Command::Help;
            return parsed.invocation;
        }
        if (std::optional<UsageError> error = takeOption(words, i, parsed))
            return *error;
    }
    if (std::optional<UsageError> error = takeOperands(parsed))
        return *error;
    return parsed.invocation;
}

const std::string& usageText()
{
    static const std::string text
        = "Usage:\n"
          "  varn-cli [--catalogue FILE] [--utf8] report SETFILE\n"
          "  varn-cli [--catalogue FILE] [--utf8] skills SETFILE\n"
          "  varn-cli [--catalogue FILE] [--utf8] search SKILL [--gender G] [--class C]\n"
          "  varn-cli --help\n"
          "\n"
          "Runs the simulator's window logic without a window.\n"
          "\n"
          "Commands:\n"
          "  report SETFILE  load the set file as the load button does and print the text report,\n"
          "                  byte for byte what the report button writes to Tessel.txt (CR LF)\n"
          "  skills SETFILE  load the set file and print the skill detail list, one line each\n"
          "  search SKILL    search skill combo entry SKILL (0..71 a skill system, 72 the body-repeat\n"
          "                  pieces) and print each result list as a line [ID] and then its rows,\n"
          "                  in the order 1006 1007 1008 1009 1010 (head..legs) and 1092 (decorations)\n"
          "\n"
          "Options, allowed anywhere (\"--\" ends them):\n"
          "  --catalogue FILE  catalogue to read (default: varn_all_s.csv in the current folder)\n"
          "  --utf8            print UTF-8 instead of code page 932; line ends are kept\n"
          "  --gender G        search with gender filter G: 0 any, 1 male, 2 female (default 0)\n"
          "  --class C         search with class filter C: 0 any, 1 blademaster, 2 gunner (default 0)\n"
          "  --help            print this help and exit\n"
          "\n"
          "Exit status: 0 done, 1 the catalogue or the set file cannot be used, 2 wrong usage.\n";
    return text;
}

} // namespace varn::cli

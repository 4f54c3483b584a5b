#include "cli/command_line.h"

#include <optional>
#include <utility>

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

// An optional sign and digits: meant as a number, whether or not it is one in range.
bool looksLikeNumber(const std::string& word)
{
    const size_t digits = !word.empty() && (word[0] == '-' || word[0] == '+') ? 1 : 0;
    return word.size() > digits && word.find_first_not_of("0123456789", digits) == std::string::npos;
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

// The commands that load a set file and print something of it.
std::optional<Command> setFileCommand(const std::string& word)
{
    static const std::pair<const char*, Command> commands[] = { { "report", Command::Report },
        { "skills", Command::Skills }, { "materials", Command::Materials }, { "share", Command::Share } };
    for (const auto& [name, command] : commands)
        if (word == name)
            return command;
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
    if (const std::optional<Command> onSet = setFileCommand(command)) {
        invocation.command = *onSet;
        if (operands.size() < 2)
            return UsageError { command + " needs a set file" };
        invocation.setFile = operands[1];
    } else if (command == "search") {
        invocation.command = Command::Search;
        if (operands.size() < 2)
            return UsageError { "search needs a skill number or name" };
        const std::string& skill = operands[1];
        if (looksLikeNumber(skill)) {
            const std::optional<int> number = numberIn(skill, 0, SkillNameCount - 1);
            if (!number)
                return UsageError { "the skill number must be from 0 to 72, not " + skill };
            invocation.skill = *number;
        } else if (skill.empty()) {
            return UsageError { "the skill name is empty" };
        } else {
            invocation.skillName = skill;
        }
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
          "  varn-cli [--catalogue FILE] [--utf8] materials SETFILE\n"
          "  varn-cli [--catalogue FILE] share SETFILE\n"
          "  varn-cli [--catalogue FILE] [--utf8] search SKILL [--gender G] [--class C]\n"
          "  varn-cli [--catalogue FILE] summary\n"
          "  varn-cli --help\n"
          "\n"
          "Runs the simulator's window logic without a window.\n"
          "\n"
          "Commands:\n"
          "  report SETFILE  load the set file as the load button does and print the text report,\n"
          "                  byte for byte what the report button writes to Tessel.txt (CR LF)\n"
          "  skills SETFILE  load the set file and print the skill detail list, one line each\n"
          "  materials SETFILE\n"
          "                  load the set file and print what making the set takes: a line\n"
          "                  NAME<TAB>COUNT<TAB>USERS per material, most needed first, then\n"
          "                  合計<TAB>PRICE with the price of every level and decoration\n"
          "  share SETFILE   load the set file and print it as a short text to paste into a chat\n"
          "                  (always UTF-8): pieces, levels, decorations, skills, defence\n"
          "  search SKILL    search skill combo entry SKILL and print each result list as a line [ID]\n"
          "                  and then its rows, in the order 1006 1007 1008 1009 1010 (head..legs)\n"
          "                  and 1092 (decorations). SKILL is the entry's number (0..71 a skill\n"
          "                  system, 72 the body-repeat pieces) or its name as the catalogue's header\n"
          "                  writes it, such as 攻撃\n"
          "  summary         print the catalogue's piece count per part and every entry of the skill\n"
          "                  combo with its number, for search (always UTF-8)\n"
          "\n"
          "Options, allowed anywhere (\"--\" ends them):\n"
          "  --catalogue FILE  catalogue to read (default: varn_all_s.csv in the current folder)\n"
          "  --utf8            print UTF-8 instead of code page 932; line ends are kept\n"
          "  --gender G        search with gender filter G: 0 any, 1 male, 2 female (default 0)\n"
          "  --class C         search with class filter C: 0 any, 1 blademaster, 2 gunner (default 0)\n"
          "  --help            print this help and exit\n"
          "\n"
          "A catalogue saved as UTF-8 is read as well as one in code page 932; text in it that fits\n"
          "neither is named on standard error, with its line, and the command goes on.\n"
          "\n"
          "Exit status: 0 done, 1 the catalogue or the set file cannot be used, 2 wrong usage (a\n"
          "skill name the catalogue does not have included).\n";
    return text;
}

} // namespace varn::cli

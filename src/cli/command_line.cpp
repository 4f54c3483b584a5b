/*
 * Turns the words of a varn-cli command line into an Invocation, or into a UsageError for the
 * first problem met. parseCommandLine walks the words once: options go through takeOption, which
 * hands those with a value that belong to find on to takeFindOption, and the rest pile up as
 * operands. Both kinds land in one Parsed. takeOperands runs only after that walk, because an
 * option may stand before or after the command it has to suit. The small number readers return
 * nothing for bad text and leave the wording of the error to their caller. File names are stored
 * as given and not opened here.
 */
#include "cli/command_line.h"

#include <optional>
#include <utility>

#include "catalogue/armor_piece.h"
#include "catalogue/catalogue_reader.h"
#include "catalogue/skill_effects.h"
#include "finder/finder.h"
#include "text/cp932.h"
#include "window/set_finder_choices.h"

namespace varn::cli {
namespace {

// A plain decimal number from `low` to `high`: digits only, no sign, no blanks.
std::optional<int> numberIn(const std::string& word, int low, int high)
{
    // Four digits cap the value at 9999, so the int below cannot overflow. Leading zeros count
    // towards the four: "0007" is 7, "00007" is refused. An empty word has to be refused here,
    // since the loop would let it through as 0.
    if (word.empty() || word.size() > 4)
        return std::nullopt;
    int value = 0;
    for (char c : word) {
        if (c < '0' || c > '9')
            return std::nullopt;
        // For "42" the value goes 0, 4, 42.
        value = value * 10 + (c - '0');
    }
    if (value < low || value > high)
        return std::nullopt;
    return value;
}

// An optional sign and digits: meant as a number, whether or not it is one in range.
bool looksLikeNumber(const std::string& word)
{
    // The sign is skipped only to judge the digits after it. "-5" therefore looks like a number
    // and search rejects it as out of range, while a lone "-" has nothing after its sign and
    // counts as a name.
    const size_t digits = !word.empty() && (word[0] == '-' || word[0] == '+') ? 1 : 0;
    return word.size() > digits && word.find_first_not_of("0123456789", digits) == std::string::npos;
}

// What the walk over the words gathers before the command is known. The two option names are kept
// as text, not as flags, so that takeOperands can name the offending option in its error.
struct Parsed {
    Invocation invocation;
    std::vector<std::string> operands;
    // Set by --gender or --class even when the value is 0, which the filters in the invocation
    // could not tell from an option left out.
    bool filterGiven = false;
    std::string findOption; // the first option only find (and extra) takes, if any
    std::string listingOption; // the first option about find's listing, which extra has not
};

// PART:ROW with PART 1..5 and ROW 0..255 (whether the part has that row is known only once the
// catalogue is read).
std::optional<PartRow> partRow(const std::string& word)
{
    // Splits at the first colon, so in "1:2:3" the row text is "2:3", which numberIn refuses
    // because of the colon.
    const size_t colon = word.find(':');
    if (colon == std::string::npos)
        return std::nullopt;
    // Both halves must be plain numbers: "5:12" gives part 5, row 12, while "0:3", "6:3" and "5:"
    // give nothing.
    const std::optional<int> part = numberIn(word.substr(0, colon), 1, PartCount);
    const std::optional<int> row = numberIn(word.substr(colon + 1), 0, CatalogueCapacity - 1);
    if (!part || !row)
        return std::nullopt;
    return PartRow { *part, *row };
}

// A count of sets: plain decimal digits, at most 18 of them.
std::optional<std::uint64_t> countOf(const std::string& word)
{
    // Eighteen digits stay below 10 to the 18th, which fits in 64 bits, so the loop needs no
    // overflow test.
    if (word.empty() || word.size() > 18)
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : word) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return value;
}

// An element 1..5 or its kanji (UTF-8 or code page 932) in the catalogue's column order.
std::optional<int> elementNumber(const std::string& element)
{
    // A digit is tried first, and the loop below runs only while no index is found, so it also
    // stops at the first matching kanji.
    std::optional<int> index = numberIn(element, 1, ResistanceCount);
    static const char* const Kanji[ResistanceCount] = { "火", "水", "雷", "龍", "氷" };
    // The bytes are compared with both encodings, so the word need not be converted first. 雷
    // matches at k = 2 and gives 3, the same as typing 3.
    for (int k = 0; k < ResistanceCount && !index; ++k)
        if (element == Kanji[k] || element == text::cp932(Kanji[k]))
            index = k + 1;
    return index;
}

// E:R for --min-resist: the element (elementNumber) and the least sum -999..999.
std::optional<std::pair<int, int>> leastResistance(const std::string& word)
{
    const size_t colon = word.rfind(':');
    if (colon == std::string::npos)
        return std::nullopt;
    const std::optional<int> index = elementNumber(word.substr(0, colon));
    std::string amount = word.substr(colon + 1);
    // numberIn knows no sign, so a minus is cut off here and put back at the end. A plus is not
    // accepted, and a lone "-" leaves an empty amount, which is refused.
    const bool negative = !amount.empty() && amount[0] == '-';
    if (negative)
        amount.erase(0, 1);
    // The length test refuses padded amounts such as "0015", which numberIn alone would take as
    // 15.
    const std::optional<int> value = amount.size() <= 3 ? numberIn(amount, 0, 999) : std::nullopt;
    if (!index || !value)
        return std::nullopt;
    // The element becomes zero-based here, ready to index minResistance: "3:-15" gives the pair 2
    // and -15.
    return std::pair { *index - 1, negative ? -*value : *value };
}

// The options only find takes; an error when the value is not one it takes.
std::optional<UsageError> takeFindOption(const std::string& name, const std::string& value, Parsed& parsed)
{
    FindRequest& find = parsed.invocation.find;
    // Only the first name is kept. takeOperands quotes it when the command turns out to be neither
    // find nor extra.
    if (parsed.findOption.empty())
        parsed.findOption = name;
    if (name == "--level") {
        const std::optional<int> level = numberIn(value, 1, LevelCount);
        if (!level)
            return UsageError { "--level must be 1 to 7, not \"" + value + "\"" };
        find.level = *level;
    } else if (name == "--weapon-slots") {
        const std::optional<int> slots = numberIn(value, 0, SlotsPerPiece);
        if (!slots)
            return UsageError { "--weapon-slots must be 0 to 3, not \"" + value + "\"" };
        find.weaponSlots = *slots;
    } else if (name == "--min-defence") {
        // numberIn stops at four digits and the upper bound has six, so countOf reads this one.
        // The bound is tested before the cast to int.
        const std::optional<std::uint64_t> least = value.size() <= 6 ? countOf(value) : std::nullopt;
        if (!least || *least > 100000)
            return UsageError { "--min-defence must be 0 to 100000, not \"" + value + "\"" };
        find.minDefence = static_cast<int>(*least);
    } else if (name == "--min-resist") {
        const std::optional<std::pair<int, int>> least = leastResistance(value);
        if (!least)
            return UsageError {
                "--min-resist needs E:R with E 1 to 5 or 火 水 雷 龍 氷 and R -999 to 999, not \"" + value
                + "\""
            };
        // The optional tells an element not asked about from one asked with a least sum of 0.
        // Since 1 and 火 lead to the same entry, naming both counts as naming the element twice,
        // even with equal sums.
        std::optional<int>& slot = find.minResistance[static_cast<size_t>(least->first)];
        if (slot)
            return UsageError { "--min-resist names element " + std::to_string(least->first + 1) + " twice" };
        slot = least->second;
    } else if (name == "--min-free-slots") {
        // The bound is three slots on each of the five pieces and the weapon: 6 times 3 is 18.
        const std::optional<int> free = numberIn(value, 0, 18);
        if (!free)
            return UsageError { "--min-free-slots must be 0 to 18, not \"" + value + "\"" };
        find.minFreeSlots = *free;
    } else if (name == "--order") {
        const std::string prefix = "resistance:";
        std::optional<int> element;
        // compare clamps to the length of the value, so one shorter than the prefix just fails to
        // match. "resistance:3" leaves "3" for elementNumber; a missing or unknown element leaves
        // `element` empty and ends in the error below.
        if (value.compare(0, prefix.size(), prefix) == 0)
            element = elementNumber(value.substr(prefix.size()));
        // The Japanese keys are matched in UTF-8 and in code page 932, as the element kanji are.
        const bool freeSlots
            = value == "slots" || value == "空きスロット" || value == text::cp932("空きスロット");
        const bool decorations
            = value == "decorations" || value == "装飾品" || value == text::cp932("装飾品");
        if (value != "defence" && !element && !freeSlots && !decorations)
            return UsageError {
                "--order must be defence, slots (or 空きスロット), decorations (or 装飾品) or "
                "resistance:E with E 1 to 5 or 火 水 雷 龍 氷, not \""
                + value + "\""
            };
        // Both order fields are written each time, so the last --order wins as a whole and at most
        // one of the two is set. "--order slots --order defence" ends with neither, which is the
        // default order by defence.
        find.orderElement = element ? std::optional<int>(*element - 1) : std::nullopt;
        find.orderBlocks = freeSlots ? FindRequest::BlockOrder::FreeSlots
            : decorations            ? FindRequest::BlockOrder::Decorations
                                     : FindRequest::BlockOrder::None;
        // Recorded for the default key too, so extra refuses "--order defence" although it would
        // change nothing.
        if (parsed.listingOption.empty())
            parsed.listingOption = name;
    } else if (name == "--owned") {
        if (value.empty())
            return UsageError { "--owned needs a file name" };
        find.ownedFile = value;
    } else if (name == "--limit") {
        if (parsed.listingOption.empty())
            parsed.listingOption = name;
        // Read with countOf because a limit may have more than numberIn's four digits. 0 passes
        // and means no limit.
        const std::optional<std::uint64_t> limit = countOf(value);
        if (!limit)
            return UsageError { "--limit must be a number of sets (0 for all), not \"" + value + "\"" };
        find.limit = *limit;
    } else {
        // What is left here is --fix or --exclude, since findOnly lets no other name through to
        // this point. They share the PART:ROW form and differ only in the list they fill.
        const std::optional<PartRow> piece = partRow(value);
        if (!piece)
            return UsageError { name + " needs PART:ROW with PART 1 to 5 (head to legs) and a row, not \""
                + value + "\"" };
        if (name == "--fix") {
            // A part can hold one piece, so a second --fix for it is refused even when the row is
            // the same. --exclude may name a part as often as wanted.
            for (const PartRow& fixed : find.fixed)
                if (fixed.part == piece->part)
                    return UsageError { "--fix names part " + std::to_string(piece->part) + " twice" };
            find.fixed.push_back(*piece);
        } else {
            find.excluded.push_back(*piece);
        }
    }
    return std::nullopt;
}

// The options of find that take a value. A name added here reaches takeFindOption, where it needs
// a branch of its own, or the last branch would read its value as PART:ROW and add it to the
// excluded pieces. The options without a value are handled in takeOption instead.
bool findOnly(const std::string& name)
{
    return name == "--level" || name == "--weapon-slots" || name == "--fix" || name == "--exclude"
        || name == "--limit" || name == "--min-defence" || name == "--min-resist"
        || name == "--min-free-slots" || name == "--order" || name == "--owned";
}

// Takes the option at words[i] (moving i past its value); an error when it is not one.
std::optional<UsageError> takeOption(const std::vector<std::string>& words, size_t& i, Parsed& parsed)
{
    // A copy, because the name is cut at the equals sign while the words stay as they are.
    std::string name = words[i];
    std::optional<std::string> value;
    // Only the first equals sign splits, so "--owned=a=b.txt" names the file "a=b.txt". "--owned="
    // gives a value that is present but empty, which is not the same as no value: the next word is
    // then left alone.
    if (const size_t equals = name.find('='); equals != std::string::npos) {
        value = name.substr(equals + 1);
        name.resize(equals);
    }
    const bool takesValue
        = name == "--catalogue" || name == "--gender" || name == "--class" || findOnly(name);
    if (!takesValue) {
        if (value)
            return UsageError { "option " + name + " takes no value" };
        if (name == "--utf8") {
            parsed.invocation.utf8 = true;
            return std::nullopt;
        }
        // Kept apart from the three options below because extra accepts it, so it must not be
        // recorded as a listing option.
        if (name == "--no-negative") {
            parsed.invocation.find.noNegativeSkills = true;
            if (parsed.findOption.empty())
                parsed.findOption = name;
            return std::nullopt;
        }
        if (name == "--tsv" || name == "--closest" || name == "--group") {
            FindRequest& find = parsed.invocation.find;
            (name == "--tsv" ? find.tsv : name == "--closest" ? find.closest : find.group) = true;
            // Both names are recorded: findOption makes the commands that search no sets refuse
            // the option, and listingOption makes extra refuse it as well.
            if (parsed.findOption.empty())
                parsed.findOption = name;
            if (parsed.listingOption.empty())
                parsed.listingOption = name;
            return std::nullopt;
        }
        return UsageError { "unknown option " + name };
    }
    if (!value) {
        // The next word is taken as the value whatever it looks like. In "--limit --tsv" the value
        // is "--tsv", which then fails as a number, and "--catalogue --help" names a file and
        // prints no help.
        if (i + 1 >= words.size())
            return UsageError { "option " + name + " needs a value" };
        // Moves the caller's index onto the value; the loop in parseCommandLine then steps past
        // it, so the value is not read again as an operand.
        value = words[++i];
    }
    if (name == "--catalogue") {
        if (value->empty())
            return UsageError { "--catalogue needs a file name" };
        // A repeated --catalogue replaces the earlier one.
        parsed.invocation.cataloguePath = *value;
        return std::nullopt;
    }
    if (findOnly(name))
        return takeFindOption(name, *value, parsed);
    // Only --gender and --class get this far. The range 0 to 2 matches the values of both filter
    // enums, so the two results dereferenced below hold a value.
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

// A target of find: S:P (system 0..71, points 1..99), or an activated skill's name in UTF-8, which
// asks for its system with the least points that show it.
std::variant<std::pair<int, int>, UsageError> findTarget(const std::string& word)
{
    // The two numbers are read separately so that the error can tell a mistyped S:P from a name
    // that happens to hold a colon.
    if (const size_t colon = word.find(':'); colon != std::string::npos) {
        const std::optional<int> system = numberIn(word.substr(0, colon), 0, SkillSystemCount - 1);
        const std::optional<int> points = numberIn(word.substr(colon + 1), 1, finder::MaxTargetPoints);
        if (system && points)
            return std::pair { *system, *points };
        // A valid system number, or nothing but digits and colons, means S:P was intended:
        // "12:200" and "80:5" both get the range error. Other words with a colon go on to be
        // looked up as a name.
        if (system || word.find_first_not_of("0123456789:") == std::string::npos)
            return UsageError { "target " + word + ": the system must be 0 to 71 and the points 1 to "
                + std::to_string(finder::MaxTargetPoints) };
    }
    std::string name;
    try {
        // The effect texts are held in code page 932, so the word is converted once and compared
        // as bytes. Text that cannot be converted is reported as an unknown target, and the
        // exception goes no further.
        name = text::toCp932(word);
    } catch (const std::exception&) {
        return UsageError { "unknown target \"" + word + "\"" };
    }
    // The choice brings its own points, so a name gives the same kind of pair as S:P. If two
    // choices had the same text, the first would win.
    for (const EffectChoice& choice : effectChoices())
        if (choice.effect == name)
            return std::pair { choice.system, choice.points };
    // This search only makes the error more exact. Levels 0 to 3, the lower half of the eight, are
    // the negative effects, and "-" is left out because it marks a level without effect, not a
    // name.
    const SkillEffectTable& effects = skillEffectTable();
    for (const SkillEffect& effect : effects)
        for (int level = 0; level < EffectLevelCount / 2; ++level)
            if (name != "-" && effect[static_cast<size_t>(level)] == name)
                return UsageError { "\"" + word
                    + "\" is a negative effect; only positive ones can be targets" };
    return UsageError { "unknown target \"" + word + "\": give S:P or an activated skill's name" };
}

// The commands that load a set file and print something of it.
std::optional<Command> setFileCommand(const std::string& word)
{
    // A command added to this table gets its set file operand from takeOperands without further
    // code there.
    static const std::pair<const char*, Command> commands[] = { { "report", Command::Report },
        { "skills", Command::Skills }, { "materials", Command::Materials }, { "share", Command::Share } };
    for (const auto& [name, command] : commands)
        if (word == name)
            return command;
    // Nothing here is not an error yet: takeOperands goes on to compare the word with the other
    // commands.
    return std::nullopt;
}

// Reads the command and its arguments from the operands, then checks that the options gathered
// earlier suit it. Arguments are checked first, so a bad target is reported before an option that
// does not apply.
std::optional<UsageError> takeOperands(Parsed& parsed)
{
    const std::vector<std::string>& operands = parsed.operands;
    Invocation& invocation = parsed.invocation;
    if (operands.empty())
        return UsageError { "no command given" };
    const std::string& command = operands[0];
    // How many operands the command takes, itself included. Two fits the set file commands and
    // search; the other branches set their own number.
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
        // Anything written as a number is held to the entry range and not tried as a name: "72" is
        // accepted, "73", "-1" and "+3" are errors.
        if (looksLikeNumber(skill)) {
            const std::optional<int> number = numberIn(skill, 0, SkillNameCount - 1);
            if (!number)
                return UsageError { "the skill number must be from 0 to 72, not " + skill };
            invocation.skill = *number;
        } else if (skill.empty()) {
            return UsageError { "the skill name is empty" };
        } else {
            // `skill` keeps its 0 here. Since an empty name was refused above, a filled skillName
            // is what tells the two forms of search apart.
            invocation.skillName = skill;
        }
    } else if (command == "find" || command == "extra") {
        invocation.command = command == "find" ? Command::Find : Command::Extra;
        if (operands.size() < 2)
            return UsageError { command + " needs at least one target, S:P or an activated skill's name" };
        // The 1 stands for the command word itself, so with eight targets allowed, nine operands
        // pass and ten do not.
        if (operands.size() > 1 + static_cast<size_t>(finder::MaxTargets))
            return UsageError { command + " takes at most " + std::to_string(finder::MaxTargets)
                + " targets" };
        for (size_t i = 1; i < operands.size(); ++i) {
            const std::variant<std::pair<int, int>, UsageError> target = findTarget(operands[i]);
            if (const UsageError* error = std::get_if<UsageError>(&target))
                return *error;
            const std::pair<int, int> asked = std::get<std::pair<int, int>>(target);
            // Compared after findTarget has resolved the word, so a name and an S:P that lead to
            // the same system are caught as a repeat. Points play no part: the same system with
            // other points is refused too.
            for (const auto& [system, points] : invocation.find.targets)
                if (system == asked.first)
                    return UsageError { "skill system " + std::to_string(system) + " is asked twice" };
            invocation.find.targets.push_back(asked);
        }
        // The number of targets was checked above, so the test for leftover operands must let each
        // of them pass.
        wanted = operands.size();
    } else if (command == "summary") {
        invocation.command = Command::Summary;
        wanted = 1;
    } else {
        return UsageError { "unknown command " + command };
    }
    // With `wanted` counting the command, operands[wanted] is the first one too many: for "summary
    // x" that is operands[1], the "x".
    if (operands.size() > wanted)
        return UsageError { "unexpected argument " + operands[wanted] };
    // The stored filters of a set file decide its pieces; only searches run under chosen ones.
    const bool searchesSets = invocation.command == Command::Find || invocation.command == Command::Extra;
    // Asks whether the option was given, not what it holds, so "--gender 0" with report is refused
    // as well.
    if (parsed.filterGiven && invocation.command != Command::Search && !searchesSets)
        return UsageError { "--gender and --class apply only to search, find and extra" };
    // Extra gets through here along with find; the next test then refuses it the options that only
    // shape find's listing.
    if (!parsed.findOption.empty() && !searchesSets)
        return UsageError { parsed.findOption + " applies only to find" };
    if (!parsed.listingOption.empty() && invocation.command == Command::Extra)
        return UsageError { parsed.listingOption + " applies only to find" };
    // The checks from here on concern pairs of options. They wait until the walk is over, so the
    // order in which the two were typed does not matter.
    if (invocation.find.group && invocation.find.closest)
        return UsageError { "--group and --closest do not go together" };
    if (invocation.find.orderElement && (invocation.find.group || invocation.find.closest))
        return UsageError { "--order resistance goes neither with --group nor with --closest" };
    // Separate from the test above so that the message can name the key that was typed.
    // orderElement and orderBlocks are never both set, because takeFindOption writes them
    // together.
    if (invocation.find.orderBlocks != FindRequest::BlockOrder::None
        && (invocation.find.group || invocation.find.closest))
        return UsageError { invocation.find.orderBlocks == FindRequest::BlockOrder::FreeSlots
                ? "--order slots goes neither with --group nor with --closest"
                : "--order decorations goes neither with --group nor with --closest" };
    // 0 is also the default, so "--min-defence 0" asks for nothing and passes with a resistance
    // order.
    if (invocation.find.orderElement && invocation.find.minDefence > 0)
        return UsageError { "--order resistance does not go with --min-defence" };
    return std::nullopt;
}

} // namespace

std::variant<Invocation, UsageError> parseCommandLine(const std::vector<std::string>& words)
{
    Parsed parsed;
    // Set before the walk, so that a --catalogue among the words replaces it.
    parsed.invocation.cataloguePath = CatalogueFileName;
    bool optionsEnded = false;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        // Only words starting with two dashes are options. A single "-" or "-5" is an operand,
        // which is how "search -5" reaches the number check in takeOperands. After "--" the same
        // goes for words such as "--tsv".
        if (optionsEnded || word.size() < 2 || word.compare(0, 2, "--") != 0) {
            parsed.operands.push_back(word);
            continue;
        }
        if (word == "--") {
            // Because the test above comes first, a second "--" is kept as an operand.
            optionsEnded = true;
            continue;
        }
        if (word == "--help") {
            // Returns at once, so later words are not read and the operands are not checked: "frob
            // --help" still prints the help. A faulty option before it is reported instead, since
            // the walk stops there first.
            parsed.invocation.command = Command::Help;
            return parsed.invocation;
        }
        // takeOption gets the index by reference because it may use up the following word as well.
        if (std::optional<UsageError> error = takeOption(words, i, parsed))
            return *error;
    }
    if (std::optional<UsageError> error = takeOperands(parsed))
        return *error;
    return parsed.invocation;
}

// The ranges and defaults in this text are typed in by hand, as are many in the error messages
// above. A changed limit or a new option has to be carried over here too, because nothing ties the
// text to the parser.
const std::string& usageText()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers.
    static const std::string text
        = "Usage:\n"
          "  varn-cli [--catalogue FILE] [--utf8] report SETFILE\n"
          "  varn-cli [--catalogue FILE] [--utf8] skills SETFILE\n"
          "  varn-cli [--catalogue FILE] [--utf8] materials SETFILE\n"
          "  varn-cli [--catalogue FILE] share SETFILE\n"
          "  varn-cli [--catalogue FILE] [--utf8] search SKILL [--gender G] [--class C]\n"
          "  varn-cli [--catalogue FILE] [--utf8] find TARGET... [--gender G] [--class C] [--level L]\n"
          "           [--weapon-slots W] [--fix PART:ROW]... [--exclude PART:ROW]... [--min-defence D]\n"
          "           [--min-resist E:R]... [--min-free-slots K] [--no-negative] [--owned FILE] [--limit K]\n"
          "           [--tsv] [--closest | --group] [--order KEY]\n"
          "  varn-cli [--catalogue FILE] [--utf8] extra TARGET... [--gender G] [--class C] [--level L]\n"
          "           [--weapon-slots W] [--fix PART:ROW]... [--exclude PART:ROW]... [--min-defence D]\n"
          "           [--min-resist E:R]... [--min-free-slots K] [--no-negative] [--owned FILE]\n"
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
          "  find TARGET...  find every set of pieces that meets 1 to 8 skill targets with decorations\n"
          "                  in real slots; TARGET is S:P (skill system 0..71, at least P points,\n"
          "                  1..99) or an activated skill's name (攻撃力UP【大】: its system with the\n"
          "                  least points that show it). Prints how many sets there are, then the\n"
          "                  first K, highest defence first, each with its decorations (fewest slots)\n"
          "                  and the skills it activates\n"
          "  extra TARGET... for the sets find would find, which other skills they can still carry:\n"
          "                  sets<TAB>N (how many sets find finds), then per skill system, by number,\n"
          "                  whose most points in one such set (with some placement) reach an effect:\n"
          "                  S<TAB>MAX<TAB>EFFECT, EFFECT the effect of the highest band reached. With\n"
          "                  --fix on all five parts: what that one set's slots, filled anew, can add\n"
          "  summary         print the catalogue's piece count per part and every entry of the skill\n"
          "                  combo with its number, for search (always UTF-8)\n"
          "\n"
          "Options, allowed anywhere (\"--\" ends them):\n"
          "  --catalogue FILE  catalogue to read (default: varn_all_s.csv in the current folder)\n"
          "  --utf8            print UTF-8 instead of code page 932; line ends are kept\n"
          "  --gender G        search with gender filter G: 0 any, 1 male, 2 female (default 0)\n"
          "  --class C         search with class filter C: 0 any, 1 blademaster, 2 gunner (default 0)\n"
          "  --level L         find, extra: every piece at upgrade level L, 1..7 (default 7)\n"
          "  --weapon-slots W  find, extra: the weapon's slots, 0..3 (default 3)\n"
          "  --fix PART:ROW    find, extra: part PART (1 head .. 5 legs) holds working row ROW (0: no "
          "piece)\n"
          "  --exclude PART:ROW  find, extra: part PART never holds row ROW; as often as wanted\n"
          "  --min-defence D   find, extra: only sets whose pieces' defence at the level (no skill) is at\n"
          "                    least D, 0..100000 (default 0)\n"
          "  --min-resist E:R  find, extra: only sets whose five pieces' resistance to element E (1 火,\n"
          "                    2 水, 3 雷, 4 龍, 5 氷, or that kanji; no skill) adds up to at least R,\n"
          "                    -999..999; once per element\n"
          "  --min-free-slots K  find, extra: only sets where some placement that meets the targets\n"
          "                    leaves at least K of the pieces' and the weapon's slots free, 0..18 (a\n"
          "                    marked head, arms, waist or legs piece has none); the one shown leaves\n"
          "                    the most\n"
          "  --no-negative     find, extra: only sets where some placement that meets the targets\n"
          "                    leaves no skill system in a negative effect (decorations may lift one\n"
          "                    out); the one shown does\n"
          "  --owned FILE      find, extra: only pieces the owned-pieces file FILE names (the window's\n"
          "                    owned.txt); each part may still hold no piece\n"
          "  --limit K         find: list the first K sets (default 20; 0 lists all, as they come)\n"
          "  --tsv             find: print ASCII lines: sets<TAB>N, then per set its defence, the five\n"
          "                    rows and the decoration rows of each piece and the weapon (1+5, or -)\n"
          "  --closest         find: when no set meets every target, print short<TAB>B first, B the\n"
          "                    least total shortfall (over the targets, the points missing) of any set,\n"
          "                    and list the sets that keep just B, each with a placement that does\n"
          "                    (short<TAB>-1 when no set is possible at all); with --tsv the lines are\n"
          "                    as above, else each set also shows what each target lacks\n"
          "  --group           find: fold sets that differ only in pieces alike for the search (the\n"
          "                    same points in the skill systems it tracks, usable slots and mark, and\n"
          "                    resistances where a least one is asked) and list the groups in the\n"
          "                    order of their best sets: each with its count and, per part, how many\n"
          "                    pieces can take the place (×1 or more); --limit counts groups. With\n"
          "                    --tsv: sets<TAB>N and groups<TAB>G, then per group its best set's\n"
          "                    fields as above and the group's count\n"
          "  --order KEY       find: list the sets by KEY: defence (the default: highest first, then by\n"
          "                    rows); resistance:E (E as for --min-resist): the five pieces'\n"
          "                    resistance to E highest first, then defence, then rows (not with\n"
          "                    --min-defence); slots (or 空きスロット): the slots the placement shown\n"
          "                    leaves free, most first, then defence, then rows; or decorations (or\n"
          "                    装飾品): the fewest decorations that meet the targets first, each set\n"
          "                    shown with such a placement (then the fewest slots), then defence,\n"
          "                    then rows. The count and the --tsv fields stay. None goes with --group\n"
          "                    or --closest\n"
          "  --help            print this help and exit\n"
          "\n"
          "A catalogue saved as UTF-8 is read as well as one in code page 932; text in it that fits\n"
          "neither is named on standard error, with its line, and the command goes on.\n"
          "\n"
          "Exit status: 0 done, 1 the catalogue, the set file or the owned-pieces file cannot be used,\n"
          "2 wrong usage (a skill name the catalogue does not have included).\n";
    return text;
}

} // namespace varn::cli

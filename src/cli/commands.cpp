#include "cli/commands.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <variant>
#include <vector>

#include "catalogue/catalogue_reader.h"
#include "evaluation/material_list.h"
#include "storage/material_text.h"
#include "storage/report.h"
#include "storage/share_text.h"
#include "text/cp932.h"
#include "window/control_ids.h"
#include "window/headless_controls.h"
#include "window/headless_platform.h"
#include "window/simulator_dialog.h"

namespace varn::cli {
namespace {

// The main window without a display. Its report folder is never written: a report goes to standard
// output.
class Session {
public:
    Session()
        : catalogue_(std::make_unique<GameCatalogue>())
        , dialog_(controls_, platform_, *catalogue_, ".")
    {
    }

    HeadlessControls& controls() { return controls_; }
    SimulatorDialog& dialog() { return dialog_; }

private:
    HeadlessControls controls_;
    HeadlessPlatform platform_;
    std::unique_ptr<GameCatalogue> catalogue_;
    // Built from the three members above, so it has to stay last: members are constructed in the
    // order of declaration, and catalogue_ is dereferenced for it.
    SimulatorDialog dialog_;
};

// For failures with status 1. The program name and the line feed are added here, so the message
// should carry neither.
CommandOutput failure(std::string message)
{
    return { 1, {}, "varn-cli: " + std::move(message) + "\n" };
}

// Starts the window on the catalogue; a failure when the catalogue cannot be read, or holds no
// pieces for a command about a set or a search. Text in it that could not be taken as it stands is
// a warning, and the command goes on.
std::optional<CommandOutput> startWindow(Session& session, const Invocation& invocation, std::string& warning)
{
    const CatalogueLoadResult loaded = session.dialog().initialise(invocation.cataloguePath);
    if (!loaded.opened)
        return failure("cannot read the catalogue \"" + invocation.cataloguePath + "\": " + loaded.error);
    if (loaded.textProblem)
        warning = "varn-cli: catalogue \"" + invocation.cataloguePath
            + "\": " + describeTextProblem(*loaded.textProblem) + "\n";
    if (loaded.noPieces) {
        const std::string empty = "the catalogue \"" + invocation.cataloguePath + "\" holds no pieces";
        if (invocation.command != Command::Summary)
            return failure(empty);
        warning += "varn-cli: " + empty + "\n";
    }
    return std::nullopt;
}

// On success the set is held by the dialog, and the caller reads it from build() or from the list
// controls; an empty result means there is no failure to report.
std::optional<CommandOutput> loadSet(Session& session, const Invocation& invocation)
{
    const CommandResult result = session.dialog().loadSetFrom(invocation.setFile);
    if (!result.ok)
        return failure(result.message);
    return std::nullopt;
}

void appendLines(std::string& out, const std::vector<std::string>& lines)
{
    for (const std::string& line : lines)
        out += line + "\n";
}

// The skill combo entry the search asks for; a usage failure when a name matches no entry, or
// more than one.
std::variant<int, CommandOutput> skillEntry(Session& session, const Invocation& invocation)
{
    // Without a name the request holds an entry number, which needs no lookup.
    if (invocation.skillName.empty())
        return invocation.skill;
    std::string wanted;
    try {
        // The table is compared byte for byte, so the name has to be in its encoding. If the
        // conversion throws, wanted stays empty and the loop below does not run, so an unnamed
        // entry cannot match by accident.
        wanted = text::toCp932(invocation.skillName);
    } catch (const std::runtime_error&) {
        // A name with a character code page 932 has not names no entry.
    }
    const SkillNameTable& names = session.dialog().catalogue().skillNames;
    std::vector<int> matches;
    for (int entry = 0; entry < SkillNameCount && !wanted.empty(); ++entry)
        if (names[static_cast<size_t>(entry)] == wanted)
            matches.push_back(entry);
    // The scan does not stop at the first hit, because a shared name is refused rather than
    // guessed at: if entries 12 and 40 bear it, the message ends in "12 40; give the number".
    if (matches.size() == 1)
        return matches.front();
    const std::string catalogue = "the catalogue \"" + invocation.cataloguePath + "\"";
    std::string message
        = catalogue + " has no skill named \"" + invocation.skillName + "\" (varn-cli summary lists them)";
    if (!matches.empty()) {
        message = catalogue + " names several skills \"" + invocation.skillName + "\":";
        for (int entry : matches)
            message += " " + std::to_string(entry);
        message += "; give the number";
    }
    return CommandOutput { UsageStatus, {}, "varn-cli: " + message + "\n" };
}

std::string searchOutput(Session& session, const Invocation& invocation, int skill)
{
    // Both tables are indexed by the filter value itself, so their order must follow GenderFilter
    // and ClassFilter.
    static constexpr int GenderRadio[] = { ids::AnyGenderRadio, ids::MaleRadio, ids::FemaleRadio };
    static constexpr int ClassRadio[] = { ids::AnyClassRadio, ids::BlademasterRadio, ids::GunnerRadio };
    SimulatorDialog& dialog = session.dialog();
    HeadlessControls& controls = session.controls();

    // As a user would: the two radio buttons, then the entry of the skill combo.
    dialog.notify(GenderRadio[invocation.gender], Notification::Clicked);
    dialog.notify(ClassRadio[invocation.fightingClass], Notification::Clicked);
    controls.select(ids::SkillSearchCombo, skill);
    dialog.notify(ids::SkillSearchCombo, Notification::SelectionChanged);

    std::string out;
    // Each list is printed under its control id even when it is empty, with the decoration list
    // last.
    std::vector<int> lists(ids::SearchResultList.begin(), ids::SearchResultList.end());
    lists.push_back(ids::DecorationList);
    for (int id : lists) {
        out += "[" + std::to_string(id) + "]\n";
        appendLines(out, controls.items(id));
    }
    return out;
}

// The catalogue's piece counts and skill names, UTF-8.
std::string summaryOutput(Session& session, const Invocation& invocation)
{
    const GameCatalogue& catalogue = session.dialog().catalogue();
    std::string out = "catalogue " + invocation.cataloguePath + "\n";
    // One is taken off each count, so a part whose count is 301 is shown with 300 pieces.
    for (int p = 0; p < PartCount; ++p)
        out += std::string("  ") + PartNamesUtf8[static_cast<size_t>(p)] + ": "
            + std::to_string(catalogue.master[static_cast<size_t>(p)].count - 1) + " pieces\n";
    out += "skill systems:\n";
    for (int s = 0; s < SkillNameCount; ++s) {
        // The longest int, -2147483648, takes 11 characters, and the closing zero makes 12.
        char number[12]; // room for any int, which the compiler checks
        std::snprintf(number, sizeof number, "%2d", s);
        // Only the names need converting. The path and part names are UTF-8 already, so this text
        // must not pass through the conversion at the end of runCollectingWarning.
        out += std::string("  ") + number + " " + text::toUtf8(catalogue.skillNames[static_cast<size_t>(s)])
            + "\n";
    }
    return out;
}

// Runs the command; a warning about the catalogue goes to `warning`.
CommandOutput runCollectingWarning(
    const Invocation& invocation, const OutputStream& stream, std::string& warning)
{
    // Outlives the switch, so the catalogue that find and extra take by reference stays valid
    // while they write.
    Session session;
    if (std::optional<CommandOutput> failed = startWindow(session, invocation, warning))
        return *failed;

    CommandOutput output;
    switch (invocation.command) {
    case Command::Report:
        if (std::optional<CommandOutput> failed = loadSet(session, invocation))
            return *failed;
        output.out = buildReport(session.dialog().build(), session.dialog().catalogue());
        break;
    case Command::Skills:
        if (std::optional<CommandOutput> failed = loadSet(session, invocation))
            return *failed;
        appendLines(output.out, session.controls().items(ids::SkillDetailList));
        break;
    case Command::Materials:
        if (std::optional<CommandOutput> failed = loadSet(session, invocation))
            return *failed;
        output.out
            = materialListText(buildMaterialList(session.dialog().build(), session.dialog().catalogue()));
        break;
    case Command::Share:
        // Already UTF-8, whatever the terminal: the text is for pasting elsewhere.
        if (std::optional<CommandOutput> failed = loadSet(session, invocation))
            return *failed;
        return { 0, buildShareText(session.dialog().build(), session.dialog().catalogue()), {} };
    case Command::Search: {
        const std::variant<int, CommandOutput> skill = skillEntry(session, invocation);
        if (const CommandOutput* failed = std::get_if<CommandOutput>(&skill))
            return *failed;
        output.out = searchOutput(session, invocation, std::get<int>(skill));
        break;
    }
    case Command::Find:
        return runFind(session.dialog().catalogue(), invocation, stream);
    case Command::Extra:
        return runExtra(session.dialog().catalogue(), invocation, stream);
    case Command::Summary:
        return { 0, summaryOutput(session, invocation), {} };
    case Command::Help:
        break;
    }
    // Report, skills, materials and search arrive here in code page 932. The other commands have
    // returned with their encoding settled, and converting UTF-8 a second time would garble it.
    if (invocation.utf8)
        output.out = text::toUtf8(output.out);
    return output;
}

} // namespace

CommandOutput runCommand(const Invocation& invocation, const OutputStream& stream)
{
    std::string warning;
    CommandOutput output = runCollectingWarning(invocation, stream, warning);
    // The warning travels apart from the output because several branches return a CommandOutput of
    // their own. Joined here, it comes before any error and also survives a failed command.
    output.err = warning + output.err;
    return output;
}

} // namespace varn::cli

/*
 * Turns a parsed find or extra request into finder options, runs the search on the loaded
 * catalogue and prints the answer as tab-separated rows or as code page 932 text. Both commands
 * pass through searchOptions first, which rejects bad rows and owned-pieces files before any
 * search starts. The search itself finishes before the first byte is written, so an error up to
 * that point leaves standard output empty. Sets are then pulled one at a time from a stream and
 * formatted into the buffer of a Writer, which passes full blocks to the caller's OutputStream. A
 * final flush sends the rest and decides writeFailed.
 */
#include "cli/find_command.h"

#include <array>
#include <charconv>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <variant>

#include "catalogue/filters.h"
#include "catalogue/skill_effects.h"
#include "cli/commands.h"
#include "finder/finder.h"
#include "finder/listing/groups.h"
#include "finder/listing/orders.h"
#include "text/cp932.h"
#include "text/format.h"
#include "window/finder_search.h"
#include "window/owned_pieces.h"
#include "window/part_rows.h"

namespace varn::cli {
namespace {

// 65536 bytes. This is a threshold and not a limit: the buffer is tested only between lines, so a
// block can run over by the length of the last entry.
constexpr size_t FlushAt = size_t { 1 } << 16;

// Collects output and hands it on in blocks that end with a whole line, converted to UTF-8 when
// asked; after a failed write it drops everything.
class Writer {
public:
    // Keeps a reference to the stream function, so the caller's OutputStream must outlive the
    // Writer.
    Writer(const OutputStream& out, bool utf8)
        : out_(out)
        , utf8_(utf8)
    {
        // The extra 4096 bytes leave room for the entry that crosses FlushAt, so the string seldom
        // has to grow.
        buffer_.reserve(FlushAt + 4096);
    }

    // The same string for the Writer's whole life: flush empties it but never replaces it, so
    // callers may fetch the reference once and keep appending.
    std::string& buffer() { return buffer_; }
    // Call after whole lines only.
    bool lineDone() { return buffer_.size() < FlushAt || flush(); }
    // Returns whether every write so far succeeded. With nothing buffered the stream is not called
    // and the earlier outcome is returned.
    bool flush()
    {
        // Converting a whole block at once relies on it ending at a line end: a block cut inside a
        // two-byte code page 932 character could not be converted correctly.
        if (ok_ && !buffer_.empty())
            ok_ = out_(utf8_ ? text::toUtf8(buffer_) : buffer_);
        // Cleared after a failure too, so that a caller that goes on appending does not pile up
        // memory.
        buffer_.clear();
        return ok_;
    }

private:
    const OutputStream& out_;
    bool utf8_;
    // Once false it stays false, since flush assigns it only while it is still true.
    bool ok_ = true;
    std::string buffer_;
};

void appendNumber(std::string& out, std::int64_t value)
{
    // The longest 64-bit value, -9223372036854775808, takes 20 characters, so to_chars cannot run
    // out of room and its error code need not be looked at.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

// One line of --tsv: defence, the five rows, then the decoration rows of each piece and the weapon.
void appendTsvLine(std::string& out, const finder::FoundSet& set)
{
    appendNumber(out, set.defence);
    for (int row : set.rows) {
        out += '\t';
        appendNumber(out, row);
    }
    // Decorations 4, 4 and 9 in one piece give the field "4+4+9"; a piece with none gives "-", so
    // no field is empty and the columns stay in place.
    for (const std::vector<int>& decorations : set.decorations) {
        out += '\t';
        if (decorations.empty())
            out += '-';
        for (size_t i = 0; i < decorations.size(); ++i) {
            if (i > 0)
                out += '+';
            appendNumber(out, decorations[i]);
        }
    }
    out += '\n';
}

// One set for people, in code page 932: its rank and defence, each piece with its decorations and
// free slots, the weapon's, and the skills it activates. A group's best set (`group`) also says how
// many sets the group stands for and, per part, how many pieces can take the place.
// `key` goes before the defence: what the sets are ordered by when it is not the defence.
void appendSet(std::string& out, std::uint64_t rank, const finder::FoundSet& set,
    const finder::SetDescription& description, const finder::SetGroup* group = nullptr,
    const std::string& key = {})
{
    // These texts are converted once, on the first call, and not again for each set. The column
    // widths in the row format count bytes, which suits code page 932: a full-width character is
    // two bytes and takes two columns on a terminal.
    static const std::string header = text::cp932("%llu. %s防御力 %lld\n");
    static const std::string groupHeader = text::cp932("%llu. %s防御力 %lld  %llu 件\n");
    static const std::string row = text::cp932("  %-4s %s%-34s %-26s 空き %d\n");
    static const std::string noPiece = text::cp932("なし");
    static const std::string noDecoration = text::cp932("－");
    static const std::string comma = text::cp932("、");
    static const std::string weapon = text::cp932("武器");
    static const std::string skills = text::cp932("  発動スキル  ");
    if (group)
        out += text::formatBytes(groupHeader.c_str(), static_cast<unsigned long long>(rank), key.c_str(),
            static_cast<long long>(set.defence), static_cast<unsigned long long>(group->sets));
    else
        out += text::formatBytes(header.c_str(), static_cast<unsigned long long>(rank), key.c_str(),
            static_cast<long long>(set.defence));
    // "×3 " and the like, padded to one width, or nothing for a plain set.
    auto pieces = [&](int count) {
        // The multiplication sign is two bytes in code page 932, so counts up to 999 give six
        // bytes: 12 becomes the sign, "12" and two spaces.
        return group ? text::formatBytes(text::cp932("×%-3d ").c_str(), count) : std::string();
    };
    for (BodyPart part : AllParts) {
        const size_t p = static_cast<size_t>(partSlot(part));
        // An empty name means that the part is left without a piece, and the word for "none" is
        // shown instead.
        const std::string& name = description.pieceNames[p].empty() ? noPiece : description.pieceNames[p];
        out += text::formatBytes(row.c_str(), partName(part).c_str(),
            pieces(group ? group->pieces[p] : 0).c_str(), name.c_str(),
            text::joined(description.decorationNames[p], comma, noDecoration).c_str(),
            description.freeSlots[p]);
    }
    // Blanks as wide as a piece count, so that the weapon's decorations line up with those of the
    // parts in a group listing.
    const std::string weaponPad = group ? std::string(pieces(0).size(), ' ') : std::string();
    // The weapon's decorations and free slots sit at index PartCount, right after the five parts.
    out += text::formatBytes(row.c_str(), weapon.c_str(), weaponPad.c_str(), "",
        text::joined(description.decorationNames[PartCount], comma, noDecoration).c_str(),
        description.freeSlots[PartCount]);
    // Ends with exactly two newlines. runFind counts on this when it inserts the shortfall line
    // before the last one.
    out += skills + text::joined(description.activatedSkills, " ", noPiece) + "\n\n";
}

// The result has no output text, only status 1 and the reason; a caller that has already written
// some sets still has to flush and set writeFailed itself.
CommandOutput searchFailed(const finder::SearchFailed& failure)
{
    return { 1, {}, std::string("varn-cli: the search failed: ") + failure.what() + "\n" };
}

CommandOutput usageError(const std::string& reason)
{
    return { 2, {}, "varn-cli: " + reason + "\n\n" + usageText() };
}

// The options of the search, or why the rows asked for do not exist under the filters.
std::variant<finder::SearchOptions, CommandOutput> searchOptions(
    const GameCatalogue& catalogue, const Invocation& invocation)
{
    const FindRequest& request = invocation.find;
    // The pieces are named by working rows here, not by master rows as in the window: they are
    // checked below, with messages of their own.
    FinderConditions conditions;
    for (const auto& [system, points] : request.targets)
        conditions.targets.push_back({ system, points });
    // The filter numbers are cast without a check, so their numbering in Invocation must agree
    // with both enums.
    conditions.gender = static_cast<GenderFilter>(invocation.gender);
    conditions.fightingClass = static_cast<ClassFilter>(invocation.fightingClass);
    conditions.level = request.level;
    conditions.weaponSlots = request.weaponSlots;
    conditions.minDefence = request.minDefence;
    conditions.minFreeSlots = request.minFreeSlots;
    conditions.noNegativeSkills = request.noNegativeSkills;
    conditions.minResistance = request.minResistance;
    finder::SearchOptions options = searchOptionsOf(conditions);

    // Row counts under the same gender and class filters as the search, because the rows in the
    // request number the filtered list and not the master table.
    std::array<int, PartCount> rows {};
    for (size_t p = 0; p < PartCount; ++p)
        rows[p] = filteredCount(catalogue.master[p], invocation.gender, invocation.fightingClass);
    // Parts count from 1 here while the arrays count from 0. With 40 rows under the filters, row
    // 39 passes and row 40 gives a usage error that names the range 0 to 39.
    auto check = [&](const PartRow& piece) -> std::optional<CommandOutput> {
        const int count = rows[static_cast<size_t>(piece.part - 1)];
        if (piece.row < count)
            return std::nullopt;
        return usageError("the " + std::string(PartWords[piece.part - 1]) + " (part "
            + std::to_string(piece.part) + ") has rows 0 to " + std::to_string(count - 1)
            + " under these filters, not " + std::to_string(piece.row));
    };
    std::array<std::optional<int>, PartCount> fixed;
    std::array<std::vector<int>, PartCount> excluded;
    for (const PartRow& piece : request.fixed) {
        if (std::optional<CommandOutput> wrong = check(piece))
            return *wrong;
        // A second fixed row for the same part would replace the first, whereas excluded rows add
        // up.
        fixed[static_cast<size_t>(piece.part - 1)] = piece.row;
    }
    for (const PartRow& piece : request.excluded) {
        if (std::optional<CommandOutput> wrong = check(piece))
            return *wrong;
        excluded[static_cast<size_t>(piece.part - 1)].push_back(piece.row);
    }
    // Builds one flag per working row for each part. No result means that the fixed row is
    // excluded as well, a contradiction reported as wrong usage and not as an empty answer.
    for (size_t p = 0; p < PartCount; ++p) {
        std::optional<std::vector<bool>> allowed = partAllowedRows(rows[p], fixed[p], excluded[p]);
        if (!allowed)
            return usageError("the " + std::string(PartWords[p]) + " (part " + std::to_string(p + 1)
                + ") is fixed to row " + std::to_string(*fixed[p]) + " and that row is also excluded");
        options.allowedRows[p] = std::move(*allowed);
    }
    if (!request.ownedFile.empty()) {
        // The window takes a missing file for nothing owned; asked for by name, it is a mistake.
        std::error_code ignored;
        // The overload with an error code does not throw; a path that cannot be examined counts as
        // missing.
        if (!std::filesystem::exists(request.ownedFile, ignored))
            return CommandOutput { 1, {},
                "varn-cli: the owned-pieces file \"" + request.ownedFile + "\" does not exist\n" };
        // Holds either the pieces or, as a string, the reason why the file could not be loaded.
        auto owned = loadOwnedFile(request.ownedFile);
        if (const std::string* why = std::get_if<std::string>(&owned))
            return CommandOutput { 1, {}, "varn-cli: " + *why + "\n" };
        const OwnedLevels placed
            = OwnedPieces(std::get<std::vector<OwnedPiece>>(std::move(owned))).placed(catalogue);
        // Combined with the rows allowed so far and not put in their place, so fixed and excluded
        // rows still count. This has to come after the loop above, which assigns allowedRows.
        options.allowedRows = bothAllowed(
            options.allowedRows, ownedWorkingRows(catalogue, options.gender, options.fightingClass, placed));
    }
    return options;
}

// find --group: both numbers, then the groups in the order of their best sets.
CommandOutput runFindGroups(const GameCatalogue& catalogue, const Invocation& invocation,
    const finder::SearchOptions& options, const OutputStream& out, const finder::SearchControl& control)
{
    const FindRequest& request = invocation.find;
    std::uint64_t sets = 0;
    finder::FoldedSets folded;
    try {
        // Two passes with the same options: one for the number of single sets, one for the groups.
        // Both end before anything is written, so a failure here returns only an error.
        sets = finder::findSets(catalogue, options, control).count();
        folded = finder::foldSets(catalogue, options, control);
    } catch (const std::invalid_argument& error) {
        return { 1, {}, std::string("varn-cli: cannot search the catalogue: ") + error.what() + "\n" };
    } catch (const finder::SearchFailed& failure) {
        return searchFailed(failure);
    }

    // Tab-separated output holds only ASCII labels, digits and separators, which are the same
    // bytes in both encodings, so the conversion is skipped.
    Writer writer(out, invocation.utf8 && !request.tsv);
    std::string& buffer = writer.buffer();
    if (request.tsv) {
        buffer += "sets\t";
        appendNumber(buffer, static_cast<std::int64_t>(sets));
        buffer += "\ngroups\t";
        appendNumber(buffer, static_cast<std::int64_t>(folded.groupCount()));
        buffer += '\n';
    } else {
        buffer += text::formatBytes(text::cp932("該当 %llu 件 / %llu 通り\n\n").c_str(),
            static_cast<unsigned long long>(sets), static_cast<unsigned long long>(folded.groupCount()));
    }
    std::optional<finder::SetDescriber> describer;
    // Only the readable listing needs names and skills, so the describer is not built for
    // tab-separated output.
    if (!request.tsv)
        describer.emplace(catalogue, options);
    finder::SearchResult::Stream stream = folded.bestSets().stream();
    finder::FoundSet best;
    CommandOutput output;
    try {
        // A limit of 0 means no limit. The rank is tested before next, so with a limit of 10 the
        // eleventh group is never fetched.
        for (std::uint64_t rank = 1; (request.limit == 0 || rank <= request.limit) && stream.next(best);
             ++rank) {
            const finder::SetGroup group = folded.group(best);
            if (request.tsv) {
                appendTsvLine(buffer, best);
                // Replaces the newline that appendTsvLine has just written, so that the number of
                // sets becomes one more field: a line ending in "-" and a newline now ends in "-",
                // a tab, the count and a newline.
                buffer.back() = '\t';
                appendNumber(buffer, static_cast<std::int64_t>(group.sets));
                buffer += '\n';
            } else {
                appendSet(buffer, rank, best, describer->describe(best), &group);
            }
            // A failed write ends the listing early; the flush below returns false again and sets
            // the status.
            if (!writer.lineDone())
                break;
        }
    } catch (const finder::SearchFailed& failure) {
        output = searchFailed(failure); // the groups listed so far still go out
    }
    // Must follow the catch block, which replaces the whole output and would lose a flag set
    // earlier.
    output.writeFailed = !writer.flush();
    if (output.writeFailed)
        output.status = 1;
    return output;
}

} // namespace

CommandOutput runFind(const GameCatalogue& catalogue, const Invocation& invocation, const OutputStream& out,
    const finder::SearchControl& control)
{
    const std::variant<finder::SearchOptions, CommandOutput> prepared = searchOptions(catalogue, invocation);
    if (const CommandOutput* wrong = std::get_if<CommandOutput>(&prepared))
        return *wrong;
    const finder::SearchOptions& options = std::get<finder::SearchOptions>(prepared);
    const FindRequest& request = invocation.find;
    // Grouping takes its own path, where the order and closest settings of the request are not
    // read.
    if (request.group)
        return runFindGroups(catalogue, invocation, options, out, control);
    // Exactly one of result, byResistance and byBlocks is filled by the search below; the count,
    // the stream and the line format all depend on which one.
    finder::SearchResult result;
    std::optional<finder::ResistanceOrderedSets> byResistance; // with --order resistance:E
    std::optional<finder::BlockOrderedSets> byBlocks; // with --order slots or decorations
    std::optional<int> shortfall; // with --closest when no set meets every target
    try {
        // An element order wins over a block order, and closest is honoured only when neither is
        // given.
        if (request.orderElement) {
            byResistance = finder::findSetsByResistance(catalogue, options, *request.orderElement, control);
        } else if (request.orderBlocks == FindRequest::BlockOrder::FreeSlots) {
            byBlocks = finder::findSetsByFreeSlots(catalogue, options, control);
        } else if (request.orderBlocks == FindRequest::BlockOrder::Decorations) {
            byBlocks = finder::findSetsByDecorations(catalogue, options, control);
        } else {
            SearchAnswer answer = searchAnswer(catalogue, options, { request.closest, false }, control);
            // Zero means that every target is met, so shortfall stays empty and the listing is an
            // ordinary one.
            if (answer.shortfall != 0)
                shortfall = answer.shortfall;
            result = std::move(answer.result);
        }
    } catch (const std::invalid_argument& error) {
        return { 1, {}, std::string("varn-cli: cannot search the catalogue: ") + error.what() + "\n" };
    } catch (const finder::SearchFailed& failure) {
        return searchFailed(failure);
    }

    const std::uint64_t count = byResistance ? byResistance->count()
        : byBlocks                           ? byBlocks->count()
                                             : result.count();
    Writer writer(out, invocation.utf8 && !request.tsv);
    std::string& buffer = writer.buffer();
    // Comes before the set count, so a script can tell from the first word that the sets miss the
    // targets: three points missing gives "short", a tab and 3.
    if (shortfall && request.tsv) {
        buffer += "short\t";
        appendNumber(buffer, *shortfall);
        buffer += '\n';
    } else if (shortfall) {
        // A negative value is no number of points: the text then says that no set can be built
        // even without the targets. Otherwise it gives the total number of points missing from the
        // closest sets.
        buffer += *shortfall < 0
            ? text::cp932("目標を外しても組めるセットがありません\n")
            : text::formatBytes(
                text::cp932("目標を満たすセットはありません。最も近いセットは合わせて %d ポイント不足\n")
                    .c_str(),
                *shortfall);
    }
    if (request.tsv) {
        buffer += "sets\t";
        appendNumber(buffer, static_cast<std::int64_t>(count));
        buffer += '\n';
    } else {
        buffer += text::formatBytes(
            text::cp932("該当 %llu 件\n\n").c_str(), static_cast<unsigned long long>(count));
    }
    std::optional<finder::SetDescriber> describer;
    if (!request.tsv)
        describer.emplace(catalogue, options);
    // One of these is engaged, matching the filled result. They are declared after the results and
    // so are destroyed before them.
    std::optional<finder::SearchResult::Stream> stream;
    std::optional<finder::ResistanceOrderedSets::Stream> resistanceStream;
    std::optional<finder::BlockOrderedSets::Stream> blockStream;
    if (byResistance)
        resistanceStream = byResistance->stream();
    else if (byBlocks)
        blockStream = byBlocks->stream();
    else
        stream = result.stream();
    // The block stream is used without a test, which holds because one of the three is always set
    // above.
    auto next = [&](finder::FoundSet& set) {
        return stream          ? stream->next(set)
            : resistanceStream ? resistanceStream->next(set)
                               : blockStream->next(set);
    };
    finder::FoundSet set;
    CommandOutput output;
    try {
        for (std::uint64_t rank = 1; (request.limit == 0 || rank <= request.limit) && next(set); ++rank) {
            if (request.tsv) {
                appendTsvLine(buffer, set);
            } else if (shortfall) {
                const finder::SetDescription description = describer->describe(set);
                appendSet(buffer, rank, set, description);
                // Above the blank line that ends the set.
                buffer.insert(buffer.size() - 1,
                    text::cp932("  不足  ") + finder::shortfallText(catalogue, options, description) + "\n");
            } else if (byResistance) {
                // Fire, water, thunder, dragon, ice: the order of the resistance rows in StatRow.
                // orderElement indexes it from 0.
                static const char* const Elements[ResistanceCount] = { "火", "水", "雷", "龍", "氷" };
                const std::string key = text::cp932(Elements[*request.orderElement]) + text::cp932("耐性 ")
                    + std::to_string(byResistance->resistanceOf(set)) + "  ";
                appendSet(buffer, rank, set, describer->describe(set), nullptr, key);
            } else if (byBlocks) {
                // The free-slot key is printed as it is, while a decoration key has to go through
                // decorationKey to become the number shown.
                const int value = byBlocks->keyOf(set);
                const std::string key = request.orderBlocks == FindRequest::BlockOrder::Decorations
                    ? text::cp932("装飾品 ") + std::to_string(finder::decorationKey(value)) + "  "
                    : text::cp932("空きスロット ") + std::to_string(value) + "  ";
                appendSet(buffer, rank, set, describer->describe(set), nullptr, key);
            } else {
                appendSet(buffer, rank, set, describer->describe(set));
            }
            if (!writer.lineDone())
                break;
        }
    } catch (const finder::SearchFailed& failure) {
        // Only the status and the message are set here; the buffered sets are written by the flush
        // that follows.
        output = searchFailed(failure); // the sets listed so far still go out
    }
    output.writeFailed = !writer.flush();
    if (output.writeFailed)
        output.status = 1;
    return output;
}

CommandOutput runExtra(const GameCatalogue& catalogue, const Invocation& invocation, const OutputStream& out,
    const finder::SearchControl& control)
{
    const std::variant<finder::SearchOptions, CommandOutput> prepared = searchOptions(catalogue, invocation);
    if (const CommandOutput* wrong = std::get_if<CommandOutput>(&prepared))
        return *wrong;
    const finder::SearchOptions& options = std::get<finder::SearchOptions>(prepared);
    finder::ExtraSkills extra;
    try {
        extra = finder::findExtraSkills(catalogue, options, control);
    } catch (const std::invalid_argument& error) {
        return { 1, {}, std::string("varn-cli: cannot search the catalogue: ") + error.what() + "\n" };
    } catch (const finder::SearchFailed& failure) {
        return searchFailed(failure);
    }

    // Converted whenever UTF-8 is asked for, unlike tab-separated find output, because the lines
    // carry effect names.
    Writer writer(out, invocation.utf8);
    std::string& buffer = writer.buffer();
    buffer += "sets\t";
    appendNumber(buffer, static_cast<std::int64_t>(extra.count));
    buffer += '\n';
    for (int system = 0; system < SkillSystemCount; ++system) {
        const int most = extra.most[static_cast<size_t>(system)];
        // Tested before the lookup, so that the marker is not taken for a number of points.
        if (most == finder::ExtraSkills::Unknown)
            continue;
        const std::optional<std::string> effect = lookUpEffect(system, most);
        // Lists a system only if its highest total reaches 10 points and has an effect. Each line
        // is the system's number, the points and the effect's name, separated by tabs.
        if (most < 10 || !effect)
            continue;
        appendNumber(buffer, system);
        buffer += '\t';
        appendNumber(buffer, most);
        buffer += '\t' + *effect + '\n';
    }
    CommandOutput output;
    // The single write of this command: its list has at most one line per skill system, so no
    // block is sent on the way.
    output.writeFailed = !writer.flush();
    output.status = output.writeFailed ? 1 : 0;
    return output;
}

} // namespace varn::cli

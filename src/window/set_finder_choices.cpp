/*
 * Holds the rules behind a set search: which effects can be picked, which targets are accepted,
 * and which rows each part may use. Pieces are kept by master row and become working rows only in
 * allowedRows, which counts them under the search's own filters and leaves the final flags to
 * partAllowedRows. Names stored in code page 932 are turned into UTF-8 before they are compared
 * with typed text or put in a message.
 */
#include "window/set_finder_choices.h"

#include <algorithm>
#include <tuple>

#include "catalogue/filters.h"
#include "catalogue/skill_effects.h"
#include "text/cp932.h"
#include "window/part_rows.h"

namespace varn {
namespace {

// Effect levels 4..7 are the positive bands.
constexpr int FirstPositiveLevel = 4;
// Indexed by level minus FirstPositiveLevel, so level 5 gives 15 points.
constexpr std::array<int, EffectLevelCount - FirstPositiveLevel> BandPoints = { 10, 15, 20, 25 };

std::string systemNameUtf8(const SkillNameTable& skillNames, int system)
{
    return text::toUtf8(skillNames[static_cast<size_t>(system)]);
}

std::vector<EffectChoice> buildEffectChoices()
{
    std::vector<EffectChoice> choices;
    const SkillEffectTable& table = skillEffectTable();
    const std::string noEffect = "-";
    for (int system = 0; system < SkillSystemCount; ++system) {
        // Marks where this system's choices begin, so the same effect name under another system
        // still gets its own entry.
        const size_t first = choices.size();
        for (int level = FirstPositiveLevel; level < EffectLevelCount; ++level) {
            const std::string& effect = table[static_cast<size_t>(system)][static_cast<size_t>(level)];
            if (effect == noEffect)
                continue;
            // Levels rise, so the first entry is the lowest band. An effect shown at both 4 and 5
            // is offered once, with 10 points.
            const bool seen = std::any_of(choices.begin() + static_cast<std::ptrdiff_t>(first), choices.end(),
                [&](const EffectChoice& choice) { return choice.effect == effect; });
            if (!seen)
                choices.push_back(
                    { effect, system, BandPoints[static_cast<size_t>(level - FirstPositiveLevel)] });
        }
    }
    return choices;
}

} // namespace

// The working row is the number of kept records before the master row. If rows 0 and 2 are kept
// and 1 is dropped, master row 2 becomes working row 1.
std::optional<int> workingRowOf(
    const PartCatalogue& master, GenderFilter gender, ClassFilter fightingClass, int masterRow)
{
    if (masterRow < 0 || masterRow >= master.count
        || !keptByFilters(master.records[static_cast<size_t>(masterRow)], gender, fightingClass))
        return std::nullopt;
    int row = 0;
    for (int i = 0; i < masterRow; ++i)
        if (keptByFilters(master.records[static_cast<size_t>(i)], gender, fightingClass))
            ++row;
    return row;
}

// Walks the master counting kept records until the count reaches the wanted row; a negative row or
// one past the last kept record finds nothing.
std::optional<int> masterRowOf(
    const PartCatalogue& master, GenderFilter gender, ClassFilter fightingClass, int workingRow)
{
    int row = 0;
    for (int i = 0; i < master.count; ++i) {
        if (!keptByFilters(master.records[static_cast<size_t>(i)], gender, fightingClass))
            continue;
        if (row == workingRow)
            return i;
        ++row;
    }
    return std::nullopt;
}

const std::vector<EffectChoice>& effectChoices()
{
    static const std::vector<EffectChoice> choices = buildEffectChoices();
    return choices;
}

// The system is checked first because its name is looked up by index for the later messages. The
// duplicate check comes before the size check, so a repeated system is reported as such even when
// the list is full.
std::optional<std::string> SkillTargets::add(SkillTarget target, const SkillNameTable& skillNames)
{
    if (target.system < 0 || target.system >= SkillSystemCount)
        return "スキル系統 " + std::to_string(target.system) + " はありません";
    const std::string name = systemNameUtf8(skillNames, target.system);
    if (target.points < 1 || target.points > finder::MaxTargetPoints)
        return "「" + name + "」のポイントは 1～" + std::to_string(finder::MaxTargetPoints)
            + " で指定してください";
    for (const SkillTarget& present : targets_)
        if (present.system == target.system)
            return "「" + name + "」は既に目標にあります (" + std::to_string(present.points)
                + " ポイント)。同じ系統は一度だけ指定できます";
    if (targets_.size() >= static_cast<size_t>(finder::MaxTargets))
        return "目標は " + std::to_string(finder::MaxTargets) + " 個までです";
    targets_.push_back(target);
    return std::nullopt;
}

// An index past the end is ignored.
void SkillTargets::remove(size_t index)
{
    if (index < targets_.size())
        targets_.erase(targets_.begin() + static_cast<std::ptrdiff_t>(index));
}

// A refused change leaves the target's old points in place.
std::optional<std::string> SkillTargets::setPoints(size_t index, int points, const SkillNameTable& skillNames)
{
    if (index >= targets_.size())
        return "目標がありません";
    if (points < 1 || points > finder::MaxTargetPoints)
        return "「" + systemNameUtf8(skillNames, targets_[index].system) + "」のポイントは 1～"
            + std::to_string(finder::MaxTargetPoints) + " で指定してください";
    targets_[index].points = points;
    return std::nullopt;
}

bool PieceRules::exclude(BodyPart part, int masterRow)
{
    std::vector<int>& refused = excluded[static_cast<size_t>(partSlot(part))];
    if (std::find(refused.begin(), refused.end(), masterRow) != refused.end())
        return false;
    refused.push_back(masterRow);
    return true;
}

// Each part gives at most one problem. Its rows then stay empty, which would read as every row, so
// look at `problems` before using `rows`.
AllowedRows allowedRows(
    const GameCatalogue& catalogue, GenderFilter gender, ClassFilter fightingClass, const PieceRules& rules)
{
    AllowedRows allowed;
    for (BodyPart part : AllParts) {
        const size_t p = static_cast<size_t>(partSlot(part));
        const PartCatalogue& master = catalogue.master[p];
        // Reads the fixed piece without a check, so call it only when the part has one. That holds
        // below too, as partAllowedRows returns nothing only for a fixed row.
        auto fixedPieceProblem = [&](const char* why) {
            allowed.problems.push_back(std::string(PartNamesUtf8[p]) + ": 固定した「"
                + pieceNameUtf8(catalogue, part, *rules.fixed[p]) + "」は" + why);
        };
        std::optional<int> fixed;
        if (rules.fixed[p]) {
            fixed = workingRowOf(master, gender, fightingClass, *rules.fixed[p]);
            if (!fixed) {
                fixedPieceProblem("この性別・職業では選べません");
                continue;
            }
        }
        std::vector<int> refused; // a refused piece the filters do not offer is simply not there
        for (int masterRow : rules.excluded[p])
            if (const std::optional<int> row = workingRowOf(master, gender, fightingClass, masterRow))
                refused.push_back(*row);
        // Fixed and refused rows must be counted under the same filters as the row count, or they
        // could fall outside the flags.
        std::optional<std::vector<bool>> rows
            = partAllowedRows(filteredCount(master, gender, fightingClass), fixed, refused);
        if (!rows)
            fixedPieceProblem("除外されています");
        else
            allowed.rows[p] = std::move(*rows);
    }
    return allowed;
}

namespace {

// Works on UTF-8, where every byte of a multi-byte character is above the ASCII range and so is
// left alone. Code page 932 text must be converted first, since its second bytes can look like
// letters.
std::string foldAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

} // namespace

// Each choice is offered once, under the best kind of match it has. Empty text offers nothing,
// although it would match the start of every name.
std::vector<size_t> rankedOffers(
    const std::string& typed, const std::vector<EffectChoice>& choices, const SkillNameTable& skillNames)
{
    const std::string wanted = foldAscii(typed);
    if (wanted.empty())
        return {};
    struct Offer {
        int match; // 0 effect starts, 1 system starts, 2 effect contains, 3 system contains
        size_t index;
    };
    std::vector<Offer> offers;
    for (size_t i = 0; i < choices.size(); ++i) {
        const std::string effect = foldAscii(text::toUtf8(choices[i].effect));
        const std::string system = foldAscii(systemNameUtf8(skillNames, choices[i].system));
        int match = -1;
        if (effect.starts_with(wanted))
            match = 0;
        else if (system.starts_with(wanted))
            match = 1;
        else if (effect.find(wanted) != std::string::npos)
            match = 2;
        else if (system.find(wanted) != std::string::npos)
            match = 3;
        if (match >= 0)
            offers.push_back({ match, i });
    }
    // Stable, so choices equal in match, system and points keep their order in `choices`.
    std::stable_sort(offers.begin(), offers.end(), [&](const Offer& a, const Offer& b) {
        const EffectChoice& x = choices[a.index];
        const EffectChoice& y = choices[b.index];
        return std::tie(a.match, x.system, x.points) < std::tie(b.match, y.system, y.points);
    });
    std::vector<size_t> ranked;
    for (const Offer& offer : offers)
        ranked.push_back(offer.index);
    return ranked;
}

LeastValue parseLeastValue(const std::string& typed, int low, int high)
{
    // Full-width digits, minus signs and spaces as an input method types them, in UTF-8.
    static const std::pair<std::string, char> wide[] = { { "０", '0' }, { "１", '1' }, { "２", '2' },
        { "３", '3' }, { "４", '4' }, { "５", '5' }, { "６", '6' }, { "７", '7' }, { "８", '8' },
        { "９", '9' }, { "－", '-' }, { "−", '-' }, { "ー", '-' }, { "＋", '+' }, { "　", ' ' } };
    std::string plain;
    for (size_t at = 0; at < typed.size();) {
        bool replaced = false;
        for (const auto& [from, to] : wide) {
            if (typed.compare(at, from.size(), from) == 0) {
                plain += to;
                at += from.size();
                replaced = true;
                break;
            }
        }
        // Other text is copied byte by byte; a wide form cannot match in the middle of another
        // character, because UTF-8 lead and continuation bytes differ.
        if (!replaced)
            plain += typed[at++];
    }
    const size_t first = plain.find_first_not_of(' ');
    // Blank input counts as an empty field: no value, but valid.
    if (first == std::string::npos)
        return {};
    plain = plain.substr(first, plain.find_last_not_of(' ') - first + 1);
    size_t digits = plain[0] == '-' || plain[0] == '+' ? 1 : 0;
    // Six digits at most keep std::stoi below from overflowing and throwing.
    if (digits == plain.size() || plain.size() - digits > 6
        || plain.find_first_not_of("0123456789", digits) != std::string::npos)
        return { std::nullopt, false };
    const int value = std::stoi(plain);
    if (value < low || value > high)
        return { std::nullopt, false };
    return { value, true };
}

// Row 0 stands for no piece, and rows outside the catalogue get the same text.
std::string pieceNameUtf8(const GameCatalogue& catalogue, BodyPart part, int masterRow)
{
    const PartCatalogue& master = catalogue.master[static_cast<size_t>(partSlot(part))];
    if (masterRow <= 0 || masterRow >= master.count)
        return "なし";
    return text::toUtf8(master.records[static_cast<size_t>(masterRow)].name);
}

} // namespace varn

#include "window/set_finder_choices.h"

#include <algorithm>

#include "catalogue/filters.h"
#include "catalogue/skill_effects.h"
#include "text/cp932.h"
#include "window/part_rows.h"

namespace varn {
namespace {

// Effect levels 4..7 are the positive bands.
constexpr int FirstPositiveLevel = 4;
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
        const size_t first = choices.size();
        for (int level = FirstPositiveLevel; level < EffectLevelCount; ++level) {
            const std::string& effect = table[static_cast<size_t>(system)][static_cast<size_t>(level)];
            if (effect == noEffect)
                continue;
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

void SkillTargets::remove(size_t index)
{
    if (index < targets_.size())
        targets_.erase(targets_.begin() + static_cast<std::ptrdiff_t>(index));
}

bool PieceRules::exclude(BodyPart part, int masterRow)
{
    std::vector<int>& refused = excluded[static_cast<size_t>(partSlot(part))];
    if (std::find(refused.begin(), refused.end(), masterRow) != refused.end())
        return false;
    refused.push_back(masterRow);
    return true;
}

AllowedRows allowedRows(
    const GameCatalogue& catalogue, GenderFilter gender, ClassFilter fightingClass, const PieceRules& rules)
{
    AllowedRows allowed;
    for (BodyPart part : AllParts) {
        const size_t p = static_cast<size_t>(partSlot(part));
        const PartCatalogue& master = catalogue.master[p];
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
        std::optional<std::vector<bool>> rows
            = partAllowedRows(filteredCount(master, gender, fightingClass), fixed, refused);
        if (!rows)
            fixedPieceProblem("除外されています");
        else
            allowed.rows[p] = std::move(*rows);
    }
    return allowed;
}

std::string pieceNameUtf8(const GameCatalogue& catalogue, BodyPart part, int masterRow)
{
    const PartCatalogue& master = catalogue.master[static_cast<size_t>(partSlot(part))];
    if (masterRow <= 0 || masterRow >= master.count)
        return "なし";
    return text::toUtf8(master.records[static_cast<size_t>(masterRow)].name);
}

} // namespace varn

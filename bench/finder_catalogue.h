#pragma once

// A catalogue as large as the reader takes (1202 rows, about 240 a part) that looks like a real
// one to the set finder: pieces come in series of five sharing a theme of two or three skill
// systems, each piece carries 2 to 5 systems with points of +1..+5 and now and then a negative
// one, slots rise with the upgrade level up to 0..3, defence grows with the series' tier, and a
// few pieces carry the body-repeat mark. All of it is invented; a fixed seed makes it the same
// catalogue on every machine.

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "bench/maximal_catalogue.h"
#include "support/dice.h"
#include "text/cp932.h"

namespace varn::bench {

using testing::Dice;

// Defence and slots of the seven levels, resistances, class and gender marks (drawn from `dice`)
// and rarity, each after a comma: the fields between a piece's name and its skill points.
inline void appendDefenceToRarity(std::string& line, Dice& dice, int tier, int slotsAtTop)
{
    const int baseDefence = 8 + 6 * tier + dice.between(-3, 3);
    const int growth = dice.between(2, 4);
    for (int level = 0; level < 7; ++level)
        line += "," + std::to_string(baseDefence + growth * level) + ","
            + std::to_string(std::max(0, slotsAtTop - (6 - level) / 2));
    for (int k = 0; k < 5; ++k)
        line += "," + std::to_string(dice.between(-3, 3));
    const int classMark = dice.weighted({ 45, 45, 10 });
    const int genderMark = dice.weighted({ 84, 8, 8 });
    line += classMark != 1 ? ",*" : ",";
    line += classMark != 0 ? ",*" : ",";
    line += genderMark != 2 ? ",*" : ",";
    line += genderMark != 1 ? ",*" : ",";
    line += "," + std::to_string(1 + tier % 7);
}

// The 72 skill point columns, empty where a piece has no points.
inline void appendSkillPoints(std::string& line, const std::vector<std::pair<int, int>>& skills)
{
    std::vector<int> points(72, 0);
    for (const auto& [system, value] : skills)
        points[static_cast<size_t>(system)] = value;
    for (int value : points)
        line += value == 0 ? "," : "," + std::to_string(value);
}

// Systems that players ask for most, and so that armour favours.
inline const std::vector<int>& favouredSystems()
{
    static const std::vector<int> systems { 31, 32, 7, 11, 10, 9, 58, 13, 14, 38, 61, 12, 65, 8, 34, 46, 68,
        59, 16, 18, 19, 20, 22, 36, 60, 54, 51, 53, 33, 2 };
    return systems;
}

inline int pickSystem(Dice& dice, int favouredPercent)
{
    const std::vector<int>& favoured = favouredSystems();
    if (dice.chance(favouredPercent))
        return favoured[static_cast<size_t>(dice.between(0, static_cast<int>(favoured.size()) - 1))];
    return dice.between(0, 71);
}

// `rows` data rows spread over the five parts in turn (1202, the reader's limit, by default).
inline std::string finderCatalogue(int rows = 1202)
{
    const char* parts[] = { "頭", "胴", "腕", "腰", "脚" };
    const char* materials[] = { "鉄鉱石", "竜の鱗", "堅い甲殻", "大地の結晶", "獣の皮", "鳥の羽根" };
    Dice dice(20240611);
    std::string out = catalogueHeader();

    const int seriesCount = (rows + 4) / 5;
    for (int series = 0, written = 0; written < rows; ++series) {
        const int main = pickSystem(dice, 85);
        int second = pickSystem(dice, 60);
        while (second == main)
            second = pickSystem(dice, 60);
        const int third = dice.chance(40) ? pickSystem(dice, 30) : -1;
        const int negative = dice.chance(40) ? dice.between(0, 71) : -1;
        const int tier = series * 8 / seriesCount;
        for (int part = 0; part < 5 && written < rows; ++part, ++written) {
            std::vector<std::pair<int, int>> skills;
            auto add = [&](int system, int points) {
                if (system < 0)
                    return;
                for (auto& [s, p] : skills)
                    if (s == system) {
                        p += points;
                        return;
                    }
                skills.emplace_back(system, points);
            };
            add(main, 1 + dice.weighted({ 10, 25, 30, 20, 15 }));
            if (dice.chance(80))
                add(second, dice.between(1, 3));
            if (third >= 0 && dice.chance(50))
                add(third, dice.between(1, 2));
            if (negative >= 0 && dice.chance(70))
                add(negative, -dice.between(1, 3));
            if (dice.chance(20))
                add(pickSystem(dice, 50), dice.between(1, 2));
            while (skills.size() < 2)
                add(pickSystem(dice, 50), dice.between(1, 2));
            if (skills.size() > 5)
                skills.resize(5);

            std::string line = text::cp932(parts[part]) + "," + text::cp932("防具") + std::to_string(series)
                + "-" + std::to_string(part);
            const int slotsAtTop = dice.weighted({ 15, 30, 30, 25 });
            appendDefenceToRarity(line, dice, tier, slotsAtTop);
            appendSkillPoints(line, skills);
            const int markPercent = part == 1 ? 2 : (part >= 3 ? 5 : 1);
            line += dice.chance(markPercent) ? ",E" : ",";
            for (int level = 0; level < 7; ++level) {
                for (int j = 0; j < 4; ++j)
                    line += "," + text::cp932(materials[(series + level + j) % 6]) + ","
                        + std::to_string(1 + j);
                line += "," + std::to_string(500 + 300 * level + 100 * tier);
            }
            out += line + "\r\n";
        }
    }
    return out;
}

} // namespace varn::bench

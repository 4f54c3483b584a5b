#pragma once

// Four catalogues as large as the reader takes (1202 rows, about 240 pieces a part), of different
// character, for the finder's query benchmark; each is the same on every machine (fixed seeds).
// All of them are invented.
//  - general: the benchmarks' usual catalogue (finder_catalogue.h).
//  - series: pieces in series of five that share two or three systems, mostly drawn from the
//    systems players ask for; most pieces add to them and many carry a small penalty elsewhere.
//  - crowded: most pieces add to the same few systems, so a query on them has very many pieces
//    that differ only a little: the case where merging alike prefixes helps least.
//  - penalised: most pieces carry penalties in two or three systems, often in those that the
//    decorations of wanted systems take points from: the case that no negative skills makes hard.

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "bench/finder_catalogue.h"
#include "bench/maximal_catalogue.h"
#include "finder/finder.h"
#include "support/dice.h"
#include "text/cp932.h"

namespace varn::bench {

// The systems players ask for most: the first 20 of the favoured ones.
inline std::vector<int> commonlyWantedSystems()
{
    const std::vector<int>& favoured = favouredSystems();
    return { favoured.begin(), favoured.begin() + 20 };
}

struct GeneratedPiece {
    int part = 0; // 0..4, head..legs
    std::string name; // UTF-8
    int tier = 0; // 0..7, raises defence and rarity
    int slotsAtTop = 0; // slots at the highest level; fewer below
    std::vector<std::pair<int, int>> skills; // (system, points), at most 5
    bool marked = false;
};

// One catalogue line for `piece`; defence, resistances and gender/class marks drawn from `dice`.
inline std::string catalogueLine(Dice& dice, const GeneratedPiece& piece)
{
    static const char* parts[] = { "頭", "胴", "腕", "腰", "脚" };
    static const char* materials[] = { "鉄鉱石", "竜の鱗", "堅い甲殻", "大地の結晶", "獣の皮", "鳥の羽根" };
    std::string line = text::cp932(parts[piece.part]) + "," + text::cp932(piece.name);
    appendDefenceToRarity(line, dice, piece.tier, piece.slotsAtTop);
    appendSkillPoints(line, piece.skills);
    line += piece.marked ? ",E" : ",";
    for (int level = 0; level < 7; ++level) {
        for (int j = 0; j < 4; ++j)
            line += "," + text::cp932(materials[(piece.tier + level + j) % 6]) + "," + std::to_string(1 + j);
        line += "," + std::to_string(500 + 300 * level + 100 * piece.tier);
    }
    return line + "\r\n";
}

// Adds `points` to `system`, merging with what the piece has there.
inline void addPoints(GeneratedPiece& piece, int system, int points)
{
    for (auto& [s, p] : piece.skills)
        if (s == system) {
            p += points;
            return;
        }
    piece.skills.emplace_back(system, points);
}

inline void dropEmptySkills(GeneratedPiece& piece)
{
    std::erase_if(piece.skills, [](const std::pair<int, int>& skill) { return skill.second == 0; });
    if (piece.skills.size() > 5)
        piece.skills.resize(5);
}

inline int anySystemBut(Dice& dice, const std::vector<int>& taken)
{
    for (;;) {
        const int system = dice.between(0, 71);
        if (std::find(taken.begin(), taken.end(), system) == taken.end())
            return system;
    }
}

// Slots at the highest level, more likely the higher the tier.
inline int slotsForTier(Dice& dice, int tier)
{
    return std::min(3, dice.weighted({ 30, 35, 25, 10 }) + (tier >= 4 && dice.chance(50) ? 1 : 0));
}

// Series of five sharing 2-3 systems (70 % of series draw them from the commonly wanted ones);
// +1..+5 in them on 85 % of the pieces, a -1..-3 penalty on 60 %, now and then a stray system,
// slots 0..3 rising with the level, about 3 % of the pieces marked.
inline std::string seriesCatalogue(int rows = 1202)
{
    Dice dice(20261214);
    const std::vector<int> wanted = commonlyWantedSystems();
    std::string out = catalogueHeader();
    const int seriesCount = (rows + 4) / 5;
    for (int series = 0, written = 0; written < rows; ++series) {
        std::vector<int> shared;
        const int sharedCount = dice.between(2, 3);
        const bool common = dice.chance(70);
        while (static_cast<int>(shared.size()) < sharedCount) {
            const int system
                = common ? wanted[static_cast<size_t>(dice.between(0, 19))] : dice.between(0, 71);
            if (std::find(shared.begin(), shared.end(), system) == shared.end())
                shared.push_back(system);
        }
        const int penalty = anySystemBut(dice, shared);
        const int tier = series * 8 / seriesCount;
        for (int part = 0; part < 5 && written < rows; ++part, ++written) {
            GeneratedPiece piece;
            piece.part = part;
            piece.name = "連" + std::to_string(series) + "-" + std::to_string(part);
            piece.tier = tier;
            piece.slotsAtTop = slotsForTier(dice, tier);
            if (dice.chance(85))
                for (size_t s = 0; s < shared.size(); ++s)
                    if (s == 0 || dice.chance(75))
                        addPoints(piece, shared[s], dice.between(1, 5));
            if (dice.chance(60))
                addPoints(piece, dice.chance(70) ? penalty : anySystemBut(dice, shared), -dice.between(1, 3));
            if (dice.chance(10))
                addPoints(piece, anySystemBut(dice, shared), dice.between(1, 3));
            piece.marked = part != 1 && dice.chance(3);
            dropEmptySkills(piece);
            out += catalogueLine(dice, piece);
        }
    }
    return out;
}

// Most pieces add to the same four commonly wanted systems (two or three of them each, +1..+4),
// a third carry a penalty in another of the four, and the rest of the catalogue is spread thin.
inline std::string crowdedCatalogue(int rows = 1202)
{
    Dice dice(7031);
    const std::vector<int> crowd { 31, 11, 7, 32 };
    std::string out = catalogueHeader();
    for (int row = 0; row < rows; ++row) {
        GeneratedPiece piece;
        piece.part = row % 5;
        piece.name = "群" + std::to_string(row);
        piece.tier = row * 8 / rows;
        piece.slotsAtTop = slotsForTier(dice, piece.tier);
        if (dice.chance(85)) {
            std::vector<int> order = crowd;
            for (size_t i = order.size() - 1; i > 0; --i)
                std::swap(order[i], order[static_cast<size_t>(dice.between(0, static_cast<int>(i)))]);
            const int count = dice.between(2, 3);
            for (int i = 0; i < count; ++i)
                addPoints(piece, order[static_cast<size_t>(i)], dice.between(1, 4));
            if (dice.chance(35))
                addPoints(piece, order[3], -dice.between(1, 2));
        } else {
            addPoints(piece, anySystemBut(dice, crowd), dice.between(1, 5));
        }
        if (dice.chance(20))
            addPoints(piece, anySystemBut(dice, crowd), dice.between(1, 2));
        piece.marked = piece.part != 1 && dice.chance(3);
        dropEmptySkills(piece);
        out += catalogueLine(dice, piece);
    }
    return out;
}

// Most pieces add to one to three wanted systems, mostly those whose built-in decorations take a
// point from another system (攻撃 from 防御, 見切り, ガード性能 and 業物 from theirs, ...), and 85 %
// carry penalties of -1..-4 in two or three systems, most of them those very systems: a set that
// meets its targets with decorations then often sits in a negative band somewhere.
inline std::string penalisedCatalogue(int rows = 1202)
{
    Dice dice(36036);
    // Wanted systems whose decorations' second points are negative, and the systems they lower.
    const std::vector<int> dragging { 31, 11, 9, 13, 14, 10, 8, 34, 38, 46, 58 };
    const std::vector<int> dragged { 32, 54, 61, 12, 59, 3, 33, 1, 51, 45 };
    const std::vector<int> wanted = commonlyWantedSystems();
    auto pick = [&](const std::vector<int>& from) {
        return from[static_cast<size_t>(dice.between(0, static_cast<int>(from.size()) - 1))];
    };
    std::string out = catalogueHeader();
    for (int row = 0; row < rows; ++row) {
        GeneratedPiece piece;
        piece.part = row % 5;
        piece.name = "負" + std::to_string(row);
        piece.tier = row * 8 / rows;
        piece.slotsAtTop = slotsForTier(dice, piece.tier);
        const int penalties = dice.chance(85) ? dice.between(2, 3) : 0;
        const int gains = std::min(dice.between(1, 3), 5 - penalties);
        std::vector<int> taken;
        for (int i = 0; i < gains; ++i) {
            const int system = dice.chance(70) ? pick(dragging) : pick(wanted);
            addPoints(piece, system, dice.between(1, 5));
            taken.push_back(system);
        }
        for (int i = 0; i < penalties; ++i) {
            int system = dice.chance(65) ? pick(dragged) : anySystemBut(dice, taken);
            while (std::find(taken.begin(), taken.end(), system) != taken.end())
                system = anySystemBut(dice, taken);
            addPoints(piece, system, -dice.between(1, 4));
            taken.push_back(system);
        }
        piece.marked = piece.part != 1 && dice.chance(3);
        dropEmptySkills(piece);
        out += catalogueLine(dice, piece);
    }
    return out;
}

// `targets` distinct commonly wanted systems at 10, 15 or 20 points, as a player asks for them.
inline std::vector<finder::Target> randomTargets(Dice& dice, int targets)
{
    const std::vector<int> wanted = commonlyWantedSystems();
    std::vector<finder::Target> chosen;
    while (static_cast<int>(chosen.size()) < targets) {
        const int system = wanted[static_cast<size_t>(dice.between(0, static_cast<int>(wanted.size()) - 1))];
        if (std::none_of(
                chosen.begin(), chosen.end(), [&](const finder::Target& t) { return t.system == system; }))
            chosen.push_back({ system, 5 * dice.between(2, 4) });
    }
    return chosen;
}

struct NamedCatalogue {
    const char* name;
    std::string (*bytes)(int rows);
};

inline const std::vector<NamedCatalogue>& benchmarkCatalogues()
{
    static const std::vector<NamedCatalogue> all { { "general", finderCatalogue },
        { "series", seriesCatalogue }, { "crowded", crowdedCatalogue }, { "penalised", penalisedCatalogue } };
    return all;
}

} // namespace varn::bench

#include "finder/space/search_space.h"

#include "finder/space/decoration_worth.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>
#include <tuple>

#include "catalogue/decorations.h"
#include "catalogue/skill_effects.h"

namespace varn::finder::VARN_FINDER_BUILD::detail {
namespace {

// The working rows of one part under the filters, projected and grouped into classes.
PartSpace projectPart(
    const PartCatalogue& master, BodyPart part, const SearchSpace& space, const SearchOptions& options)
{
    PartSpace result;
    std::map<std::tuple<Points, int, bool>, int> classIndex;
    const size_t level = static_cast<size_t>(space.level - 1);
    forEachAllowedRow(master, part, options, [&](int row, const ArmorPiece& piece) {
        result.classOfRow.resize(static_cast<size_t>(row) + 1, -1);
        // A marked piece anywhere but on the body counts nothing and holds nothing.
        const bool silenced = piece.isBodyRepeat() && part != BodyPart::Body;
        Points points {};
        int pool = 0;
        if (!silenced) {
            for (int t = 0; t < space.targetCount; ++t) {
                const int system = space.system[static_cast<size_t>(t)];
                const int value = piece.skillPoints[static_cast<size_t>(system)];
                if (value < -PointBound || value > PointBound)
                    throw std::invalid_argument(std::string("the ") + PartWords[partSlot(part)]
                        + " piece at row " + std::to_string(row) + " has " + std::to_string(value)
                        + " points in skill system " + std::to_string(system) + "; the search takes "
                        + std::to_string(-PointBound) + " to " + std::to_string(PointBound));
                points[static_cast<size_t>(t)] = value;
            }
            pool = std::clamp(piece.slotCount[level], 0, MaxPool);
        }
        const bool repeats = silenced && (part == BodyPart::Waist || part == BodyPart::Legs);
        const auto [found, added]
            = classIndex.try_emplace({ points, pool, repeats }, int(result.classes.size()));
        if (added)
            result.classes.push_back(PieceClass { points, pool, repeats, 0, NoDefence });
        PieceClass& pieceClass = result.classes[static_cast<size_t>(found->second)];
        const std::int64_t defence = piece.defence[level];
        ++pieceClass.size;
        pieceClass.bestDefence = std::max(pieceClass.bestDefence, defence);
        result.rows.push_back(PieceRow { row, defence, found->second, piece.resistance });
        result.classOfRow.back() = found->second;
    });

    if (!result.rows.empty()) {
        result.lowestDefence = result.highestDefence = result.rows.front().defence;
        result.lowestPoints = result.highestPoints = result.classes.front().points;
    }
    for (const PieceRow& row : result.rows) {
        result.lowestDefence = std::min(result.lowestDefence, row.defence);
        result.highestDefence = std::max(result.highestDefence, row.defence);
    }
    for (const PieceClass& pieceClass : result.classes)
        for (size_t t = 0; t < MaxTracked; ++t) {
            result.lowestPoints[t] = std::min(result.lowestPoints[t], pieceClass.points[t]);
            result.highestPoints[t] = std::max(result.highestPoints[t], pieceClass.points[t]);
        }
    return result;
}

// Fills SearchSpace::loweredBy. A decoration d that u needs, in a pool that counts m times, adds
// v = m*pts(u) to u; with the least such v among those u needs, all u gets is at most what it
// lacks + v - 1, and each of them lowers system x by at most the best ratio of lowering to points
// among the decorations whose MostBodyMultiplier*pts(u) reaches v. So the most is, over v, that
// ratio times (lack + v - 1).
void measureLowering(const std::vector<UsefulDecoration>& useful, SearchSpace& space)
{
    constexpr size_t LongestTable = 512;
    const size_t tracked = static_cast<size_t>(space.targetCount);
    for (size_t x = 0; x < tracked; ++x) {
        const double most = static_cast<double>(mostLowered(space, x));
        if (most <= 0)
            continue;
        for (size_t u = 0; u < tracked; ++u) {
            std::vector<int> reach; // per decoration adding to u: MostBodyMultiplier * pts(u)
            std::vector<double> ratio; // and what it takes from x per point it gives u
            std::vector<int> steps; // the values v may take
            for (const UsefulDecoration& decoration : useful) {
                const int points = decoration.points[u];
                if (points <= 0)
                    continue;
                reach.push_back(MostBodyMultiplier * points);
                ratio.push_back(std::max(0, -decoration.points[x]) / static_cast<double>(points));
                for (int times = 1; times <= MostBodyMultiplier; ++times)
                    steps.push_back(times * points);
            }
            if (std::none_of(ratio.begin(), ratio.end(), [](double r) { return r > 0; }))
                continue;
            std::vector<double> stepRatio(steps.size(), 0.0);
            for (size_t i = 0; i < steps.size(); ++i)
                for (size_t d = 0; d < reach.size(); ++d)
                    if (reach[d] >= steps[i])
                        stepRatio[i] = std::max(stepRatio[i], ratio[d]);
            SearchSpace::Lowering lowering;
            lowering.by = static_cast<int>(u);
            lowering.most.push_back(0); // lacking nothing, u needs no decoration
            for (size_t lack = 1; lack < LongestTable; ++lack) {
                double worst = 0;
                for (size_t i = 0; i < steps.size(); ++i)
                    worst = std::max(
                        worst, stepRatio[i] * static_cast<double>(static_cast<int>(lack) + steps[i] - 1));
                if (worst >= most)
                    break; // from here on no less than any placement
                lowering.most.push_back(worst);
            }
            space.loweredBy[x].push_back(std::move(lowering));
        }
    }
    space.clampsGuardsByLowering = true;
}

// Gives every plan the id of its stock and every stock its box (StockBox).
void measureStocks(SearchSpace& space)
{
    std::map<std::uint64_t, int> ids;
    for (PoolPlan& plan : space.plans) {
        const auto [found, added] = ids.try_emplace(plan.stock.word(), static_cast<int>(space.stocks.size()));
        plan.stockId = found->second;
        if (!added)
            continue;
        space.stocks.push_back(plan.stock);
        const SlotStock& stock = plan.stock;
        SlotStock body;
        body.threes = stock.bodyRoom >= 3 ? 1 : 0;
        body.large = stock.bodyRoom >= 2 ? 1 : 0;
        body.slots = stock.bodyRoom;
        const int times = stock.bodyRoom > 0 ? stock.bodyTimes : 0;
        const size_t in = StockRules::index(stock);
        const size_t inBody = StockRules::index(body);
        StockBox box;
        for (size_t t = 0; t < static_cast<size_t>(space.targetCount); ++t) {
            box.lowest[t] = -(space.stock.mostTaken[t][in] + times * space.stock.mostTaken[t][inBody]);
            box.highest[t] = space.stock.mostAdded[t][in] + times * space.stock.mostAdded[t][inBody];
            const int length = box.highest[t] - box.lowest[t] + 1;
            if (length > box.lineLength) {
                box.line = static_cast<int>(t);
                box.lineLength = length;
            }
        }
        std::uint64_t lines = 1;
        for (size_t t = 0; t < static_cast<size_t>(space.targetCount); ++t) {
            if (static_cast<int>(t) == box.line)
                continue;
            box.stride[t] = static_cast<std::uint32_t>(std::min<std::uint64_t>(lines, MostBoxLines));
            lines *= static_cast<std::uint64_t>(box.highest[t] - box.lowest[t] + 1);
        }
        box.lines = lines <= MostBoxLines && box.lineLength > 0 && box.lineLength <= MostLineLength
            ? static_cast<std::uint32_t>(lines)
            : 0;
        box.worth = space.stock.mostWorth[in] + times * space.stock.mostWorth[inBody];
        space.stockBoxes.push_back(box);
    }
}

PoolPlan makePlan(const DecorationChoice& decorations, int bodySize, int multiplier,
    const std::array<int, MaxPool + 1>& poolsOfSize)
{
    PoolPlan plan;
    auto add = [&](int size, int times) {
        plan.size[static_cast<size_t>(plan.poolCount)] = size;
        plan.multiplier[static_cast<size_t>(plan.poolCount)] = times;
        ++plan.poolCount;
    };
    if (bodySize > 0)
        add(bodySize, multiplier);
    for (int size = MaxPool; size >= 1; --size)
        for (int k = 0; k < poolsOfSize[static_cast<size_t>(size)]; ++k)
            add(size, 1);
    for (int i = plan.poolCount - 1; i >= 0; --i) {
        const size_t at = static_cast<size_t>(i);
        const size_t size = static_cast<size_t>(plan.size[at]);
        plan.worthFrom[at] = plan.worthFrom[at + 1] + plan.multiplier[at] * decorations.poolWorth[size];
        plan.slotsFrom[at] = plan.slotsFrom[at + 1] + plan.multiplier[at] * plan.size[at];
        // The pools from here on count as a plan key does, with the body's part on top.
        plan.poolsFromKey[at] = at == 0 && bodySize > 0
            ? plan.poolsFromKey[at + 1] + OtherPoolsKeys * bodyPoolKey(bodySize, multiplier)
            : plan.poolsFromKey[at + 1] + otherPoolKey(plan.size[at]);
        for (size_t t = 0; t < MaxTracked; ++t) {
            plan.highestFrom[at][t]
                = plan.highestFrom[at + 1][t] + plan.multiplier[at] * decorations.highest[size][t];
            plan.lowestFrom[at][t]
                = plan.lowestFrom[at + 1][t] + plan.multiplier[at] * std::min(0, decorations.lowest[size][t]);
        }
    }
    return plan;
}

// Leaves out the least resistances every set reaches, and gives per part and kept condition the
// lowest resistance of its rows; returns how many are kept.
int keepResistancesThatMatter(
    SearchSpace& space, std::array<std::array<std::int64_t, ResistanceCount>, PartCount>& low)
{
    int kept = 0;
    for (size_t c = 0; c < static_cast<size_t>(space.resistanceCount); ++c) {
        const size_t element = static_cast<size_t>(space.resistanceElement[c]);
        std::int64_t lowest = 0;
        for (size_t p = 0; p < PartCount; ++p) {
            const std::vector<PieceRow>& rows = space.parts[p].rows;
            for (size_t i = 0; i < rows.size(); ++i) {
                const std::int64_t value = rows[i].resistance[element];
                low[p][static_cast<size_t>(kept)]
                    = i == 0 ? value : std::min(low[p][static_cast<size_t>(kept)], value);
            }
            lowest += low[p][static_cast<size_t>(kept)];
        }
        if (lowest >= space.resistanceNeed[c])
            continue;
        space.resistanceElement[static_cast<size_t>(kept)] = space.resistanceElement[c];
        space.resistanceNeed[static_cast<size_t>(kept)] = space.resistanceNeed[c];
        ++kept;
    }
    space.resistanceCount = kept;
    return kept;
}

// The least and the most the parts after each depth add to each resistance sum; refuses pieces
// spread wider than a prefix key has room for.
void measureResistanceRest(SearchSpace& space)
{
    const size_t conditions = static_cast<size_t>(space.resistanceCount);
    std::int64_t spread = 0;
    for (int depth = PartCount - 1; depth >= 0; --depth)
        for (size_t c = 0; c < conditions; ++c) {
            const size_t at = static_cast<size_t>(depth);
            std::int32_t least = 0;
            std::int32_t most = 0;
            if (depth + 1 < PartCount) {
                const std::vector<PieceClass>& next = space.parts[at + 1].classes;
                for (size_t i = 0; i < next.size(); ++i) {
                    least = i == 0 ? next[i].resistance[c] : std::min(least, next[i].resistance[c]);
                    most = i == 0 ? next[i].resistance[c] : std::max(most, next[i].resistance[c]);
                }
                least += space.resistanceRestLow[at + 1][c];
                most += space.resistanceRestHigh[at + 1][c];
            }
            space.resistanceRestLow[at][c] = least;
            space.resistanceRestHigh[at][c] = most;
            if (depth == 0)
                spread = std::max<std::int64_t>(spread, std::int64_t { most } - least);
        }
    if (spread > ResistanceSpread)
        throw std::invalid_argument(
            "the pieces' resistances are too far apart for a least resistance (more than "
            + std::to_string(ResistanceSpread) + " between the lowest and the highest sum)");
}

// Splits the classes of every part by the rows' resistances in the elements asked for, each
// lowered to the most that can still matter: a row at that cap reaches the least sum with the
// lowest rows of the other parts, so every set with it does, capped or not. (Capping only from
// above keeps every sum on the same side of the least one; rows that no set can use stay as they
// are, and the prefixes drop them.) A least sum that every set reaches is left out.
void splitByResistance(SearchSpace& space)
{
    std::array<std::array<std::int64_t, ResistanceCount>, PartCount> low {};
    const int kept = keepResistancesThatMatter(space, low);
    const size_t conditions = static_cast<size_t>(kept);
    for (size_t p = 0; p < PartCount; ++p) {
        PartSpace& part = space.parts[p];
        std::map<std::pair<int, std::array<std::int32_t, ResistanceCount>>, int> classIndex;
        std::vector<PieceClass> classes;
        for (PieceRow& row : part.rows) {
            std::array<std::int32_t, ResistanceCount> clamped {};
            for (size_t c = 0; c < conditions; ++c) {
                std::int64_t othersLow = 0;
                for (size_t q = 0; q < PartCount; ++q)
                    if (q != p)
                        othersLow += low[q][c];
                clamped[c] = static_cast<std::int32_t>(
                    std::min<std::int64_t>(row.resistance[static_cast<size_t>(space.resistanceElement[c])],
                        space.resistanceNeed[c] - othersLow));
            }
            const auto [found, added]
                = classIndex.try_emplace({ row.pieceClass, clamped }, static_cast<int>(classes.size()));
            if (added) {
                PieceClass split = part.classes[static_cast<size_t>(row.pieceClass)];
                split.size = 0;
                split.bestDefence = NoDefence;
                split.resistance = clamped;
                classes.push_back(split);
            }
            PieceClass& target = classes[static_cast<size_t>(found->second)];
            ++target.size;
            target.bestDefence = std::max(target.bestDefence, row.defence);
            part.classOfRow[static_cast<size_t>(row.row)] = found->second;
            row.pieceClass = found->second;
        }
        part.classes = std::move(classes);
    }
    measureResistanceRest(space);
}

} // namespace

int planKey(const std::array<int, MaxPool + 1>& poolsOfSize, int bodySize, int multiplier)
{
    return otherPoolsKey(poolsOfSize) * BodyPoolKeys + bodyPoolKey(bodySize, multiplier);
}

int planKey(const std::array<int, PartCount + 1>& sizes, int multiplier)
{
    std::array<int, MaxPool + 1> poolsOfSize {};
    for (size_t p = 0; p < sizes.size(); ++p)
        if (p != static_cast<size_t>(partSlot(BodyPart::Body)))
            ++poolsOfSize[static_cast<size_t>(sizes[p])];
    return planKey(poolsOfSize, sizes[static_cast<size_t>(partSlot(BodyPart::Body))], multiplier);
}

namespace {

// Every plan of slot pools a set can have, with the most and the least its decorations add to
// each target over all of them.
void makePlans(SearchSpace& space, Points& mostAdded, Points& leastAdded)
{
    for (int others = 0; others < OtherPoolsKeys; ++others) {
        const std::array<int, MaxPool + 1> poolsOfSize { 0, others / otherPoolKey(1) % PoolCountBase,
            others / otherPoolKey(2) % PoolCountBase, others / otherPoolKey(3) % PoolCountBase };
        if (poolsOfSize[1] + poolsOfSize[2] + poolsOfSize[3] > PartCount)
            continue;
        for (int bodySize = 0; bodySize <= MaxPool; ++bodySize)
            for (int multiplier = 1; multiplier <= MostBodyMultiplier; ++multiplier) {
                PoolPlan& plan = space.plans[static_cast<size_t>(planKey(poolsOfSize, bodySize, multiplier))];
                plan = makePlan(space.decorations, bodySize, multiplier, poolsOfSize);
                plan.stock = stockOf(poolsOfSize, bodySize, multiplier, space.minFreeSlots);
                for (size_t t = 0; t < MaxTracked; ++t) {
                    mostAdded[t] = std::max(mostAdded[t], plan.highestFrom[0][t]);
                    leastAdded[t] = std::min(leastAdded[t], plan.lowestFrom[0][t]);
                }
            }
    }
}

// The decorations' slack and hard targets, and what one point more costs at most, in worth, slots
// and decorations, over the targets.
void measurePointSteps(SearchSpace& space)
{
    DecorationChoice& choice = space.decorations;
    choice.slack = space.slack;
    choice.hardFrom = space.hardFrom;
    for (size_t t = 0; t < static_cast<size_t>(space.targetCount); ++t) {
        choice.pointWorth = std::max(choice.pointWorth, choice.slotsPerPoint[t]);
        for (size_t k = 1; k < choice.slotsFor[t].size() && std::isfinite(choice.slotsFor[t][k]); ++k) {
            choice.pointSlots
                = std::max(choice.pointSlots, choice.slotsFor[t][k] - choice.slotsFor[t][k - 1]);
            choice.pointDecorations = std::max(
                choice.pointDecorations, choice.decorationsFor[t][k] - choice.decorationsFor[t][k - 1]);
        }
    }
}

} // namespace

std::shared_ptr<SearchSpace> buildSearchSpace(
    const GameCatalogue& catalogue, const SearchOptions& options, int slack)
{
    auto built = std::make_shared<SearchSpace>();
    SearchSpace& space = *built;
    space.targetCount = static_cast<int>(options.targets.size());
    for (size_t t = 0; t < options.targets.size(); ++t) {
        space.system[t] = options.targets[t].system;
        space.need[t] = options.targets[t].points;
        if (space.need[t] < -MaxTargetPoints) // clamped sums would leave the 16 bits of the memo keys
            throw std::invalid_argument("a target asks for " + std::to_string(space.need[t])
                + " points; the search takes " + std::to_string(-MaxTargetPoints) + " and more");
    }
    space.slack = std::max(slack, 0);
    if (options.noNegativeSkills) {
        const std::vector<Target> guards = negativeGuards(catalogue, options, space.slack);
        if (space.targetCount + static_cast<int>(guards.size()) > MaxTracked)
            throw std::invalid_argument("no negative skills watches " + std::to_string(guards.size())
                + " skill systems besides the targets here; the search tracks at most "
                + std::to_string(MaxTracked) + " in all");
        space.hardFrom = space.targetCount;
        for (const Target& guard : guards) {
            const size_t t = static_cast<size_t>(space.targetCount++);
            space.system[t] = guard.system;
            space.need[t] = guard.points;
        }
    }
    space.level = options.level;
    space.weaponPool = options.weaponSlots;
    space.minDefence = options.minDefence;
    space.minFreeSlots = options.minFreeSlots;
    static_assert(MaxDecorations == SearchSpace::NoDecorationCap, "asking the most decorations asks nothing");
    space.mostDecorations = options.mostDecorations;
    if (options.placementShown == SearchOptions::Shown::FewestDecorations) {
        // The placements with a slack are searched pool by pool with bounds that weigh slots first.
        if (space.slack > 0)
            throw std::invalid_argument("sets that may fall short are shown with the fewest slots");
        space.weights = PlacementWeights::fewestDecorations();
    }
    for (size_t k = 0; k < ResistanceCount; ++k)
        if (options.minResistance[k]) {
            const size_t c = static_cast<size_t>(space.resistanceCount++);
            space.resistanceElement[c] = static_cast<int>(k);
            space.resistanceNeed[c] = *options.minResistance[k];
        }
    for (BodyPart part : AllParts)
        space.parts[static_cast<size_t>(partSlot(part))]
            = projectPart(catalogue.master[static_cast<size_t>(partSlot(part))], part, space, options);
    if (space.resistanceCount > 0)
        splitByResistance(space);
    space.decorations = chooseDecorations(space);

    // Past here the needs enter only `low` and `high` (retargetSearchSpace follows them).
    Points mostAdded {};
    Points leastAdded {};
    makePlans(space, mostAdded, leastAdded);
    for (size_t t = 0; t < MaxTracked; ++t) {
        space.low[t] = space.need[t] - mostAdded[t] - 1 - space.slack;
        space.high[t] = space.need[t] - leastAdded[t];
    }
    const std::vector<UsefulDecoration> useful = usefulDecorations(space);
    countSlotsPerTarget(useful, mostAdded, space.targetCount, space.decorations);
    std::vector<StockJewel> jewels;
    for (const UsefulDecoration& decoration : useful)
        jewels.push_back(StockJewel { decoration.row, decoration.size, decoration.points });
    space.stock = makeStockRules(std::move(jewels), space.decorations, space.targetCount);
    measureStocks(space);
    if (space.slack == 0 && space.hardFrom < space.targetCount)
        measureLowering(useful, space);

    measurePointSteps(space);
    return built;
}

void retargetSearchSpace(SearchSpace& space, size_t t, int points)
{
    if (points < -MaxTargetPoints)
        throw std::invalid_argument("a target asks for " + std::to_string(points) + " points; the search takes "
            + std::to_string(-MaxTargetPoints) + " and more");
    const std::int32_t shift = points - space.need[t];
    space.need[t] += shift;
    space.low[t] += shift;
    space.high[t] += shift;
}

} // namespace varn::finder::VARN_FINDER_BUILD::detail

// The placement search on its own: it must find a placement whenever there is one, however little
// slack its bounds have, and what it answers must not depend on how much it remembers. Memos that
// start over all the time while the search is deep inside them are where an answer could go wrong
// (or memory be read after it was given back, which the sanitizer build sees).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/decorations.h"
#include "finder/placement/placement.h"
#include "finder/space/decoration_worth.h"
#include "finder/space/search_space.h"
#include "support/catalogue_builder.h"

namespace varn {
namespace {

using finder::detail::PoolSizes;
using finder::detail::SlotSearch;
using finder::detail::WidePoints;

// Memo keys hold point sums in 16 bits, which holds only while no target asks for fewer than 0
// points; the search is told so rather than keying wrong.
// Internal searches ask a little below zero (the most a system reaches may be negative), never so
// far that clamped sums leave the memo keys' 16 bits.
TEST(SearchSpace, RefusesATargetFarBelowZeroPoints)
{
    const auto catalogue = testing::loadedCatalogue({ testing::CatalogueRow::piece("頭", "h") });
    finder::SearchOptions options;
    options.targets = { { 31, 0 }, { 32, -finder::MaxTargetPoints - 1 } };
    EXPECT_THROW(finder::detail::buildSearchSpace(*catalogue, options), std::invalid_argument);
    options.targets[1].points = -finder::MaxTargetPoints;
    EXPECT_NO_THROW(finder::detail::buildSearchSpace(*catalogue, options));
}

// The stock tables hold what decorations add in 16 bits; a decoration past the target limit would
// overflow them, so it is refused by row, whichever system or sign it is in.
TEST(SearchSpace, RefusesADecorationGivingMorePointsThanATargetMayAsk)
{
    const finder::detail::DecorationChoice decorations;
    for (const int points : { finder::MaxTargetPoints + 1, -finder::MaxTargetPoints - 1 }) {
        finder::detail::StockJewel jewel;
        jewel.row = 7;
        jewel.size = 1;
        jewel.points[1] = points;
        try {
            finder::detail::makeStockRules({ jewel }, decorations, 2);
            ADD_FAILURE() << points << " points were taken";
        } catch (const std::logic_error& error) {
            EXPECT_NE(std::string(error.what()).find("row 7"), std::string::npos) << error.what();
        }
        jewel.points[1] = points > 0 ? finder::MaxTargetPoints : -finder::MaxTargetPoints;
        EXPECT_NO_THROW(finder::detail::makeStockRules({ jewel }, decorations, 2));
    }
}

// The fillings kept for a pool of n slots must hold, for every filling of n slots or fewer, one that
// gives at least as many points in every tracked system: the bounds and the placement read only
// them. Where decorations weigh before slots, a filling of fewer decorations may take more slots
// than one it gives as much as, and stands in for it only where it fits.
TEST(SearchSpace, TheFillingsKeptForAPoolCoverEveryFillingThatFitsIt)
{
    const auto catalogue = testing::loadedCatalogue({ testing::CatalogueRow::piece("頭", "h") });
    // Systems whose decorations add to two of them, take from others, or come in every size.
    const std::vector<std::vector<int>> targetSets = { { 14, 12 }, { 39, 40 }, { 41, 42, 43 }, { 7, 32, 65 },
        { 31, 32 }, { 48, 50 }, { 34, 33 }, { 38, 1 }, { 53, 6 }, { 7, 65 }, { 2, 65 }, { 14 } };
    for (const bool decorationsFirst : { false, true })
        for (const std::vector<int>& systems : targetSets) {
            SCOPED_TRACE(std::string(decorationsFirst ? "decorations first" : "slots first") + ", systems "
                + std::to_string(systems.front()) + " and " + std::to_string(systems.size() - 1) + " more");
            finder::SearchOptions options;
            for (int system : systems)
                options.targets.push_back({ system, 10 });
            if (decorationsFirst)
                options.placementShown = finder::SearchOptions::Shown::FewestDecorations;
            const auto space = finder::detail::buildSearchSpace(*catalogue, options);
            const std::vector<finder::detail::UsefulDecoration> useful = finder::detail::usefulDecorations(*space);
            // Every filling: up to three decorations of three slots in all.
            struct Filling {
                std::vector<int> points;
                int slots = 0;
            };
            std::vector<Filling> every { { std::vector<int>(systems.size(), 0), 0 } };
            for (int placed = 0; placed < 3; ++placed)
                for (size_t i = 0, known = every.size(); i < known; ++i)
                    for (const finder::detail::UsefulDecoration& decoration : useful)
                        if (every[i].slots + decoration.size <= finder::detail::MaxPool) {
                            Filling more = every[i];
                            more.slots += decoration.size;
                            for (size_t t = 0; t < systems.size(); ++t)
                                more.points[t] += decoration.points[t];
                            every.push_back(more);
                        }
            for (const Filling& filling : every)
                for (int pool = filling.slots; pool <= finder::detail::MaxPool; ++pool) {
                    const auto& kept = space->decorations.fillings[static_cast<size_t>(pool)];
                    const bool covered = std::any_of(kept.begin(), kept.end(), [&](const auto& k) {
                        for (size_t t = 0; t < systems.size(); ++t)
                            if (k.points[t] < filling.points[t])
                                return false;
                        return k.slots <= pool;
                    });
                    ASSERT_TRUE(covered) << "a filling of " << filling.slots << " slots, pool " << pool;
                }
        }
}

TEST(SlotSearch, AnswersAlikeWhateverItsMemoHolds)
{
    const auto catalogue = testing::loadedCatalogue({ testing::CatalogueRow::piece("頭", "h") });
    finder::SearchOptions options;
    options.targets = { { 31, 12 }, { 32, 6 }, { 7, 8 } };
    const auto space = finder::detail::buildSearchSpace(*catalogue, options);
    SlotSearch forgetful(*space, 2);
    SlotSearch mindful(*space, 1 << 16);

    int placed = 0;
    for (int a = 0; a < 6; ++a)
        for (int b = 0; b < 6; ++b)
            for (int multiplier = 1; multiplier <= 3; ++multiplier) {
                const WidePoints sum { 2 * a, b, a + b - 3, 0, 0, 0, 0, 0 };
                const PoolSizes sizes { a % 4, (a + b) % 4, b % 4, 3, (a * b) % 4, 3 };
                const int plan = finder::detail::planKey(sizes, multiplier);
                const bool canMeet = mindful.canMeet(sum, plan);
                ASSERT_EQ(forgetful.canMeet(sum, plan), canMeet) << a << " " << b << " " << multiplier;
                if (!canMeet)
                    continue;
                ++placed;
                const finder::detail::Placement expected = mindful.place(sum, sizes, multiplier);
                const finder::detail::Placement actual = forgetful.place(sum, sizes, multiplier);
                for (size_t pool = 0; pool <= PartCount; ++pool)
                    EXPECT_EQ(actual.filling[pool]->rows, expected.filling[pool]->rows)
                        << a << " " << b << " " << multiplier << " pool " << pool;
            }
    EXPECT_GT(placed, 20);
}

// Whenever some placement meets the targets, the slotSearch says so and shows one that meets them and
// costs no more. Each case places random decorations from the whole table in random pools and asks
// for exactly what they give, so that every bound the search prunes with is met with no slack at
// all; up to eight targets, among them systems that one decoration serves together or spoils.
TEST(SlotSearch, FindsAPlacementWheneverOneExists)
{
    constexpr int Systems[] = { 31, 32, 7, 65, 38, 1, 11, 54, 10, 58, 13, 2, 36 };
    const auto catalogue = testing::loadedCatalogue({ testing::CatalogueRow::piece("頭", "h") });
    const DecorationTable& table = decorationTable();
    std::uint64_t state = 7;
    auto roll = [&](int count) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<int>((state >> 33) % static_cast<std::uint64_t>(count));
    };

    for (int round = 0; round < 1000; ++round) {
        finder::SearchOptions options;
        const int targets = 1 + roll(8);
        while (static_cast<int>(options.targets.size()) < targets) {
            const int system = Systems[roll(std::size(Systems))];
            if (std::none_of(options.targets.begin(), options.targets.end(),
                    [&](const finder::Target& target) { return target.system == system; }))
                options.targets.push_back({ system, 1 });
        }
        PoolSizes sizes {};
        for (int& size : sizes)
            size = roll(4);
        options.weaponSlots = sizes[PartCount];
        const int multiplier = 1 + roll(3);

        // The random placement and what it gives each target: mostly decorations that touch a
        // target, often one that serves two, now and then any other.
        std::vector<int> touching;
        std::vector<int> serving;
        for (int row = 1; row < DecorationCount; ++row) {
            const Decoration& decoration = table[static_cast<size_t>(row)];
            int touches = 0;
            int serves = 0;
            for (const finder::Target& target : options.targets) {
                touches += (decoration.system1 == target.system) + (decoration.system2 == target.system);
                serves += (decoration.system1 == target.system && decoration.points1 > 0)
                    + (decoration.system2 == target.system && decoration.points2 > 0);
            }
            if (touches > 0)
                touching.push_back(row);
            if (serves > 1)
                serving.push_back(row);
        }
        auto pick = [&](const std::vector<int>& rows) {
            return rows[static_cast<size_t>(roll(static_cast<int>(rows.size())))];
        };
        WidePoints given {};
        int slots = 0;
        int count = 0;
        for (size_t pool = 0; pool <= PartCount; ++pool) {
            const int times = pool == static_cast<size_t>(partSlot(BodyPart::Body)) ? multiplier : 1;
            for (int room = sizes[pool]; room > 0 && roll(5) > 0;) {
                const int dice = roll(10);
                const int row = dice < 4 && !serving.empty() ? pick(serving)
                    : dice < 9                               ? pick(touching)
                                                             : 1 + roll(DecorationCount - 1);
                const Decoration& decoration = table[static_cast<size_t>(row)];
                if (decoration.slotSize > room)
                    continue;
                room -= decoration.slotSize;
                slots += decoration.slotSize;
                ++count;
                for (size_t t = 0; t < options.targets.size(); ++t) {
                    const int system = options.targets[t].system;
                    given[t] += times
                        * ((decoration.system1 == system ? decoration.points1 : 0)
                            + (decoration.system2 == system ? decoration.points2 : 0));
                }
            }
        }
        // Targets the placement gives nothing to ask a little from the pieces alone.
        WidePoints sum {};
        for (size_t t = 0; t < options.targets.size(); ++t) {
            options.targets[t].points = static_cast<int>(std::max<std::int64_t>(given[t], 1)) + 4;
            sum[t] = options.targets[t].points - given[t];
        }
        SCOPED_TRACE("round " + std::to_string(round));

        const auto space = finder::detail::buildSearchSpace(*catalogue, options);
        SlotSearch slotSearch(*space);
        ASSERT_TRUE(slotSearch.canMeet(sum, finder::detail::planKey(sizes, multiplier)));
        const finder::detail::Placement shown = slotSearch.place(sum, sizes, multiplier);
        WidePoints total = sum;
        int shownSlots = 0;
        int shownCount = 0;
        for (size_t pool = 0; pool <= PartCount; ++pool) {
            const int times = pool == static_cast<size_t>(partSlot(BodyPart::Body)) ? multiplier : 1;
            const finder::detail::PoolFilling& filling = *shown.filling[pool];
            int used = 0;
            for (int i = 0; i < filling.count; ++i) {
                const Decoration& decoration
                    = table[static_cast<size_t>(filling.rows[static_cast<size_t>(i)])];
                used += decoration.slotSize;
                for (size_t t = 0; t < options.targets.size(); ++t) {
                    const int system = options.targets[t].system;
                    total[t] += times
                        * ((decoration.system1 == system ? decoration.points1 : 0)
                            + (decoration.system2 == system ? decoration.points2 : 0));
                }
            }
            EXPECT_LE(used, sizes[pool]) << "pool " << pool;
            shownSlots += used;
            shownCount += filling.count;
        }
        for (size_t t = 0; t < options.targets.size(); ++t)
            EXPECT_GE(total[t], options.targets[t].points) << "target " << t;
        EXPECT_LE(std::make_pair(shownSlots, shownCount), std::make_pair(slots, count));
    }
}

// Whether decorations fit a set's pools is asked of the slots as one stock; an exhaustive search
// pool by pool must agree, both ways. Every point vector the decorations of the pools so far can
// give is kept (those another gives at least as many points everywhere dropped), the body's times
// its multiplier; the set can be met when one of them makes up what the pieces leave missing.
TEST(SlotSearch, AnswersAsAnExhaustiveSearchOfThePoolsDoes)
{
    constexpr int Systems[] = { 31, 32, 7, 65, 38, 1, 11, 54 };
    const auto catalogue = testing::loadedCatalogue({ testing::CatalogueRow::piece("頭", "h") });
    const DecorationTable& table = decorationTable();
    std::uint64_t state = 11;
    auto roll = [&](int count) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<int>((state >> 33) % static_cast<std::uint64_t>(count));
    };
    using Vector = std::vector<int>;
    auto dominates = [](const Vector& a, const Vector& b) {
        for (size_t t = 0; t < a.size(); ++t)
            if (a[t] < b[t])
                return false;
        return true;
    };

    int met = 0;
    int unmet = 0;
    for (int round = 0; round < 1500; ++round) {
        finder::SearchOptions options;
        const int targets = 1 + roll(3);
        while (static_cast<int>(options.targets.size()) < targets) {
            const int system = Systems[roll(std::size(Systems))];
            if (std::none_of(options.targets.begin(), options.targets.end(),
                    [&](const finder::Target& target) { return target.system == system; }))
                options.targets.push_back({ system, 4 + roll(14) });
        }
        PoolSizes sizes {};
        for (int& size : sizes)
            size = roll(4);
        options.weaponSlots = sizes[PartCount];
        const int multiplier = 1 + roll(3);
        SCOPED_TRACE("round " + std::to_string(round));

        // What one pool's decorations can give: every multiset of decorations touching a target
        // whose sizes add up to at most the pool's.
        std::vector<int> rows;
        for (int row = 1; row < DecorationCount; ++row)
            for (const finder::Target& target : options.targets)
                if (table[static_cast<size_t>(row)].system1 == target.system
                    || table[static_cast<size_t>(row)].system2 == target.system) {
                    rows.push_back(row);
                    break;
                }
        auto gives = [&](int row, size_t t) {
            const Decoration& decoration = table[static_cast<size_t>(row)];
            const int system = options.targets[t].system;
            return (decoration.system1 == system ? decoration.points1 : 0)
                + (decoration.system2 == system ? decoration.points2 : 0);
        };
        auto keepFront = [&](std::vector<Vector>& vectors) {
            std::vector<Vector> front;
            std::sort(vectors.begin(), vectors.end(), std::greater<>());
            vectors.erase(std::unique(vectors.begin(), vectors.end()), vectors.end());
            for (const Vector& v : vectors)
                if (std::none_of(
                        front.begin(), front.end(), [&](const Vector& f) { return dominates(f, v); }))
                    front.push_back(v);
            vectors = std::move(front);
        };
        std::vector<Vector> reachable { Vector(options.targets.size(), 0) };
        for (size_t pool = 0; pool <= PartCount; ++pool) {
            const int times = pool == static_cast<size_t>(partSlot(BodyPart::Body)) ? multiplier : 1;
            std::vector<Vector> fillings { Vector(options.targets.size(), 0) };
            std::vector<std::pair<Vector, std::pair<size_t, int>>> open { { fillings[0],
                { 0, sizes[pool] } } };
            while (!open.empty()) {
                const auto [points, next] = open.back();
                open.pop_back();
                for (size_t r = next.first; r < rows.size(); ++r) {
                    const int size = table[static_cast<size_t>(rows[r])].slotSize;
                    if (size > next.second)
                        continue;
                    Vector more = points;
                    for (size_t t = 0; t < more.size(); ++t)
                        more[t] += times * gives(rows[r], t);
                    fillings.push_back(more);
                    open.push_back({ more, { r, next.second - size } });
                }
            }
            std::vector<Vector> sums;
            for (const Vector& before : reachable)
                for (const Vector& filling : fillings) {
                    Vector sum = before;
                    for (size_t t = 0; t < sum.size(); ++t)
                        sum[t] += filling[t];
                    sums.push_back(sum);
                }
            keepFront(sums);
            reachable = std::move(sums);
        }

        WidePoints sum {};
        Vector missing(options.targets.size());
        for (size_t t = 0; t < options.targets.size(); ++t) {
            sum[t] = roll(8) - 2;
            missing[t] = options.targets[t].points - static_cast<int>(sum[t]);
        }
        const bool expected = std::any_of(
            reachable.begin(), reachable.end(), [&](const Vector& v) { return dominates(v, missing); });
        const auto space = finder::detail::buildSearchSpace(*catalogue, options);
        SlotSearch slotSearch(*space);
        EXPECT_EQ(slotSearch.canMeet(sum, finder::detail::planKey(sizes, multiplier)), expected);
        (expected ? met : unmet) += 1;
    }
    EXPECT_GT(met, 50);
    EXPECT_GT(unmet, 50);
}

// Decorations of three slots fit only pools of three: pools of two hold at most one of two slots
// each, however many slots they have in all.
TEST(SlotSearch, KnowsWhichPoolsADecorationFits)
{
    const auto catalogue = testing::loadedCatalogue({ testing::CatalogueRow::piece("頭", "h") });
    finder::SearchOptions options;
    options.targets = { { 31, 10 } }; // +1 in one slot, +3 in two, +5 in three
    options.weaponSlots = 0;
    const auto space = finder::detail::buildSearchSpace(*catalogue, options);
    SlotSearch slotSearch(*space);
    struct Case {
        PoolSizes sizes;
        bool met;
    };
    const Case cases[] = {
        { { 2, 0, 2, 2, 0, 0 }, false }, // three twos: 9 at most
        { { 3, 0, 3, 0, 0, 0 }, true }, // two threes
        { { 3, 0, 2, 2, 0, 0 }, true }, // 5 + 3 + 3
        { { 1, 1, 1, 1, 1, 1 }, false }, // six ones
        { { 3, 0, 0, 0, 0, 0 }, false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(slotSearch.canMeet(WidePoints {}, finder::detail::planKey(c.sizes, 1)), c.met)
            << c.sizes[0] << c.sizes[1] << c.sizes[2] << c.sizes[3] << c.sizes[4] << c.sizes[5];
}

} // namespace
} // namespace varn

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
#include "finder/placement.h"
#include "finder/search_space.h"
#include "support/catalogue_builder.h"

namespace varn {
namespace {

using finder::detail::PlacementOracle;
using finder::detail::PoolSizes;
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

TEST(PlacementOracle, AnswersAlikeWhateverItsMemoHolds)
{
    const auto catalogue = testing::loadedCatalogue({ testing::CatalogueRow::piece("頭", "h") });
    finder::SearchOptions options;
    options.targets = { { 31, 12 }, { 32, 6 }, { 7, 8 } };
    const auto space = finder::detail::buildSearchSpace(*catalogue, options);
    PlacementOracle forgetful(*space, 2);
    PlacementOracle mindful(*space, 1 << 16);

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

// Whenever some placement meets the targets, the oracle says so and shows one that meets them and
// costs no more. Each case places random decorations from the whole table in random pools and asks
// for exactly what they give, so that every bound the search prunes with is met with no slack at
// all; up to eight targets, among them systems that one decoration serves together or spoils.
TEST(PlacementOracle, FindsAPlacementWheneverOneExists)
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
        PlacementOracle oracle(*space);
        ASSERT_TRUE(oracle.canMeet(sum, finder::detail::planKey(sizes, multiplier)));
        const finder::detail::Placement shown = oracle.place(sum, sizes, multiplier);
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

} // namespace
} // namespace varn

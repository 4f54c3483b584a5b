// The placement search on its own: what it answers must not depend on how much it remembers.
// Memos that start over all the time while the search is deep inside them are where an answer
// could go wrong (or memory be read after it was given back, which the sanitizer build sees).

#include <gtest/gtest.h>

#include "finder/placement.h"
#include "finder/search_space.h"
#include "support/catalogue_builder.h"

namespace varn {
namespace {

using finder::detail::PlacementOracle;
using finder::detail::PoolSizes;
using finder::detail::WidePoints;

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

} // namespace
} // namespace varn

// The follow-up answers' control: a stop ends them with what they had, progress rises to one.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

#include "bench/finder_catalogue.h"
#include "catalogue/catalogue_reader.h"
#include "finder/finder.h"
#include "finder_checks.h"

namespace varn {
namespace {

using testing::searchFor;

// Gives each test a catalogue of its own, big enough that a stop can arrive while there is still
// work left.
std::unique_ptr<GameCatalogue> largeCatalogue()
{
    auto catalogue = std::make_unique<GameCatalogue>();
    catalogue->resetAll();
    loadCatalogueBytes(bench::finderCatalogue(), *catalogue);
    return catalogue;
}

TEST(FollowUpControl, AStopRaisedBeforehandEndsBothAnswersUnsettled)
{
    const auto catalogue = largeCatalogue();
    std::atomic<bool> stop { true };

    const finder::ExtraSkills extra
        = finder::findExtraSkills(*catalogue, searchFor({ { 31, 15 }, { 11, 10 } }, 3), { &stop, {} });
    EXPECT_TRUE(extra.stopped);
    // Unknown has to stand for every system, so that no number can be taken for a settled answer.
    EXPECT_TRUE(std::all_of(
        extra.most.begin(), extra.most.end(), [](int most) { return most == finder::ExtraSkills::Unknown; }));

    // Asks nothing any set has: without the stop there would be closest sets.
    const finder::ClosestSets closest
        = finder::findClosestSets(*catalogue, searchFor({ { 31, 99 }, { 11, 99 } }, 3), { &stop, {} });
    // -1 is also the answer when no set qualifies at all, so stopped() is what tells the two
    // apart.
    EXPECT_EQ(closest.shortfall, -1);
    EXPECT_TRUE(closest.sets.stopped());
    finder::FoundSet set;
    EXPECT_FALSE(closest.sets.stream().next(set));
}

TEST(FollowUpControl, AStopWhileAskingLeavesTheUnsettledSystemsUnknown)
{
    const auto catalogue = largeCatalogue();
    // Written by the progress callback and read by the search. That run uses one thread, so
    // systems are settled one after another.
    std::atomic<bool> stop { false };
    // Stop once a fifth of the systems are settled.
    const finder::ExtraSkills extra = finder::findExtraSkills(*catalogue,
        searchFor({ { 31, 15 }, { 11, 10 } }, 3), { &stop, [&](double f) { stop = stop || f >= 0.2; }, 1 });
    EXPECT_TRUE(extra.stopped);
    const auto unknown = std::count(extra.most.begin(), extra.most.end(), finder::ExtraSkills::Unknown);
    // The two targets are never given a value, so more than two shows that other systems were left
    // open.
    EXPECT_GT(unknown, 2); // more than the targets
    // The systems settled before the stop keep their answers.
    EXPECT_LT(unknown, SkillSystemCount);
}

TEST(FollowUpControl, ExtraSkillsProgressRisesToOne)
{
    // Each part has pieces with 31 +0 to +3, and each also gives 3 points in one of 40 to 43.
    std::vector<testing::CatalogueRow> rows;
    for (BodyPart part : AllParts)
        for (int i = 0; i < 4; ++i)
            rows.push_back(testing::piece(part, "p", i, i % 4).skill(31, i).skill(40 + i, 3));
    const auto catalogue = testing::loadedCatalogue(rows);
    std::vector<double> reported;
    const finder::ExtraSkills extra = finder::findExtraSkills(
        *catalogue, searchFor({ { 31, 4 } }, 2), { nullptr, [&](double f) { reported.push_back(f); } });
    EXPECT_FALSE(extra.stopped);
    ASSERT_FALSE(reported.empty());
    EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
    EXPECT_EQ(reported.front(), 0.0);
    EXPECT_EQ(reported.back(), 1.0);
    // One part can wear the piece with 40 +3 while two others bring 31 to 6, above the 4 asked, so
    // 3 is a lower bound.
    EXPECT_GE(extra.most[40], 3);
}

// Progress counts the systems done of all, which the window shows as such: where each set is asked
// alone no system is done before every set is, so nothing between 0 and 1 is told.
TEST(FollowUpControl, ExtraSkillsOfFewSetsTellNoSystemDoneBeforeTheEnd)
{
    std::vector<testing::CatalogueRow> rows;
    for (BodyPart part : AllParts)
        for (int i = 0; i < 2; ++i)
            rows.push_back(testing::piece(part, "p", i).skill(31, 1 + i).skill(40 + i, 3));
    const auto catalogue = testing::loadedCatalogue(rows);
    const finder::SearchOptions options = searchFor({ { 31, 9 } }, 0);
    const std::uint64_t sets = finder::findSets(*catalogue, options).count();
    ASSERT_GE(sets, 2u) << "a search of a few sets, each asked alone";
    ASSERT_LE(sets, 64u);
    std::vector<double> reported;
    const finder::ExtraSkills extra = finder::findExtraSkills(
        *catalogue, options, { nullptr, [&](double f) { reported.push_back(f); }, 2 });
    EXPECT_FALSE(extra.stopped);
    EXPECT_EQ(reported, (std::vector<double> { 0.0, 1.0 }));
}

// The bar goes through the search itself, the probes and the count of the closest sets in turn:
// it never goes back, and shows 1 once, when everything is done.
TEST(FollowUpControl, ClosestSetsProgressShowsOneOnlyAtTheEnd)
{
    std::vector<testing::CatalogueRow> rows;
    for (BodyPart part : AllParts)
        for (int i = 0; i < 6; ++i)
            rows.push_back(testing::piece(part, "p", i, i % 4).skill(31, i).skill(40 + i % 3, 3 - i % 2));
    const auto catalogue = testing::loadedCatalogue(rows);
    std::vector<double> reported;
    const finder::ClosestSets closest = finder::findClosestSets(*catalogue,
        searchFor({ { 31, 40 }, { 40, 20 } }, 2), { nullptr, [&](double f) { reported.push_back(f); } });
    EXPECT_GT(closest.shortfall, 0);
    ASSERT_GE(reported.size(), 3u);
    EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
    EXPECT_EQ(std::count(reported.begin(), reported.end(), 1.0), 1);
    EXPECT_EQ(reported.back(), 1.0);
}

} // namespace
} // namespace varn

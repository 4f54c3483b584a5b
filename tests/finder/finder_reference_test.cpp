// The finder against a brute-force reference on many random small catalogues: the count, the whole
// listing in order, and every shown placement built and evaluated as the window would.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <numeric>
#include <optional>
#include <system_error>
#include <tuple>
#include <utility>

#include "catalogue/decorations.h"
#include "finder/count/defence_count.h"
#include "finder/count/dense_count.h"
#include "finder/count/set_count.h"
#include "finder/finder.h"
#include "finder/listing/set_listing.h"
#include "finder/space/search_space.h"
#include "finder_checks.h"
#include "reference_finder.h"
#include "support/catalogue_builder.h"
#include "support/dice.h"

namespace varn {
namespace {

using testing::CatalogueRow;
using testing::Dice;

// Systems whose decorations come in every size, with negative and positive second points among them.
constexpr int TargetSystems[] = { 31, 32, 7, 38, 1, 65, 2, 36 };

// With `resistances`, pieces carry resistances of either sign as well.
std::vector<CatalogueRow> randomCatalogue(Dice& dice, bool resistances = false)
{
    std::vector<CatalogueRow> rows;
    for (BodyPart part : AllParts) {
        const int pieces = dice.between(0, 4);
        for (int i = 0; i < pieces; ++i) {
            CatalogueRow row = CatalogueRow::piece(partNameUtf8(part), "p");
            for (int level = 0; level < LevelCount; ++level) {
                row.defence(level, dice.between(0, 6) + level);
                // Mostly 0..3, now and then a count outside the usable range.
                constexpr int SlotCounts[] = { 0, 0, 1, 1, 2, 2, 3, 3, 4, -1 };
                row.slots(level, dice.pick(SlotCounts));
            }
            for (int element = 0; element < ResistanceCount && resistances; ++element)
                if (dice.chance(60))
                    row.resistance(element, dice.between(-5, 5));
            const int skills = dice.between(0, 3);
            for (int k = 0; k < skills; ++k)
                row.skill(
                    dice.chance(80) ? dice.pick(TargetSystems) : dice.between(0, 71), dice.between(-4, 6));
            row.marks(dice.chance(80) ? "*" : "0", dice.chance(80) ? "*" : "0", dice.chance(80) ? "*" : "0",
                dice.chance(80) ? "*" : "0");
            if (dice.chance(20))
                row.bodyRepeat();
            rows.push_back(row);
        }
    }
    return rows;
}

// How many targets a random search asks for, and how many points each.
struct TargetMix {
    int fewest = 1;
    int most = 3;
    int usualPoints = 8; // 70 % of the targets ask 1 to this many points
    int rarePoints = 20; // the others up to this many
    bool conditions = false; // now and then a least defence or free slots as well
};

finder::SearchOptions randomOptions(Dice& dice, const GameCatalogue& catalogue, const TargetMix& mix)
{
    finder::SearchOptions options;
    const int targets = dice.between(mix.fewest, mix.most);
    while (static_cast<int>(options.targets.size()) < targets) {
        const int system = dice.pick(TargetSystems);
        bool taken = false;
        for (const finder::Target& target : options.targets)
            taken = taken || target.system == system;
        if (!taken)
            options.targets.push_back({ system,
                dice.chance(70) ? dice.between(1, mix.usualPoints)
                                : dice.between(mix.usualPoints + 1, mix.rarePoints) });
    }
    options.gender = static_cast<GenderFilter>(dice.between(0, 2));
    options.fightingClass = static_cast<ClassFilter>(dice.between(0, 2));
    options.level = dice.between(1, 7);
    options.weaponSlots = dice.between(0, 3);
    for (size_t p = 0; p < PartCount; ++p) {
        const int rows = filteredCount(catalogue.master[p], options.gender, options.fightingClass);
        if (dice.chance(15)) {
            options.allowedRows[p].assign(static_cast<size_t>(rows), false); // fixed to one row
            options.allowedRows[p][static_cast<size_t>(dice.between(0, rows - 1))] = true;
        } else if (dice.chance(15)) {
            options.allowedRows[p].assign(static_cast<size_t>(rows), true); // a row excluded
            options.allowedRows[p][static_cast<size_t>(dice.between(0, rows - 1))] = false;
        }
    }
    if (mix.conditions) {
        if (dice.chance(50))
            options.minDefence = dice.between(1, 5 * (6 + options.level));
        if (dice.chance(50))
            options.minFreeSlots = dice.between(1, 8);
        for (std::optional<int>& least : options.minResistance)
            if (dice.chance(25))
                least = dice.between(-12, 8);
    }
    return options;
}

std::string describe(const finder::SearchOptions& options)
{
    std::string text = "targets";
    for (const finder::Target& target : options.targets)
        text += " " + std::to_string(target.system) + ":" + std::to_string(target.points);
    if (options.minDefence > 0)
        text += " defence >= " + std::to_string(options.minDefence);
    if (options.minFreeSlots > 0)
        text += " free >= " + std::to_string(options.minFreeSlots);
    for (size_t k = 0; k < ResistanceCount; ++k)
        if (options.minResistance[k])
            text += " resistance " + std::to_string(k) + " >= " + std::to_string(*options.minResistance[k]);
    return text + " gender " + std::to_string(options.gender) + " class "
        + std::to_string(options.fightingClass) + " level " + std::to_string(options.level) + " weapon "
        + std::to_string(options.weaponSlots);
}

// Compares the finder with the reference on the catalogues of seeds `first` to `last`; counts in
// `withSets` the searches that have sets; `narrowed`, when given, those where the conditions leave
// fewer sets than the targets alone. `threads` counting threads (0: the finder's choice); `countWay`
// the count every search that can take either takes.
using CountWay = finder::SearchControl::CountWay;
void compareWithReference(std::uint64_t first, std::uint64_t last, const TargetMix& mix, int& withSets,
    int* narrowed = nullptr, int threads = 0, CountWay countWay = CountWay::Chosen)
{
    for (std::uint64_t seed = first; seed <= last; ++seed) {
        Dice dice(seed);
        const auto catalogue = testing::loadedCatalogue(randomCatalogue(dice, mix.conditions));
        const finder::SearchOptions options = randomOptions(dice, *catalogue, mix);
        SCOPED_TRACE("seed " + std::to_string(seed) + ": " + describe(options));

        testing::ReferenceFinder reference(*catalogue, options);
        const std::vector<testing::ReferenceSet> expected = reference.find();
        finder::SearchControl control;
        control.threads = threads;
        control.countWay = countWay;
        std::atomic<int> started { 0 };
        control.threadStarted = [&](int) { ++started; };
        const finder::SearchResult result = finder::findSets(*catalogue, options, control);
        EXPECT_FALSE(result.stopped());
        if (threads > 0) {
            EXPECT_EQ(started, threads);
        }
        EXPECT_EQ(result.count(), expected.size());
        const std::vector<finder::FoundSet> found = testing::listAll(result);
        ASSERT_EQ(found.size(), expected.size());
        for (size_t i = 0; i < found.size(); ++i) {
            SCOPED_TRACE("set " + std::to_string(i));
            EXPECT_EQ(found[i].rows, expected[i].rows);
            EXPECT_EQ(found[i].defence, expected[i].defence);
            const testing::PlacementCost cost
                = testing::expectBuildable(reference.working(), options, found[i]);
            EXPECT_EQ(cost.slots, expected[i].slots);
            EXPECT_EQ(cost.decorations, expected[i].decorations);
        }
        withSets += expected.empty() ? 0 : 1;
        if (narrowed) {
            // One counting thread or three split the work otherwise and must agree.
            for (int forced : { 1, 3 }) {
                finder::SearchControl split;
                split.threads = forced;
                split.countWay = countWay;
                EXPECT_EQ(finder::findSets(*catalogue, options, split).count(), expected.size())
                    << forced << " threads";
            }
            finder::SearchOptions plain = options;
            plain.minDefence = 0;
            plain.minFreeSlots = 0;
            plain.minResistance = {};
            *narrowed += testing::ReferenceFinder(*catalogue, plain).find().size() > expected.size() ? 1 : 0;
        }
        if (::testing::Test::HasFailure())
            return;
    }
}

// Both counts: by prefixes, and over every sum at once (where a search has at most four systems;
// its listing then goes by the bounds that count leaves).
TEST(FinderAgainstReference, CountOrderAndPlacementsAgreeOnRandomCatalogues)
{
    for (const CountWay way : { CountWay::ByPrefixes, CountWay::OverSums }) {
        SCOPED_TRACE(way == CountWay::OverSums ? "over sums" : "by prefixes");
        int withSets = 0;
        compareWithReference(1, 250, TargetMix {}, withSets, nullptr, 0, way);
        // The cases must not all be trivial: many have sets, many have none.
        EXPECT_GT(withSets, 60);
        EXPECT_LT(withSets, 200);
    }
}

// The two counts agree pair by pair of a head and a body, on the best defence of each pair's
// completions too, which bounds the listing.
TEST(FinderAgainstReference, TheCountsAgreePairByPair)
{
    int overSums = 0;
    for (std::uint64_t seed = 1; seed <= 250; ++seed) {
        Dice dice(seed);
        const auto catalogue = testing::loadedCatalogue(randomCatalogue(dice));
        const finder::SearchOptions options = randomOptions(dice, *catalogue, TargetMix {});
        SCOPED_TRACE("seed " + std::to_string(seed) + ": " + describe(options));
        const auto space = finder::detail::buildSearchSpace(*catalogue, options);
        if (!finder::detail::countsOverSums(*space))
            continue;
        ++overSums;
        finder::SearchControl control;
        control.countWay = CountWay::ByPrefixes;
        const finder::detail::CountResult byPrefixes = finder::detail::countSets(*space, control);
        for (const int threads : { 1, 3 }) {
            control.countWay = CountWay::OverSums;
            control.threads = threads;
            const finder::detail::CountResult bySums = finder::detail::countSets(*space, control);
            ASSERT_TRUE(dynamic_cast<const finder::detail::SumBounds*>(bySums.bounds.get()));
            EXPECT_EQ(bySums.count, byPrefixes.count) << threads << " threads";
            EXPECT_EQ(bySums.bestDefence, byPrefixes.bestDefence);
            EXPECT_EQ(bySums.headBest, byPrefixes.headBest);
            ASSERT_EQ(bySums.pairs.size(), byPrefixes.pairs.size());
            for (size_t pair = 0; pair < bySums.pairs.size(); ++pair) {
                EXPECT_EQ(bySums.pairs[pair].count, byPrefixes.pairs[pair].count) << "pair " << pair;
                if (bySums.pairs[pair].count > 0) {
                    EXPECT_EQ(bySums.pairs[pair].bestDefence, byPrefixes.pairs[pair].bestDefence)
                        << "pair " << pair;
                }
            }
        }
        if (::testing::Test::HasFailure())
            return;
    }
    EXPECT_GT(overSums, 150);
}

// A space moved to another need of one target, as the extra skills' probes of a system move theirs,
// counts as one built for that need: the same sets, the same best defence, up and down.
TEST(FinderAgainstReference, ASpaceMovedToAnotherNeedCountsAsOneBuiltForIt)
{
    int changed = 0; // needs at which the count differs from the first need's
    for (std::uint64_t seed = 301; seed <= 380; ++seed) {
        Dice dice(seed);
        TargetMix mix;
        mix.conditions = seed % 2 == 0;
        const auto catalogue = testing::loadedCatalogue(randomCatalogue(dice, mix.conditions));
        finder::SearchOptions options = randomOptions(dice, *catalogue, mix);
        SCOPED_TRACE("seed " + std::to_string(seed) + ": " + describe(options));
        const size_t moved = options.targets.size() - 1;
        const auto space = finder::detail::buildSearchSpace(*catalogue, options);
        const std::uint64_t first = finder::detail::countSets(*space, {}).count;
        for (const int points : { 1, 12, 4, 20, 7 }) {
            options.targets[moved].points = points;
            finder::detail::retargetSearchSpace(*space, moved, points);
            const finder::detail::CountResult counted = finder::detail::countSets(*space, {});
            const auto fresh = finder::detail::buildSearchSpace(*catalogue, options);
            EXPECT_EQ(space->need, fresh->need);
            EXPECT_EQ(space->low, fresh->low);
            EXPECT_EQ(space->high, fresh->high);
            const finder::detail::CountResult built = finder::detail::countSets(*fresh, {});
            EXPECT_EQ(counted.count, built.count) << points << " points";
            EXPECT_EQ(counted.bestDefence, built.bestDefence) << points << " points";
            changed += counted.count != first ? 1 : 0;
        }
        if (::testing::Test::HasFailure())
            return;
    }
    EXPECT_GT(changed, 100);
}

// The counting threads take the bodies in turn and share their memos, which the listing reads
// afterwards: one thread, and several at once.
TEST(FinderAgainstReference, CountOrderAndPlacementsAgreeOnOneThreeAndFourCountingThreads)
{
    for (const auto& [threads, first, last] : { std::tuple { 1, 1, 80 }, { 3, 81, 165 }, { 4, 166, 250 } }) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        for (const CountWay way : { CountWay::ByPrefixes, CountWay::OverSums }) {
            SCOPED_TRACE(way == CountWay::OverSums ? "over sums" : "by prefixes");
            int withSets = 0;
            compareWithReference(static_cast<std::uint64_t>(first), static_cast<std::uint64_t>(last),
                TargetMix {}, withSets, nullptr, threads, way);
            EXPECT_GT(withSets, 15);
        }
    }
}

// The listing with windows of a set or two and memos that start over at almost every entry: the
// walk goes through full windows, narrows them down to one defence walked in row order, and finds
// again what it forgot, and must still list every set in the finder's order. The same once more
// from a count whose memos of prefixes up to the arms kept nothing, as on a long search, where the
// listing and the counts by defence work those prefixes out again.
TEST(FinderAgainstReference, ListingAgreesThroughFullWindowsAndMemosThatStartOver)
{
    int tied = 0; // searches where one defence holds more sets than a window
    int walkedOnItsOwn = 0; // searches where a least defence on its own took a walk
    for (std::uint64_t seed = 1; seed <= 120; ++seed) {
        Dice dice(seed);
        const auto catalogue = testing::loadedCatalogue(randomCatalogue(dice));
        const finder::SearchOptions options = randomOptions(dice, *catalogue, TargetMix {});
        SCOPED_TRACE("seed " + std::to_string(seed) + ": " + describe(options));
        const std::vector<testing::ReferenceSet> expected
            = testing::ReferenceFinder(*catalogue, options).find();
        for (size_t i = 1; i < expected.size(); ++i)
            if (expected[i].defence == expected[i - 1].defence) {
                ++tied;
                break;
            }

        const auto space = finder::detail::buildSearchSpace(*catalogue, options);
        // By prefixes always: a loaded machine could make the count give way to the count over
        // sums, and this walk needs the prefixes' memos.
        finder::SearchControl byPrefixes;
        byPrefixes.countWay = CountWay::ByPrefixes;
        const auto counted = std::make_shared<const finder::detail::CountResult>(
            finder::detail::countSets(*space, byPrefixes));
        auto forgetful = std::make_shared<finder::detail::CountResult>(*counted);
        const auto& memos = dynamic_cast<const finder::detail::PrefixMemos&>(*counted->bounds);
        forgetful->bounds = std::make_shared<finder::detail::PrefixMemos>(nullptr, memos.upToWaist);
        finder::SearchControl overSums;
        overSums.countWay = CountWay::OverSums;
        const auto bySums = std::make_shared<const finder::detail::CountResult>(
            finder::detail::countSets(*space, overSums));
        for (const auto& [from, limits] : { std::pair { counted, finder::detail::ListingLimits { 1, 1 } },
                 { counted, finder::detail::ListingLimits { 2, 2 } },
                 { counted, finder::detail::ListingLimits { 5, 3 } },
                 { std::shared_ptr<const finder::detail::CountResult>(forgetful),
                     finder::detail::ListingLimits { 2, 2 } },
                 { bySums, finder::detail::ListingLimits { 2, 2 } } }) {
            SCOPED_TRACE("window " + std::to_string(limits.windowCapacity) + ", memo "
                + std::to_string(limits.memoLimit)
                + (from == counted       ? ""
                        : from == bySums ? ", counted over sums"
                                         : ", arms forgotten"));
            finder::detail::ListingWalk walk(space, from, INT64_MAX, from->count, limits);
            std::vector<finder::FoundSet> found;
            for (finder::FoundSet set; walk.next(set);)
                found.push_back(set);
            ASSERT_EQ(found.size(), expected.size());
            for (size_t i = 0; i < found.size(); ++i) {
                EXPECT_EQ(found[i].rows, expected[i].rows) << "set " << i;
                EXPECT_EQ(found[i].defence, expected[i].defence) << "set " << i;
            }
            // Passing over sets, a whole prefix at a time where one defence is walked in row
            // order, lands where the listing goes on.
            for (size_t rank = 1; rank < expected.size(); rank += 1 + rank / 2) {
                finder::detail::ListingWalk skipping(space, from, INT64_MAX, from->count, limits);
                EXPECT_EQ(skipping.skip(rank / 2), rank / 2);
                EXPECT_EQ(skipping.skip(rank - rank / 2), rank - rank / 2);
                finder::FoundSet set;
                ASSERT_TRUE(skipping.next(set)) << "after " << rank;
                EXPECT_EQ(set.rows, expected[rank].rows) << "after " << rank;
            }
        }
        // How many sets reach each of a few defences, counted from what the count forgot: from
        // the counts at every defence, and each on its own.
        finder::detail::DefenceCache defences;
        for (size_t i = 0; i < expected.size(); i += 1 + expected.size() / 5) {
            const std::int64_t defence = expected[i].defence;
            const auto reaching = static_cast<std::uint64_t>(std::count_if(expected.begin(), expected.end(),
                [&](const testing::ReferenceSet& set) { return set.defence >= defence; }));
            EXPECT_EQ(defences.countAtLeast(*space, *forgetful, defence, nullptr), reaching)
                << "defence " << defence;
            EXPECT_EQ(
                finder::detail::DefenceCache().countOnce(*space, *forgetful, defence, nullptr), reaching)
                << "defence " << defence << ", on its own";
        }
        if (!expected.empty()) {
            // A stopped walk keeps nothing: the next question is answered in full.
            const std::int64_t defence = expected[expected.size() / 2].defence;
            const auto reaching = static_cast<std::uint64_t>(std::count_if(expected.begin(), expected.end(),
                [&](const testing::ReferenceSet& set) { return set.defence >= defence; }));
            const std::atomic<bool> stop { true };
            finder::detail::DefenceCache stopped;
            stopped.countAtLeast(*space, *forgetful, defence, &stop);
            EXPECT_EQ(stopped.countAtLeast(*space, *forgetful, defence, nullptr), reaching) << "after a stop";

            // On three threads, from the counts at every defence and on its own: a helper that
            // cannot be created or fails before it counts leaves its share to the others, and a
            // failure of the caller's count reaches it, after which nothing of that walk is kept.
            // On its own, the question is answered without a walk (and so without threads) where
            // every set reaches the defence.
            const bool walksOnItsOwn = reaching < expected.size();
            walkedOnItsOwn += walksOnItsOwn ? 1 : 0;
            using Question = std::function<std::uint64_t(finder::detail::DefenceCache&)>;
            const std::tuple<const char*, bool, Question> questions[] {
                { "at every defence", true,
                    [&](finder::detail::DefenceCache& cache) {
                        return cache.countAtLeast(*space, *forgetful, defence, nullptr);
                    } },
                { "on its own", walksOnItsOwn,
                    [&](finder::detail::DefenceCache& cache) {
                        return cache.countOnce(*space, *forgetful, defence, nullptr);
                    } },
            };
            for (const auto& [question, walks, ask] : questions) {
                SCOPED_TRACE(question);
                finder::detail::DefenceCache three;
                three.setSeams({ 3 });
                EXPECT_EQ(ask(three), reaching) << "three threads";
                finder::detail::DefenceCache fewer;
                fewer.setSeams({ 3, [](int thread) {
                                    if (thread == 2)
                                        throw std::system_error(
                                            std::make_error_code(std::errc::resource_unavailable_try_again));
                                } });
                EXPECT_EQ(ask(fewer), reaching) << "one helper short";
                for (const int failing : { 0, 1, 2 }) {
                    if (!walks)
                        break;
                    finder::detail::DefenceCache failed;
                    failed.setSeams({ 3, {}, [failing](int thread) {
                                         if (thread == failing)
                                             throw std::bad_alloc();
                                     } });
                    if (failing == 0)
                        EXPECT_THROW(ask(failed), finder::SearchFailed) << "the caller's count failing";
                    else
                        EXPECT_EQ(ask(failed), reaching) << "helper " << failing << " not starting";
                    failed.setSeams({});
                    EXPECT_EQ(ask(failed), reaching) << "after thread " << failing << " failed";
                }
            }
        }
        if (::testing::Test::HasFailure())
            return;
    }
    EXPECT_GT(tied, 20);
    EXPECT_GT(walkedOnItsOwn, 20);
}

// Many targets at once: where the bounds that cut the decoration search short have the least
// slack, and where one decoration serving two targets or spoiling another matters most. (Seeds
// whose brute force stays quick in a debug build; placement_test.cpp goes up to eight targets.)
TEST(FinderAgainstReference, CountOrderAndPlacementsAgreeWithManyTargets)
{
    int withSets = 0;
    compareWithReference(1015, 1063, TargetMix { 4, 6, 3, 7 }, withSets);
    EXPECT_GT(withSets, 12);
    EXPECT_LT(withSets, 48);
}

// The closest sets against the reference: the least shortfall, the count and the whole listing of
// the tuples that keep it, and each shown placement keeping exactly that shortfall at the
// reference's least cost. Searches with sets must answer them unchanged.
void compareClosestWithReference(std::uint64_t first, std::uint64_t last, const TargetMix& mix, int& short_,
    std::vector<int>* leasts = nullptr)
{
    for (std::uint64_t seed = first; seed <= last; ++seed) {
        Dice dice(seed);
        const auto catalogue = testing::loadedCatalogue(randomCatalogue(dice, mix.conditions));
        finder::SearchOptions options = randomOptions(dice, *catalogue, mix);
        if (dice.chance(5)) // now and then no row of a part allowed: no set at all
            options.allowedRows[static_cast<size_t>(dice.between(0, 4))].assign(1, false);
        SCOPED_TRACE("seed " + std::to_string(seed) + ": " + describe(options));

        testing::ReferenceFinder reference(*catalogue, options);
        std::vector<testing::ReferenceSet> expected;
        const int least = reference.closest(expected);
        const finder::ClosestSets closest = finder::findClosestSets(*catalogue, options);
        ASSERT_EQ(closest.shortfall, least);
        EXPECT_FALSE(closest.sets.stopped());
        EXPECT_EQ(closest.sets.count(), expected.size());
        const std::vector<finder::FoundSet> found = testing::listAll(closest.sets);
        ASSERT_EQ(found.size(), expected.size());
        finder::SetDescriber describer(*catalogue, options);
        for (size_t i = 0; i < found.size(); ++i) {
            SCOPED_TRACE("set " + std::to_string(i));
            EXPECT_EQ(found[i].rows, expected[i].rows);
            EXPECT_EQ(found[i].defence, expected[i].defence);
            const finder::SetDescription description = describer.describe(found[i]);
            int total = 0;
            for (int lacking : description.shortfall)
                total += lacking;
            EXPECT_EQ(total, least);
            const testing::PlacementCost cost = testing::costOf(found[i].decorations);
            EXPECT_EQ(cost.slots, expected[i].slots);
            EXPECT_EQ(cost.decorations, expected[i].decorations);
        }
        short_ += least > 0 ? 1 : 0;
        if (leasts)
            leasts->push_back(least);
        if (::testing::Test::HasFailure())
            return;
    }
}

TEST(ClosestSetsAgainstReference, LeastShortfallCountOrderAndPlacementsAgree)
{
    int withShortfall = 0;
    compareClosestWithReference(2001, 2200, TargetMix { 1, 4, 10, 25 }, withShortfall);
    EXPECT_GT(withShortfall, 60);
    EXPECT_LT(withShortfall, 190);
}

TEST(ClosestSetsAgainstReference, AgreeWithManyTargets)
{
    int withShortfall = 0;
    compareClosestWithReference(3001, 3025, TargetMix { 4, 6, 4, 9 }, withShortfall);
    EXPECT_GT(withShortfall, 6);
}

// Far from every target, where a probe allows much shortfall and the bounds cut little.
TEST(ClosestSetsAgainstReference, AgreeWhereTheLeastShortfallIsLarge)
{
    int withShortfall = 0;
    std::vector<int> leasts;
    compareClosestWithReference(7001, 7040, TargetMix { 3, 5, 15, 30 }, withShortfall, &leasts);
    EXPECT_GT(std::count_if(leasts.begin(), leasts.end(), [](int least) { return least >= 40; }), 6);
}

// The conditions stay hard: the least shortfall is that of the sets that meet them.
TEST(ClosestSetsAgainstReference, AgreeUnderLeastDefenceResistancesAndFreeSlots)
{
    int withShortfall = 0;
    TargetMix mix { 1, 4, 10, 25 };
    mix.conditions = true;
    compareClosestWithReference(5001, 5150, mix, withShortfall);
    EXPECT_GT(withShortfall, 25);
}

// Every other system's most points against the reference, which tries every tuple with every
// placement of the decorations that touch a target or the system; then the same for the first set
// alone. Every other catalogue has conditions as well. With `systemsAsked` below the number of
// systems, only that many drawn at random are compared (the reference is slow with many targets).
void compareExtraWithReference(std::uint64_t firstSeed, std::uint64_t lastSeed, TargetMix mix, int& withSets,
    int systemsAsked = SkillSystemCount)
{
    for (std::uint64_t seed = firstSeed; seed <= lastSeed; ++seed) {
        Dice dice(seed);
        mix.conditions = seed % 2 == 0;
        const auto catalogue = testing::loadedCatalogue(randomCatalogue(dice, mix.conditions));
        const finder::SearchOptions options = randomOptions(dice, *catalogue, mix);
        SCOPED_TRACE("seed " + std::to_string(seed) + ": " + describe(options));

        std::vector<int> compared(SkillSystemCount);
        std::iota(compared.begin(), compared.end(), 0);
        if (systemsAsked < SkillSystemCount) {
            for (size_t i = compared.size() - 1; i > 0; --i)
                std::swap(compared[i], compared[static_cast<size_t>(dice.between(0, static_cast<int>(i)))]);
            compared.resize(static_cast<size_t>(systemsAsked));
        }

        testing::ReferenceFinder reference(*catalogue, options);
        std::vector<std::optional<int>> expected;
        for (int system : compared) {
            const bool isTarget = std::any_of(options.targets.begin(), options.targets.end(),
                [&](const finder::Target& target) { return target.system == system; });
            expected.push_back(isTarget ? std::nullopt : reference.mostPoints(system));
        }
        // Both ways: a search of few sets may ask each set alone, which the probes then never see.
        finder::ExtraSkills extra;
        for (const auto way :
            { finder::SearchControl::ExtraWay::Chosen, finder::SearchControl::ExtraWay::ByProbes }) {
            finder::SearchControl control;
            control.extraWay = way;
            extra = finder::findExtraSkills(*catalogue, options, control);
            EXPECT_FALSE(extra.stopped);
            EXPECT_EQ(extra.count, reference.find().size());
            for (size_t i = 0; i < compared.size(); ++i)
                EXPECT_EQ(extra.most[static_cast<size_t>(compared[i])],
                    expected[i].value_or(finder::ExtraSkills::Unknown))
                    << "system " << compared[i]
                    << (way == finder::SearchControl::ExtraWay::ByProbes ? ", by probes" : "");
        }
        withSets += extra.count > 0 ? 1 : 0;

        // One set alone: the first one listed, all five parts fixed to its rows.
        finder::FoundSet first;
        if (finder::findSets(*catalogue, options).stream().next(first)) {
            const finder::SearchOptions fixed = finder::onlySet(options, first);
            testing::ReferenceFinder alone(*catalogue, fixed);
            const finder::ExtraSkills ofSet = finder::findExtraSkills(*catalogue, fixed);
            EXPECT_EQ(ofSet.count, 1u);
            for (int system : compared) {
                const int most = ofSet.most[static_cast<size_t>(system)];
                if (most == finder::ExtraSkills::Unknown)
                    continue;
                EXPECT_EQ(most, alone.mostPoints(system).value_or(finder::ExtraSkills::Unknown))
                    << "one set, system " << system;
                EXPECT_LE(most, extra.most[static_cast<size_t>(system)]) << "one set, system " << system;
            }
        }
        if (::testing::Test::HasFailure())
            return;
    }
}

TEST(ExtraSkillsAgainstReference, EverySystemsMostPointsAgree)
{
    int withSets = 0;
    compareExtraWithReference(4001, 4050, TargetMix { 1, 3, 6, 12 }, withSets);
    EXPECT_GT(withSets, 12);
}

// Eight targets leave the narrow search no room for the system asked, so the wide one answers.
TEST(ExtraSkillsAgainstReference, EightTargetsAgreeToo)
{
    int withSets = 0;
    compareExtraWithReference(4107, 4109, TargetMix { 8, 8, 1, 2 }, withSets, 4);
    EXPECT_GE(withSets, 2) << withSets;
}

} // namespace
} // namespace varn

namespace varn {
namespace {

TEST(FinderAgainstReference, LeastDefenceResistancesAndFreeSlotsAgreeOnRandomCatalogues)
{
    int withSets = 0;
    TargetMix mix;
    mix.conditions = true;
    int narrowed = 0;
    compareWithReference(2001, 2250, mix, withSets, &narrowed);
    EXPECT_GT(narrowed, 40); // the conditions must matter often, not only on empty answers
    EXPECT_GT(withSets, 40);
    EXPECT_LT(withSets, 200);
}

// A jump into the listing: the count at or above each defence the listing shows (and just past
// it), and the stream from there, against the whole listing.
TEST(FinderAgainstReference, CountAtLeastAndStreamFromAgreeWithTheWholeListing)
{
    int checked = 0;
    for (std::uint64_t seed = 3001; seed <= 3300; ++seed) {
        Dice dice(seed);
        TargetMix mix;
        mix.conditions = true;
        const auto catalogue = testing::loadedCatalogue(randomCatalogue(dice, mix.conditions));
        const finder::SearchOptions options = randomOptions(dice, *catalogue, mix);
        SCOPED_TRACE("seed " + std::to_string(seed) + ": " + describe(options));
        // A count over sums leaves the counts by defence no memos of prefixes: both counts.
        const finder::SearchResult byPrefixes = finder::findSets(*catalogue, options);
        finder::SearchControl overSums;
        overSums.countWay = CountWay::OverSums;
        const finder::SearchResult bySums = finder::findSets(*catalogue, options, overSums);
        const std::vector<finder::FoundSet> all = testing::listAll(byPrefixes);
        ASSERT_EQ(all.size(), byPrefixes.count());
        ASSERT_EQ(bySums.count(), byPrefixes.count());
        std::vector<std::int64_t> defences { -1, 0, 1, options.minDefence - 1, 1000 };
        for (const finder::FoundSet& set : all)
            for (std::int64_t near : { set.defence - 1, set.defence, set.defence + 1 })
                defences.push_back(near);
        for (const finder::SearchResult* counted : { &byPrefixes, &bySums })
            for (std::int64_t defence : defences) {
                const finder::SearchResult& result = *counted;
                SCOPED_TRACE(
                    "defence " + std::to_string(defence) + (counted == &bySums ? ", over sums" : ""));
                const auto from = std::find_if(all.begin(), all.end(),
                    [&](const finder::FoundSet& set) { return set.defence <= defence; });
                const auto below = std::find_if(all.begin(), all.end(),
                    [&](const finder::FoundSet& set) { return set.defence < defence; });
                EXPECT_EQ(result.countAtLeast(defence), static_cast<std::uint64_t>(below - all.begin()));
                finder::SearchResult::Stream stream = result.streamFrom(defence);
                finder::FoundSet set;
                for (auto expected = from; expected != all.end(); ++expected) {
                    ASSERT_TRUE(stream.next(set));
                    EXPECT_EQ(set.rows, expected->rows);
                    EXPECT_EQ(set.defence, expected->defence);
                    EXPECT_EQ(set.decorations, expected->decorations);
                }
                EXPECT_FALSE(stream.next(set));
                // Passing over half of them lands on the next, with what the counts worked out shared.
                const auto passed = static_cast<std::uint64_t>(all.end() - from) / 2;
                finder::SearchResult::Stream skipping = result.streamFrom(defence);
                EXPECT_EQ(skipping.skip(passed), passed);
                if (from + static_cast<std::ptrdiff_t>(passed) != all.end()) {
                    ASSERT_TRUE(skipping.next(set));
                    EXPECT_EQ(set.rows, (from + static_cast<std::ptrdiff_t>(passed))->rows);
                }
                // Skipping lands where listing one by one does, placements included.
                const std::uint64_t left = static_cast<std::uint64_t>(all.end() - from);
                for (std::uint64_t skip : { std::uint64_t { 0 }, std::uint64_t { 1 }, left / 2, left }) {
                    finder::SearchResult::Stream skipping = result.streamFrom(defence);
                    EXPECT_EQ(skipping.skip(skip), std::min(skip, left));
                    if (skip < left) {
                        ASSERT_TRUE(skipping.next(set));
                        EXPECT_EQ(set.rows, from[static_cast<std::ptrdiff_t>(skip)].rows);
                        EXPECT_EQ(set.decorations, from[static_cast<std::ptrdiff_t>(skip)].decorations);
                    } else {
                        EXPECT_FALSE(skipping.next(set));
                    }
                }
                EXPECT_EQ(result.streamFrom(defence).skip(left + 5), left);
            }
        checked += all.size() > 3 ? 1 : 0;
        if (::testing::Test::HasFailure())
            return;
    }
    EXPECT_GT(checked, 30);
}

} // namespace
} // namespace varn

namespace varn {
namespace {

// The closest miss under the conditions: the most points the first target reaches while the other
// targets and every condition hold, found with the reference by a binary search over the points.
TEST(FinderAgainstReference, TheMostATargetReachesHonoursTheConditions)
{
    int changed = 0;
    for (std::uint64_t seed = 4001; seed <= 4080; ++seed) {
        Dice dice(seed);
        TargetMix mix;
        mix.most = 2;
        mix.conditions = true;
        const auto catalogue = testing::loadedCatalogue(randomCatalogue(dice, true));
        const finder::SearchOptions options = randomOptions(dice, *catalogue, mix);
        SCOPED_TRACE("seed " + std::to_string(seed) + ": " + describe(options));
        auto hasSets = [&](const finder::SearchOptions& asked) {
            return !testing::ReferenceFinder(*catalogue, asked).find().empty();
        };
        finder::SearchOptions others = options;
        if (others.targets.size() == 1)
            others.targets[0].points = -1000; // nothing else to meet but the conditions
        else
            others.targets.erase(others.targets.begin());
        int expected = -1;
        if (hasSets(others)) {
            int low = 0;
            int high = 200;
            finder::SearchOptions asked = options;
            while (low < high) {
                asked.targets[0].points = (low + high + 1) / 2;
                if (hasSets(asked))
                    low = asked.targets[0].points;
                else
                    high = asked.targets[0].points - 1;
            }
            expected = low;
        }
        EXPECT_EQ(finder::maxReachablePoints(*catalogue, options, 0), expected);

        finder::SearchOptions plain = options;
        plain.minDefence = 0;
        plain.minFreeSlots = 0;
        plain.minResistance = {};
        changed += finder::maxReachablePoints(*catalogue, plain, 0) != expected ? 1 : 0;
        if (::testing::Test::HasFailure())
            return;
    }
    EXPECT_GT(changed, 15); // the conditions must often change the answer
}

} // namespace
} // namespace varn

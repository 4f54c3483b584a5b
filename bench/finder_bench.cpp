// Speed and memory of the set finder on a catalogue as large as the reader takes: the count and the
// first 200 sets for 3 to 8 targets, its speed-up over a brute-force search on a small catalogue,
// and how fast varn-cli find --tsv --limit 0 writes a long answer to a file.
//
// Run one benchmark a process (--benchmark_filter) for its peak memory: "peakMB" is the process's
// largest resident size so far.

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>

#include "bench/finder_catalogue.h"
#include "catalogue/catalogue_reader.h"
#include "finder/finder.h"
#include "finder/reference_finder.h"
#include "finder/space/search_space.h"
#include "support/dice.h"

extern char** environ;

namespace {

using namespace varn;
using finder::Target;

std::unique_ptr<GameCatalogue> loaded(const std::string& bytes)
{
    auto catalogue = std::make_unique<GameCatalogue>();
    catalogue->resetAll();
    loadCatalogueBytes(bytes, *catalogue);
    return catalogue;
}

const GameCatalogue& largeCatalogue()
{
    static const std::unique_ptr<GameCatalogue> catalogue = loaded(bench::finderCatalogue());
    return *catalogue;
}

double peakMegabytes(int who = RUSAGE_SELF)
{
    rusage usage {};
    getrusage(who, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

finder::SearchOptions searchFor(std::vector<Target> targets)
{
    finder::SearchOptions options;
    options.targets = std::move(targets);
    return options;
}

// What a player waits for: the exact count and the first page of 200 sets.
void countAndFirst200(benchmark::State& state, std::vector<Target> targets)
{
    const GameCatalogue& catalogue = largeCatalogue();
    const finder::SearchOptions options = searchFor(std::move(targets));
    std::uint64_t count = 0;
    for (auto _ : state) {
        const finder::SearchResult result = finder::findSets(catalogue, options);
        finder::SearchResult::Stream stream = result.stream();
        finder::FoundSet set;
        int listed = 0;
        while (listed < 200 && stream.next(set))
            ++listed;
        count = result.count();
        benchmark::DoNotOptimize(listed);
    }
    state.counters["sets"] = static_cast<double>(count);
    state.counters["peakMB"] = peakMegabytes();
}
// Activation points of common skills: 攻撃力UP【中】, 心眼, 体力+10, 防御+20, 斬れ味レベル+1, 回避性能+1.
BENCHMARK_CAPTURE(countAndFirst200, targets3, { { 31, 15 }, { 11, 10 }, { 7, 10 } })
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(countAndFirst200, targets4, { { 31, 15 }, { 11, 10 }, { 7, 10 }, { 32, 10 } })
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(
    countAndFirst200, targets6, { { 31, 10 }, { 11, 10 }, { 7, 10 }, { 32, 10 }, { 10, 10 }, { 58, 10 } })
    ->Unit(benchmark::kMillisecond);
// Eight skills at 10 points have no answer in this catalogue; players asking for eight take some
// of them partly (5 points: half of the way to the effect).
BENCHMARK_CAPTURE(countAndFirst200, targets8,
    { { 31, 10 }, { 11, 10 }, { 7, 10 }, { 32, 5 }, { 10, 5 }, { 58, 5 }, { 13, 5 }, { 38, 5 } })
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(countAndFirst200, targets8many,
    { { 31, 10 }, { 11, 10 }, { 7, 5 }, { 32, 5 }, { 10, 5 }, { 58, 5 }, { 13, 5 }, { 38, 5 } })
    ->Unit(benchmark::kMillisecond);
// Two more mixes of eight: other skills, and all eight half of the way (5 points), which leaves by
// far the most sets and the most prefixes that cannot be settled before the decorations.
BENCHMARK_CAPTURE(countAndFirst200, targets8other,
    { { 31, 10 }, { 32, 10 }, { 7, 5 }, { 38, 5 }, { 9, 5 }, { 14, 5 }, { 61, 5 }, { 12, 5 } })
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(countAndFirst200, targets8half,
    { { 31, 5 }, { 11, 5 }, { 7, 5 }, { 32, 5 }, { 10, 5 }, { 58, 5 }, { 13, 5 }, { 38, 5 } })
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(countAndFirst200, targets8none,
    { { 31, 10 }, { 11, 10 }, { 7, 10 }, { 32, 10 }, { 10, 10 }, { 58, 10 }, { 13, 10 }, { 38, 10 } })
    ->Unit(benchmark::kMillisecond);

// The queries of three and four targets again under each condition a player may add, and all of
// them at once: to weigh against the same rows above.
enum class Condition { HighDefence, MiddleDefence, Fire, FireAndWater, FreeSlots, NoNegative, All };

void conditioned(benchmark::State& state, std::vector<Target> targets, Condition condition)
{
    const GameCatalogue& catalogue = largeCatalogue();
    finder::SearchOptions options = searchFor(std::move(targets));
    // Least defences below the best set's: a few of the sets, and a good part of them.
    finder::FoundSet best;
    finder::findSets(catalogue, options).stream().next(best);
    switch (condition) {
    case Condition::HighDefence:
        options.minDefence = static_cast<int>(best.defence) - 15;
        break;
    case Condition::MiddleDefence:
        options.minDefence = static_cast<int>(best.defence) - 50;
        break;
    case Condition::Fire:
        options.minResistance[0] = 5;
        break;
    case Condition::FireAndWater:
        options.minResistance[0] = 3;
        options.minResistance[1] = 0;
        break;
    case Condition::FreeSlots:
        options.minFreeSlots = 3;
        break;
    case Condition::NoNegative:
        options.noNegativeSkills = true;
        break;
    case Condition::All:
        options.noNegativeSkills = true;
        options.minDefence = static_cast<int>(best.defence) - 50;
        options.minResistance[0] = 3;
        options.minFreeSlots = 2;
        break;
    }
    std::uint64_t count = 0;
    for (auto _ : state) {
        const finder::SearchResult result = finder::findSets(catalogue, options);
        finder::SearchResult::Stream stream = result.stream();
        finder::FoundSet set;
        int listed = 0;
        while (listed < 200 && stream.next(set))
            ++listed;
        count = result.count();
        benchmark::DoNotOptimize(listed);
    }
    state.counters["sets"] = static_cast<double>(count);
    state.counters["minDefence"] = options.minDefence;
    state.counters["tracked"] = finder::detail::trackedSystems(catalogue, options);
    state.counters["peakMB"] = peakMegabytes();
}
const std::vector<Target> Three { { 31, 15 }, { 11, 10 }, { 7, 10 } };
const std::vector<Target> Four { { 31, 15 }, { 11, 10 }, { 7, 10 }, { 32, 10 } };
BENCHMARK_CAPTURE(conditioned, targets3_highDefence, Three, Condition::HighDefence)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(conditioned, targets3_middleDefence, Three, Condition::MiddleDefence)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(conditioned, targets3_fire, Three, Condition::Fire)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(conditioned, targets3_fireAndWater, Three, Condition::FireAndWater)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(conditioned, targets3_freeSlots, Three, Condition::FreeSlots)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(conditioned, targets3_noNegative, Three, Condition::NoNegative)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(conditioned, targets3_all, Three, Condition::All)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(conditioned, targets4_highDefence, Four, Condition::HighDefence)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(conditioned, targets4_middleDefence, Four, Condition::MiddleDefence)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(conditioned, targets4_fire, Four, Condition::Fire)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(conditioned, targets4_fireAndWater, Four, Condition::FireAndWater)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(conditioned, targets4_freeSlots, Four, Condition::FreeSlots)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(conditioned, targets4_noNegative, Four, Condition::NoNegative)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(conditioned, targets4_all, Four, Condition::All)->Unit(benchmark::kMillisecond);

// A jump to a rank deep in a long answer, as the window makes one: a binary search over defence
// with countAtLeast, then a stream from the defence found, skipping within it. Ranks at a tenth,
// half and nine tenths of the answer, each timed alone.
void jumpToRank(benchmark::State& state, std::vector<Target> targets, double fraction)
{
    const GameCatalogue& catalogue = largeCatalogue();
    const finder::SearchResult result = finder::findSets(catalogue, searchFor(std::move(targets)));
    const std::uint64_t rank = static_cast<std::uint64_t>(static_cast<double>(result.count()) * fraction);
    int counts = 0;
    double searchSeconds = 0;
    std::uint64_t skipped = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // The least defence whose count at or above it passes the rank: sets from it hold it.
        std::int64_t low = 0;
        std::int64_t high = 2000;
        counts = 0;
        while (low < high) {
            const std::int64_t middle = (low + high + 1) / 2;
            ++counts;
            if (result.countAtLeast(middle) > rank)
                low = middle;
            else
                high = middle - 1;
        }
        const std::uint64_t before = result.countAtLeast(low + 1);
        searchSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        skipped = rank - before;
        finder::SearchResult::Stream stream = result.streamFrom(low);
        finder::FoundSet set;
        stream.skip(rank - before);
        stream.next(set);
        benchmark::DoNotOptimize(set);
    }
    state.counters["rank"] = static_cast<double>(rank);
    state.counters["countCalls"] = counts + 1;
    state.counters["countSeconds"] = searchSeconds; // the binary search alone, the rest is the skip
    state.counters["skipped"] = static_cast<double>(skipped);
}
BENCHMARK_CAPTURE(jumpToRank, targets3_tenth, Three, 0.1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(jumpToRank, targets3_half, Three, 0.5)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(jumpToRank, targets3_ninetenths, Three, 0.9)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(jumpToRank, targets4_half, Four, 0.5)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same question on 15 pieces a part, answered in full (count and every set with its
// placement) by the finder and by the brute-force reference of the tests.
const std::vector<Target> SmallTargets { { 31, 10 }, { 11, 5 }, { 7, 5 } };

std::string smallCatalogueBytes()
{
    return bench::finderCatalogue(75);
}

// `all`: every set is listed, else the count and the first 200 as a player sees them.
void smallByFinder(benchmark::State& state, bool all)
{
    const auto catalogue = loaded(smallCatalogueBytes());
    const finder::SearchOptions options = searchFor(SmallTargets);
    std::uint64_t count = 0;
    for (auto _ : state) {
        const finder::SearchResult result = finder::findSets(*catalogue, options);
        finder::SearchResult::Stream stream = result.stream();
        finder::FoundSet set;
        std::uint64_t listed = 0;
        while ((all || listed < 200) && stream.next(set))
            ++listed;
        count = result.count();
        benchmark::DoNotOptimize(listed);
    }
    state.counters["sets"] = static_cast<double>(count);
}
BENCHMARK_CAPTURE(smallByFinder, first200, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(smallByFinder, all, true)->Unit(benchmark::kMillisecond);

void smallByBruteForce(benchmark::State& state)
{
    const auto catalogue = loaded(smallCatalogueBytes());
    const finder::SearchOptions options = searchFor(SmallTargets);
    size_t found = 0;
    for (auto _ : state) {
        testing::ReferenceFinder reference(*catalogue, options);
        found = reference.find().size();
    }
    state.counters["sets"] = static_cast<double>(found);
}
BENCHMARK(smallByBruteForce)->Unit(benchmark::kMillisecond)->Iterations(1);

// varn-cli find --tsv --limit 0 into a file, for an answer of some millions of sets.
void streamToFile(benchmark::State& state)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("varn-find-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::string cataloguePath = (folder / CatalogueFileName).string();
    std::ofstream(cataloguePath, std::ios::binary) << bench::finderCatalogue();
    const std::string outPath = (folder / "sets.tsv").string();
    std::vector<std::string> words { VARN_CLI, "--catalogue", cataloguePath, "find", "31:20", "11:15", "7:10",
        "--tsv", "--limit", "0" };
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    std::uintmax_t lines = 0;
    for (auto _ : state) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const auto start = std::chrono::steady_clock::now();
        pid_t child = 0;
        int status = 0;
        if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) != 0
            || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("varn-cli find failed");
            break;
        }
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        posix_spawn_file_actions_destroy(&actions);
        std::ifstream in(outPath, std::ios::binary);
        lines = static_cast<std::uintmax_t>(
            std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n'));
    }
    state.counters["lines"] = static_cast<double>(lines);
    state.counters["linesPerSecond"] = benchmark::Counter(
        static_cast<double>(lines) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["peakMB"] = peakMegabytes(RUSAGE_CHILDREN);
    fs::remove_all(folder);
}
BENCHMARK(streamToFile)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// The follow-up answers on the large catalogue: every other system's most points for the search
// and for one found set, and the closest sets when none meets the targets.
const std::vector<Target> ExtraTargets { { 31, 15 }, { 11, 10 }, { 7, 10 } };

void extraSkills(benchmark::State& state)
{
    const GameCatalogue& catalogue = largeCatalogue();
    const finder::SearchOptions options = searchFor(ExtraTargets);
    int reachable = 0;
    for (auto _ : state) {
        const finder::ExtraSkills extra = finder::findExtraSkills(catalogue, options);
        reachable = static_cast<int>(
            std::count_if(extra.most.begin(), extra.most.end(), [](int m) { return m >= 10; }));
    }
    state.counters["systemsAt10"] = reachable;
    state.counters["peakMB"] = peakMegabytes();
}
BENCHMARK(extraSkills)->Unit(benchmark::kMillisecond);

void extraSkillsOfOneSet(benchmark::State& state)
{
    const GameCatalogue& catalogue = largeCatalogue();
    const finder::SearchOptions options = searchFor(ExtraTargets);
    finder::FoundSet first;
    finder::findSets(catalogue, options).stream().next(first);
    const finder::SearchOptions fixed = finder::onlySet(options, first);
    int reachable = 0;
    for (auto _ : state) {
        const finder::ExtraSkills extra = finder::findExtraSkills(catalogue, fixed);
        reachable = static_cast<int>(
            std::count_if(extra.most.begin(), extra.most.end(), [](int m) { return m >= 10; }));
    }
    state.counters["systemsAt10"] = reachable;
}
BENCHMARK(extraSkillsOfOneSet)->Unit(benchmark::kMillisecond);

// Random searches a player might run (three or four favoured skills at 10 to 20 points, a random
// level and weapon slots), fixed seeds: median, 90th percentile and slowest of each answer.
struct Spread {
    double median = 0, p90 = 0, slowest = 0;
};
Spread spreadOf(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    if (times.empty())
        return {};
    return Spread { times[times.size() / 2],
        times[(times.size() * 9) / 10 - (times.size() % 10 == 0 ? 1 : 0)], times.back() };
}

finder::SearchOptions randomQuery(testing::Dice& dice, int targets)
{
    finder::SearchOptions options;
    const std::vector<int>& favoured = bench::favouredSystems();
    while (static_cast<int>(options.targets.size()) < targets) {
        const int system = favoured[static_cast<size_t>(dice.between(0, 11))];
        if (std::none_of(options.targets.begin(), options.targets.end(),
                [&](const Target& target) { return target.system == system; }))
            options.targets.push_back({ system, 5 * dice.between(2, 4) });
    }
    options.level = dice.between(1, 7);
    options.weaponSlots = dice.between(0, 3);
    return options;
}

double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// `answer` returns the milliseconds it took, or a negative number for a query it does not apply to.
template <typename Answer> void overRandomQueries(benchmark::State& state, int targets, Answer answer)
{
    const GameCatalogue& catalogue = largeCatalogue();
    std::vector<double> times;
    for (auto _ : state) {
        testing::Dice dice(777 + static_cast<std::uint64_t>(targets));
        for (int query = 0; query < 20; ++query)
            if (const double time = answer(catalogue, randomQuery(dice, targets)); time >= 0)
                times.push_back(time);
    }
    const Spread spread = spreadOf(times);
    state.counters["queries"] = static_cast<double>(times.size());
    state.counters["medianMs"] = spread.median;
    state.counters["p90Ms"] = spread.p90;
    state.counters["slowestMs"] = spread.slowest;
    state.counters["peakMB"] = peakMegabytes();
}

void extraSkillsRandom(benchmark::State& state, int targets)
{
    overRandomQueries(
        state, targets, [](const GameCatalogue& catalogue, const finder::SearchOptions& options) {
            const auto start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(finder::findExtraSkills(catalogue, options).count);
            return millisecondsSince(start);
        });
}
BENCHMARK_CAPTURE(extraSkillsRandom, targets3, 3)->Unit(benchmark::kMillisecond)->Iterations(1);

// For one set: the first set the search lists (the search itself is not timed).
void extraSkillsOfOneSetRandom(benchmark::State& state, int targets)
{
    overRandomQueries(
        state, targets, [](const GameCatalogue& catalogue, const finder::SearchOptions& options) {
            finder::FoundSet first;
            if (!finder::findSets(catalogue, options).stream().next(first))
                return -1.0;
            const auto start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(
                finder::findExtraSkills(catalogue, finder::onlySet(options, first)).count);
            return millisecondsSince(start);
        });
}
BENCHMARK_CAPTURE(extraSkillsOfOneSetRandom, targets3, 3)->Unit(benchmark::kMillisecond)->Iterations(1);

// The closest sets and the first 200 of them, for the queries without any set.
void closestSetsRandom(benchmark::State& state, int targets)
{
    overRandomQueries(
        state, targets, [](const GameCatalogue& catalogue, const finder::SearchOptions& options) {
            const auto start = std::chrono::steady_clock::now();
            const finder::ClosestSets closest = finder::findClosestSets(catalogue, options);
            if (closest.shortfall == 0)
                return -1.0;
            finder::SearchResult::Stream stream = closest.sets.stream();
            finder::FoundSet set;
            for (int listed = 0; listed < 200 && stream.next(set); ++listed) { }
            return millisecondsSince(start);
        });
}
BENCHMARK_CAPTURE(closestSetsRandom, targets4, 4)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(closestSetsRandom, targets6, 6)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();

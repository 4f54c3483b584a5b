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
enum class Condition { HighDefence, MiddleDefence, Fire, FireAndWater, FreeSlots, All };

void conditioned(benchmark::State& state, std::vector<Target> targets, Condition condition)
{
    const GameCatalogue& catalogue = largeCatalogue();
    finder::SearchOptions options = searchFor(std::move(targets));
    switch (condition) {
    case Condition::HighDefence:
        options.minDefence = 340; // a few percent of the sets at most
        break;
    case Condition::MiddleDefence:
        options.minDefence = 300; // about half of them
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
    case Condition::All:
        options.minDefence = 300;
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
BENCHMARK_CAPTURE(conditioned, targets3_all, Three, Condition::All)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(conditioned, targets4_highDefence, Four, Condition::HighDefence)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(conditioned, targets4_middleDefence, Four, Condition::MiddleDefence)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(conditioned, targets4_fire, Four, Condition::Fire)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(conditioned, targets4_fireAndWater, Four, Condition::FireAndWater)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(conditioned, targets4_freeSlots, Four, Condition::FreeSlots)->Unit(benchmark::kMillisecond);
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
    for (auto _ : state) {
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
        finder::SearchResult::Stream stream = result.streamFrom(low);
        finder::FoundSet set;
        for (std::uint64_t at = before; at <= rank && stream.next(set); ++at)
            benchmark::DoNotOptimize(set);
    }
    state.counters["rank"] = static_cast<double>(rank);
    state.counters["countCalls"] = counts + 1;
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

} // namespace

BENCHMARK_MAIN();

// The finder's speed on catalogues of different character and on queries a player would ask: for
// each query the whole search as `varn-cli find --limit 200` does it (count, then the first 200 sets
// with their placements and descriptions), wall time. Each query runs under a time cap so that a
// slow one cannot hang the run; a capped query is reported as over the cap.
//
//   varn_finder_query_bench --catalogue general|series|crowded [--queries random,loose,eight]
//                           [--threads N] [--cap SECONDS] [--query "31:10 11:15"] [--random N]
//                           [--no-negative] [--count chosen|prefixes|sums]
//
// --random sets how many random queries run (100); --no-negative asks every query for no negative
// skills, as the window does unless the player turns it off; --count has every search that can
// take either count take the one named (by default the finder chooses).
//
// Prints one JSON object a line: one per query, then one with the process's peak resident memory
// (run one catalogue and one thread count a process, so that the peak is theirs).

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/finder_catalogues.h"
#include "catalogue/catalogue_reader.h"
#include "finder/finder.h"
#include "support/dice.h"

namespace {

using namespace varn;
using finder::Target;

struct Query {
    std::string group; // random, loose or eight
    std::vector<Target> targets;
};

// 1 to 8 distinct commonly wanted systems at 10, 15 or 20 points.
std::vector<Query> randomQueries(int count)
{
    testing::Dice dice(19150);
    const std::vector<int> wanted = bench::commonlyWantedSystems();
    std::vector<Query> queries;
    for (int q = 0; q < count; ++q) {
        Query query { "random", {} };
        const int targets = dice.between(1, 8);
        while (static_cast<int>(query.targets.size()) < targets) {
            const int system
                = wanted[static_cast<size_t>(dice.between(0, static_cast<int>(wanted.size()) - 1))];
            if (std::none_of(query.targets.begin(), query.targets.end(),
                    [&](const Target& t) { return t.system == system; }))
                query.targets.push_back({ system, 5 * dice.between(2, 4) });
        }
        queries.push_back(std::move(query));
    }
    return queries;
}

// Three and four targets low enough that most catalogues hold 10^9 sets or more for them.
std::vector<Query> looseQueries()
{
    return {
        { "loose", { { 31, 10 }, { 11, 10 }, { 7, 10 } } },
        { "loose", { { 31, 10 }, { 11, 10 }, { 13, 10 } } },
        { "loose", { { 32, 10 }, { 10, 10 }, { 58, 10 } } },
        { "loose", { { 31, 5 }, { 11, 5 }, { 7, 5 } } },
        { "loose", { { 31, 15 }, { 11, 10 }, { 13, 10 }, { 48, 10 } } },
        { "loose", { { 31, 10 }, { 11, 10 }, { 13, 10 }, { 48, 10 } } },
        { "loose", { { 31, 10 }, { 11, 10 }, { 7, 10 }, { 32, 10 } } },
        { "loose", { { 9, 10 }, { 14, 10 }, { 38, 10 }, { 61, 10 } } },
    };
}

// Eight targets: mixes of 10 and 5 points, all eight at 5 (the most sets), and one without a set.
std::vector<Query> eightTargetQueries()
{
    return {
        { "eight",
            { { 31, 10 }, { 11, 10 }, { 7, 10 }, { 32, 5 }, { 10, 5 }, { 58, 5 }, { 13, 5 }, { 38, 5 } } },
        { "eight",
            { { 31, 10 }, { 11, 10 }, { 7, 5 }, { 32, 5 }, { 10, 5 }, { 58, 5 }, { 13, 5 }, { 38, 5 } } },
        { "eight",
            { { 31, 10 }, { 32, 10 }, { 7, 5 }, { 38, 5 }, { 9, 5 }, { 14, 5 }, { 61, 5 }, { 12, 5 } } },
        { "eight5",
            { { 31, 5 }, { 11, 5 }, { 7, 5 }, { 32, 5 }, { 10, 5 }, { 58, 5 }, { 13, 5 }, { 38, 5 } } },
        { "eight5",
            { { 9, 5 }, { 14, 5 }, { 61, 5 }, { 12, 5 }, { 65, 5 }, { 8, 5 }, { 34, 5 }, { 46, 5 } } },
        { "eight",
            { { 31, 10 }, { 11, 10 }, { 7, 10 }, { 32, 10 }, { 10, 10 }, { 58, 10 }, { 13, 10 },
                { 38, 10 } } },
    };
}

// Raises `stop` once `seconds` have passed, unless disarmed first.
class Watchdog {
public:
    Watchdog(std::atomic<bool>& stop, double seconds)
        : thread_([this, &stop, seconds] {
            std::unique_lock lock(mutex_);
            if (!woken_.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return done_; }))
                stop = true;
        })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        woken_.notify_one();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable woken_;
    bool done_ = false;
    std::thread thread_;
};

// Keeps the descriptions from being optimised away.
volatile std::size_t descriptionSink = 0;

struct Outcome {
    double milliseconds = 0;
    double countMilliseconds = 0; // of which the search before the listing
    std::uint64_t sets = 0;
    int listed = 0;
    bool capped = false;
};

using CountWay = finder::SearchControl::CountWay;

Outcome run(const GameCatalogue& catalogue, const Query& query, int threads, double cap, bool noNegative,
    CountWay countWay)
{
    finder::SearchOptions options;
    options.targets = query.targets;
    options.noNegativeSkills = noNegative;
    std::atomic<bool> stop { false };
    finder::SearchControl control;
    control.stop = &stop;
    control.threads = threads;
    control.countWay = countWay;
    Outcome outcome;
    const auto start = std::chrono::steady_clock::now();
    {
        Watchdog watchdog(stop, cap);
        const finder::SearchResult result = finder::findSets(catalogue, options, control);
        outcome.countMilliseconds
            = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        finder::SetDescriber describer(catalogue, options);
        finder::SearchResult::Stream stream = result.stream();
        finder::FoundSet set;
        std::size_t names = 0;
        while (outcome.listed < 200 && !stop && stream.next(set)) {
            names += describer.describe(set).pieceNames[0].size();
            ++outcome.listed;
        }
        outcome.sets = result.count();
        outcome.capped = stop.load() || result.stopped();
        descriptionSink = names;
    }
    outcome.milliseconds
        = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return outcome;
}

std::string describeTargets(const std::vector<Target>& targets)
{
    std::ostringstream out;
    for (size_t i = 0; i < targets.size(); ++i)
        out << (i ? " " : "") << targets[i].system << ':' << targets[i].points;
    return out.str();
}

double peakMegabytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

int usage()
{
    std::fputs(
        "usage: varn_finder_query_bench --catalogue general|series|crowded [--queries random,loose,eight]"
        " [--threads N] [--cap SECONDS] [--query \"31:10 11:15\"] [--random N] [--no-negative]\n"
        "       [--count chosen|prefixes|sums]\n",
        stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::string catalogueName;
    std::string groups = "random,loose,eight";
    int threads = 0;
    double cap = 10;
    std::string single; // one query, as "31:10 11:15", instead of the groups
    int randomCount = 100;
    bool noNegative = false;
    CountWay countWay = CountWay::Chosen;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--no-negative") {
            noNegative = true;
            continue;
        }
        if (i + 1 == argc)
            return usage();
        const char* value = argv[++i];
        if (option == "--catalogue")
            catalogueName = value;
        else if (option == "--queries")
            groups = value;
        else if (option == "--threads")
            threads = std::atoi(value);
        else if (option == "--query")
            single = value;
        else if (option == "--cap")
            cap = std::atof(value);
        else if (option == "--random")
            randomCount = std::atoi(value);
        else if (option == "--count" && std::strcmp(value, "chosen") == 0)
            countWay = CountWay::Chosen;
        else if (option == "--count" && std::strcmp(value, "prefixes") == 0)
            countWay = CountWay::ByPrefixes;
        else if (option == "--count" && std::strcmp(value, "sums") == 0)
            countWay = CountWay::OverSums;
        else
            return usage();
    }
    if (cap <= 0 || threads < 0 || randomCount < 0)
        return usage();
    const auto& all = bench::benchmarkCatalogues();
    const auto named = std::find_if(
        all.begin(), all.end(), [&](const bench::NamedCatalogue& c) { return catalogueName == c.name; });
    if (named == all.end())
        return usage();

    GameCatalogue catalogue;
    catalogue.resetAll();
    loadCatalogueBytes(named->bytes(DataRowCount), catalogue);
    // A generated line with a field too many or too few shifts every later field, and the reader
    // then skips rows silently: a benchmark on such a catalogue would time something else.
    for (const PartCatalogue& part : catalogue.master)
        if (part.count - 1 < DataRowCount / PartCount) {
            std::fprintf(stderr, "catalogue %s: a part holds %d pieces, not %d\n", named->name,
                part.count - 1, DataRowCount / PartCount);
            return 1;
        }

    std::vector<Query> queries;
    auto wanted = [&](const char* group) { return groups.find(group) != std::string::npos; };
    if (!single.empty()) {
        Query query { "single", {} };
        std::istringstream words(single);
        std::string word;
        while (words >> word)
            query.targets.push_back(
                { std::atoi(word.c_str()), std::atoi(word.c_str() + word.find(':') + 1) });
        queries.push_back(std::move(query));
        groups.clear();
    }
    if (wanted("random"))
        for (Query& query : randomQueries(randomCount))
            queries.push_back(std::move(query));
    if (wanted("loose"))
        for (Query& query : looseQueries())
            queries.push_back(std::move(query));
    if (wanted("eight"))
        for (Query& query : eightTargetQueries())
            queries.push_back(std::move(query));

    for (const Query& query : queries) {
        const Outcome outcome = run(catalogue, query, threads, cap, noNegative, countWay);
        std::printf("{\"catalogue\":\"%s\",\"threads\":%d,\"group\":\"%s\",\"query\":\"%s\",\"ms\":%.2f,"
                    "\"countMs\":%.2f,\"sets\":%llu,\"listed\":%d,\"capped\":%s,\"cap\":%.0f,"
                    "\"noNegative\":%s}\n",
            named->name, threads, query.group.c_str(), describeTargets(query.targets).c_str(),
            outcome.milliseconds, outcome.countMilliseconds, static_cast<unsigned long long>(outcome.sets),
            outcome.listed, outcome.capped ? "true" : "false", cap, noNegative ? "true" : "false");
        std::fflush(stdout);
    }
    std::printf(
        "{\"catalogue\":\"%s\",\"threads\":%d,\"peakMB\":%.1f}\n", named->name, threads, peakMegabytes());
    return 0;
}

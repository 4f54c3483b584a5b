// The finder's speed on catalogues of different character and on queries a player would ask, wall
// time of each query under a time cap (a capped query is reported as over the cap, so that a slow one
// cannot hang the run). The groups of queries:
//  - random: 100 random queries (1 to 8 commonly wanted systems at 10, 15 or 20 points), loose: three
//    and four targets low enough for 10^9 sets and more, eight: eight targets (eight5: only those at
//    5 points); each the whole search as `varn-cli find --limit 200` does it (count, then the first
//    200 sets with their placements and descriptions);
//  - extra: the extra skills of 20 random searches of 3 targets; extraone: those of each one's first
//    set (its search not timed);
//  - closest: the closest sets and their first 200 for 20 random queries of 4 to 6 targets that no
//    set meets (chosen by searches without the condition, so that both runs ask the same).
//
//   varn_finder_query_bench --catalogue general|series|crowded|penalised
//                           [--queries random,loose,eight,eight5,extra,extraone,closest]
//                           [--threads N] [--cap SECONDS] [--give-up N] [--query "31:10 11:15"]
//                           [--random N] [--no-negative] [--count chosen|prefixes|sums]
//                           [--reading defence|folded|fire|slots|decorations] [--baseline RUN.jsonl]
//
// --threads is passed to every search (0, the default, lets the finder choose); --random sets how
// many random queries run (100); --no-negative asks every query for no negative skills, as the window
// does unless the player turns it off; --give-up N leaves the rest of a group unrun once N of its
// queries reached the cap (reported as skipped: a row's slowest, or its 90th percentile, is then
// known to be over the cap); --count has every search that can take either count take the one named
// (by default the finder chooses).
//
// --reading reads the answers of the random, loose, eight and single queries in another way than
// the defence order, each as a player gets it: folded, as `varn-cli find --group` does (the sets
// counted, then the groups, and the first 200 groups with their counts, described); fire, by fire
// resistance as `--order resistance:0` does (the count and the first 200 sets, described); slots,
// by free slots as `--order slots` does; decorations, as `--order decorations` does. Each query is
// first searched in the defence order in the same process (baseMs), so that both times meet the
// same moment of a shared machine; a query whose defence order reaches the cap has no ratio and is
// not read (skipped, baseCapped). Each line also gives the time of the reading's own search and
// listing (ownMs; the fold's without the sets counted before it). --baseline names the defence order's run of the same queries: a query that
// reached the cap there is left unrun at once (skipped, baseCapped).
//
// Prints one JSON object a line: one per query, then one with the process's peak resident memory
// (run one catalogue, thread count and condition a process, so that the peak is theirs).

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/finder_catalogues.h"
#include "catalogue/catalogue_reader.h"
#include "finder/finder.h"
#include "finder/listing/groups.h"
#include "finder/listing/orders.h"
#include "support/dice.h"

namespace {

using namespace varn;
using finder::Target;

struct Query {
    std::string group; // random, loose, eight, eight5, extra, extraone, closest or single
    std::vector<Target> targets;
};

// 1 to 8 targets each.
std::vector<Query> randomQueries(int count)
{
    testing::Dice dice(19150);
    std::vector<Query> queries;
    for (int q = 0; q < count; ++q) {
        const int targets = dice.between(1, 8);
        queries.push_back({ "random", bench::randomTargets(dice, targets) });
    }
    return queries;
}

// Searches of 3 targets whose extra skills a player asks for (`group` extra or extraone).
std::vector<Query> extraSkillQueries(const std::string& group)
{
    testing::Dice dice(3636);
    std::vector<Query> queries;
    for (int q = 0; q < 20; ++q)
        queries.push_back({ group, bench::randomTargets(dice, 3) });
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

// Only those at 5 points.
std::vector<Query> eightAtFiveQueries()
{
    std::vector<Query> queries;
    for (Query& query : eightTargetQueries())
        if (query.group == "eight5")
            queries.push_back(std::move(query));
    return queries;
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
    double ownMilliseconds = 0; // of a reading's own search and listing
    double baseMilliseconds = 0; // of the same query in the defence order, just before a reading
    std::uint64_t sets = 0;
    std::uint64_t groups = 0; // how many, folded
    int listed = 0;
    int shortfall = 0; // of the closest sets
    bool capped = false;
};

using CountWay = finder::SearchControl::CountWay;

enum class Reading { Defence, Folded, Fire, Slots, Decorations };
constexpr const char* ReadingNames[] = { "defence", "folded", "fire", "slots", "decorations" };

// How every query of one run searches.
struct RunSettings {
    int threads = 0;
    double cap = 10;
    bool noNegative = false;
    CountWay countWay = CountWay::Chosen;
    Reading reading = Reading::Defence;
};

double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

finder::SearchOptions optionsOf(const Query& query, bool noNegative)
{
    finder::SearchOptions options;
    options.targets = query.targets;
    options.noNegativeSkills = noNegative;
    return options;
}

finder::SearchControl controlWith(const RunSettings& settings, const std::atomic<bool>& stop)
{
    finder::SearchControl control;
    control.stop = &stop;
    control.threads = settings.threads;
    control.countWay = settings.countWay;
    return control;
}

// The first 200 sets of `stream` with their descriptions, as the window's first page and the command
// line show them; `each` is also asked about every set listed (a folded group's count).
template <class Stream, class Each>
int listFirst200(const GameCatalogue& catalogue, const finder::SearchOptions& options, Stream stream,
    const std::atomic<bool>& stop, Each each)
{
    finder::SetDescriber describer(catalogue, options);
    finder::FoundSet set;
    std::size_t names = 0;
    int listed = 0;
    while (listed < 200 && !stop && stream.next(set)) {
        names += describer.describe(set).pieceNames[0].size() + each(set);
        ++listed;
    }
    descriptionSink = names;
    return listed;
}

int listFirst200(const GameCatalogue& catalogue, const finder::SearchOptions& options,
    const finder::SearchResult& result, const std::atomic<bool>& stop)
{
    return listFirst200(catalogue, options, result.stream(), stop, [](const finder::FoundSet&) { return 0; });
}

Outcome findAndList(const GameCatalogue& catalogue, const Query& query, const RunSettings& settings)
{
    const finder::SearchOptions options = optionsOf(query, settings.noNegative);
    std::atomic<bool> stop { false };
    Outcome outcome;
    const auto start = std::chrono::steady_clock::now();
    {
        Watchdog watchdog(stop, settings.cap);
        const finder::SearchResult result = finder::findSets(catalogue, options, controlWith(settings, stop));
        outcome.countMilliseconds = millisecondsSince(start);
        outcome.listed = listFirst200(catalogue, options, result, stop);
        outcome.sets = result.count();
        outcome.capped = stop.load() || result.stopped();
    }
    outcome.milliseconds = outcome.ownMilliseconds = millisecondsSince(start);
    return outcome;
}

// As `varn-cli find --group`: the sets counted, then the groups, and the first 200 groups with their
// counts; the fold's own time is what follows the sets' count.
Outcome foldAndList(const GameCatalogue& catalogue, const Query& query, const RunSettings& settings)
{
    const finder::SearchOptions options = optionsOf(query, settings.noNegative);
    std::atomic<bool> stop { false };
    Outcome outcome;
    const auto start = std::chrono::steady_clock::now();
    {
        Watchdog watchdog(stop, settings.cap);
        const finder::SearchControl control = controlWith(settings, stop);
        bool stopped = false;
        {
            const finder::SearchResult all = finder::findSets(catalogue, options, control);
            outcome.sets = all.count();
            stopped = all.stopped();
        }
        const auto foldStart = std::chrono::steady_clock::now();
        const finder::FoldedSets folded = finder::foldSets(catalogue, options, control);
        outcome.countMilliseconds = millisecondsSince(start);
        outcome.listed = listFirst200(catalogue, options, folded.bestSets().stream(), stop,
            [&](const finder::FoundSet& best) { return static_cast<std::size_t>(folded.group(best).sets); });
        outcome.groups = folded.groupCount();
        outcome.capped = stop.load() || stopped || folded.stopped();
        outcome.ownMilliseconds = millisecondsSince(foldStart);
    }
    outcome.milliseconds = millisecondsSince(start);
    return outcome;
}

// As `varn-cli find --order KEY`: the count and the first 200 sets in the order `search` makes
// (by fire resistance, by the free slots their placement leaves, or by its decorations).
template <typename Search>
Outcome orderedAndList(
    const GameCatalogue& catalogue, const Query& query, const RunSettings& settings, Search search)
{
    const finder::SearchOptions options = optionsOf(query, settings.noNegative);
    std::atomic<bool> stop { false };
    Outcome outcome;
    const auto start = std::chrono::steady_clock::now();
    {
        Watchdog watchdog(stop, settings.cap);
        const auto ordered = search(options, controlWith(settings, stop));
        outcome.countMilliseconds = millisecondsSince(start);
        outcome.listed = listFirst200(
            catalogue, options, ordered.stream(), stop, [](const finder::FoundSet&) { return 0; });
        outcome.sets = ordered.count();
        outcome.capped = stop.load() || ordered.stopped();
    }
    outcome.milliseconds = outcome.ownMilliseconds = millisecondsSince(start);
    return outcome;
}

// The query read as the run asks.
Outcome readAndList(const GameCatalogue& catalogue, const Query& query, const RunSettings& settings)
{
    switch (settings.reading) {
    case Reading::Folded:
        return foldAndList(catalogue, query, settings);
    case Reading::Fire:
        return orderedAndList(catalogue, query, settings,
            [&](const finder::SearchOptions& options, const finder::SearchControl& control) {
                return finder::findSetsByResistance(catalogue, options, 0, control);
            });
    case Reading::Slots:
        return orderedAndList(catalogue, query, settings,
            [&](const finder::SearchOptions& options, const finder::SearchControl& control) {
                return finder::findSetsByFreeSlots(catalogue, options, control);
            });
    case Reading::Decorations:
        return orderedAndList(catalogue, query, settings,
            [&](const finder::SearchOptions& options, const finder::SearchControl& control) {
                return finder::findSetsByDecorations(catalogue, options, control);
            });
    case Reading::Defence:
        break;
    }
    return findAndList(catalogue, query, settings);
}

Outcome extraSkills(
    const GameCatalogue& catalogue, const finder::SearchOptions& options, const RunSettings& settings)
{
    std::atomic<bool> stop { false };
    Outcome outcome;
    const auto start = std::chrono::steady_clock::now();
    {
        Watchdog watchdog(stop, settings.cap);
        const finder::ExtraSkills extra
            = finder::findExtraSkills(catalogue, options, controlWith(settings, stop));
        outcome.sets = extra.count;
        outcome.capped = stop.load() || extra.stopped;
    }
    outcome.milliseconds = outcome.countMilliseconds = millisecondsSince(start);
    return outcome;
}

// The extra skills of the first set the query lists, found without being timed. With no negative
// skills that is the first of the plain search's first 200 sets that also qualifies under the
// condition (both list in the same order), each asked as a search of that set alone: cheaper than
// the condition's whole search, which is not what is measured here. Nothing when none qualifies.
std::optional<Outcome> extraSkillsOfFirstSet(
    const GameCatalogue& catalogue, const Query& query, const RunSettings& settings)
{
    const finder::SearchOptions options = optionsOf(query, settings.noNegative);
    std::atomic<bool> stop { false };
    Watchdog watchdog(stop, settings.cap);
    const finder::SearchResult plain
        = finder::findSets(catalogue, optionsOf(query, false), controlWith(settings, stop));
    finder::SearchResult::Stream stream = plain.stream();
    finder::FoundSet set;
    for (int listed = 0; listed < 200 && !stop && stream.next(set); ++listed)
        if (!settings.noNegative
            || finder::findSets(catalogue, finder::onlySet(options, set), controlWith(settings, stop)).count()
                > 0)
            return stop ? std::nullopt
                        : std::optional(extraSkills(catalogue, finder::onlySet(options, set), settings));
    return std::nullopt;
}

// The closest sets and their first 200, described.
Outcome closestSets(const GameCatalogue& catalogue, const Query& query, const RunSettings& settings)
{
    const finder::SearchOptions options = optionsOf(query, settings.noNegative);
    std::atomic<bool> stop { false };
    Outcome outcome;
    const auto start = std::chrono::steady_clock::now();
    {
        Watchdog watchdog(stop, settings.cap);
        const finder::ClosestSets closest
            = finder::findClosestSets(catalogue, options, controlWith(settings, stop));
        outcome.countMilliseconds = millisecondsSince(start);
        outcome.listed = listFirst200(catalogue, options, closest.sets, stop);
        outcome.sets = closest.sets.count();
        outcome.shortfall = closest.shortfall;
        outcome.capped = stop.load() || closest.sets.stopped() || closest.shortfall < 0;
    }
    outcome.milliseconds = millisecondsSince(start);
    return outcome;
}

// The first 20 random queries of 4 to 6 targets that no set meets, each tried by a search without
// the condition (the same then for a run with it: the condition only takes sets away).
std::vector<Query> closestSetQueries(const GameCatalogue& catalogue, const RunSettings& settings)
{
    testing::Dice dice(4646);
    std::vector<Query> queries;
    for (int tried = 0; tried < 1000 && queries.size() < 20; ++tried) {
        Query query { "closest", bench::randomTargets(dice, dice.between(4, 6)) };
        std::atomic<bool> stop { false };
        Watchdog watchdog(stop, 60);
        const finder::SearchResult result
            = finder::findSets(catalogue, optionsOf(query, false), controlWith(settings, stop));
        if (!result.stopped() && result.count() == 0)
            queries.push_back(std::move(query));
    }
    return queries;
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
        "usage: varn_finder_query_bench --catalogue general|series|crowded|penalised\n"
        "       [--queries random,loose,eight,eight5,extra,extraone,closest] [--threads N] [--cap SECONDS]\n"
        "       [--give-up N] [--query \"31:10 11:15\"] [--random N] [--no-negative]\n"
        "       [--count chosen|prefixes|sums] [--reading defence|folded|fire|slots|decorations]\n"
        "       [--baseline RUN.jsonl]\n",
        stderr);
    return 2;
}

// Why a query was not run.
enum class Skipped { No, GaveUp, BaseCapped };

void print(const char* catalogue, const RunSettings& settings, const Query& query, const Outcome& outcome,
    Skipped skipped)
{
    const bool unrun = skipped != Skipped::No;
    std::printf("{\"catalogue\":\"%s\",\"threads\":%d,\"reading\":\"%s\",\"group\":\"%s\",\"query\":\"%s\","
                "\"ms\":%.2f,\"countMs\":%.2f,\"ownMs\":%.2f,\"baseMs\":%.2f,\"sets\":%llu,"
                "\"groupCount\":%llu,\"listed\":%d,\"shortfall\":%d,\"capped\":%s,\"skipped\":%s,"
                "\"baseCapped\":%s,\"cap\":%.0f,\"noNegative\":%s}\n",
        catalogue, settings.threads, ReadingNames[static_cast<int>(settings.reading)], query.group.c_str(),
        describeTargets(query.targets).c_str(), outcome.milliseconds, outcome.countMilliseconds,
        outcome.ownMilliseconds, outcome.baseMilliseconds, static_cast<unsigned long long>(outcome.sets),
        static_cast<unsigned long long>(outcome.groups), outcome.listed, outcome.shortfall,
        outcome.capped || unrun ? "true" : "false", unrun ? "true" : "false",
        skipped == Skipped::BaseCapped ? "true" : "false", settings.cap,
        settings.noNegative ? "true" : "false");
    std::fflush(stdout);
}

// The queries that reached the cap in a run's lines (as print writes them); nothing when the file
// cannot be read.
std::optional<std::vector<std::string>> cappedQueriesIn(const char* path)
{
    std::FILE* file = std::fopen(path, "r");
    if (!file)
        return std::nullopt;
    std::vector<std::string> capped;
    const std::string queryKey = "\"query\":\"";
    std::string line;
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) {
        if (c != '\n') {
            line += static_cast<char>(c);
            continue;
        }
        const size_t at = line.find(queryKey);
        if (at != std::string::npos && line.find("\"capped\":true") != std::string::npos) {
            const size_t from = at + queryKey.size();
            capped.push_back(line.substr(from, line.find('"', from) - from));
        }
        line.clear();
    }
    std::fclose(file);
    return capped;
}

} // namespace

int main(int argc, char** argv)
{
    std::string catalogueName;
    std::string groups = "random,loose,eight";
    RunSettings settings;
    int giveUp = 0; // capped queries after which a group's rest is not run; 0: never
    std::string single; // one query, as "31:10 11:15", instead of the groups
    int randomCount = 100;
    std::vector<std::string> baseCapped; // queries left unrun: capped in the defence order's run
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--no-negative") {
            settings.noNegative = true;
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
            settings.threads = std::atoi(value);
        else if (option == "--query")
            single = value;
        else if (option == "--cap")
            settings.cap = std::atof(value);
        else if (option == "--give-up")
            giveUp = std::atoi(value);
        else if (option == "--random")
            randomCount = std::atoi(value);
        else if (option == "--count" && std::strcmp(value, "chosen") == 0)
            settings.countWay = CountWay::Chosen;
        else if (option == "--count" && std::strcmp(value, "prefixes") == 0)
            settings.countWay = CountWay::ByPrefixes;
        else if (option == "--count" && std::strcmp(value, "sums") == 0)
            settings.countWay = CountWay::OverSums;
        else if (option == "--reading") {
            const auto* name = std::find_if(std::begin(ReadingNames), std::end(ReadingNames),
                [&](const char* known) { return std::strcmp(value, known) == 0; });
            if (name == std::end(ReadingNames))
                return usage();
            settings.reading = static_cast<Reading>(name - std::begin(ReadingNames));
        } else if (option == "--baseline") {
            std::optional<std::vector<std::string>> capped = cappedQueriesIn(value);
            if (!capped) {
                std::fprintf(stderr, "varn_finder_query_bench: cannot read the baseline run %s\n", value);
                return 1;
            }
            baseCapped = std::move(*capped);
        } else
            return usage();
    }
    if (settings.cap <= 0 || settings.threads < 0 || randomCount < 0 || giveUp < 0)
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

    std::vector<std::string> wanted;
    std::istringstream groupList(single.empty() ? groups : std::string());
    for (std::string group; std::getline(groupList, group, ',');)
        wanted.push_back(group);
    std::vector<Query> queries;
    if (!single.empty()) {
        Query query { "single", {} };
        std::istringstream words(single);
        std::string word;
        while (words >> word)
            query.targets.push_back(
                { std::atoi(word.c_str()), std::atoi(word.c_str() + word.find(':') + 1) });
        queries.push_back(std::move(query));
    }
    for (const std::string& group : wanted) {
        std::vector<Query> more;
        if (group == "random")
            more = randomQueries(randomCount);
        else if (group == "loose")
            more = looseQueries();
        else if (group == "eight")
            more = eightTargetQueries();
        else if (group == "eight5")
            more = eightAtFiveQueries();
        else if (group == "extra" || group == "extraone")
            more = extraSkillQueries(group);
        else if (group == "closest")
            more = closestSetQueries(catalogue, settings);
        else
            return usage();
        // The follow-up answers have no other reading.
        if (settings.reading != Reading::Defence && (group.rfind("extra", 0) == 0 || group == "closest"))
            return usage();
        for (Query& query : more)
            queries.push_back(std::move(query));
    }

    std::vector<std::pair<std::string, int>> cappedInGroup;
    auto capped = [&](const std::string& group) -> int& {
        for (auto& [name, count] : cappedInGroup)
            if (name == group)
                return count;
        return cappedInGroup.emplace_back(group, 0).second;
    };
    for (const Query& query : queries) {
        if (giveUp > 0 && capped(query.group) >= giveUp) {
            print(named->name, settings, query, Outcome {}, Skipped::GaveUp);
            continue;
        }
        if (std::find(baseCapped.begin(), baseCapped.end(), describeTargets(query.targets))
            != baseCapped.end()) {
            print(named->name, settings, query, Outcome {}, Skipped::BaseCapped);
            continue;
        }
        Outcome outcome;
        if (query.group == "extra") {
            outcome = extraSkills(catalogue, optionsOf(query, settings.noNegative), settings);
        } else if (query.group == "extraone") {
            const std::optional<Outcome> one = extraSkillsOfFirstSet(catalogue, query, settings);
            if (!one)
                continue; // no set to ask about
            outcome = *one;
        } else if (query.group == "closest") {
            outcome = closestSets(catalogue, query, settings);
        } else if (settings.reading == Reading::Defence) {
            outcome = findAndList(catalogue, query, settings);
        } else {
            const Outcome base = findAndList(catalogue, query, settings);
            if (base.capped) {
                print(named->name, settings, query, Outcome {}, Skipped::BaseCapped);
                continue;
            }
            try {
                outcome = readAndList(catalogue, query, settings);
                outcome.baseMilliseconds = base.milliseconds;
            } catch (const std::invalid_argument& error) {
                std::fprintf(stderr, "varn_finder_query_bench: the query %s cannot be read so: %s\n",
                    describeTargets(query.targets).c_str(), error.what());
                return 1;
            }
        }
        if (outcome.capped)
            ++capped(query.group);
        print(named->name, settings, query, outcome, Skipped::No);
    }
    std::printf("{\"catalogue\":\"%s\",\"threads\":%d,\"reading\":\"%s\",\"noNegative\":%s,\"groups\":\"%s\","
                "\"peakMB\":%.1f}\n",
        named->name, settings.threads, ReadingNames[static_cast<int>(settings.reading)],
        settings.noNegative ? "true" : "false", single.empty() ? groups.c_str() : "single", peakMegabytes());
    return 0;
}

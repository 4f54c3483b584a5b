#pragma once

// Runs the finder window's searches off its thread, with no toolkit: each search on a worker where
// the latest search wins (window/latest_job.h), and beside it the search for an early first page
// (window/finder_search.h) on a worker of its own. What they find goes to the events, called on
// the workers' threads with the search's serial: a window passes them on to its own thread and
// keeps only the latest serial's. Stopping, or a new search, raises the stop flag of the one under
// way; it winds down on its own. The destructor stops everything and waits for it.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "finder/finder.h"
#include "window/finder_search.h"
#include "window/latest_job.h"

namespace varn {

// What a finished search found (see SearchAnswer); an extra-skill question fills `extra` instead.
struct SearchOutcome {
    finder::SearchOptions options;
    finder::SearchResult result;
    std::vector<int> reachable;
    int shortfall = 0;
    std::shared_ptr<const finder::FoldedSets> groups; // when folding was asked and sets qualify
    std::shared_ptr<const finder::ResistanceOrderedSets> byResistance; // likewise for that order
    std::shared_ptr<const finder::BlockOrderedSets> byBlocks; // and for an order by blocks
    std::optional<finder::ExtraSkills> extra;
    std::string error; // why the search could not run, in UTF-8; empty when it ran
};

struct SearchEvents {
    std::function<void(std::uint64_t serial, double fraction)> counted; // the count's own fraction
    std::function<void(std::uint64_t serial, size_t done, size_t of)> reaching;
    // How far the searches of the order by free slots are, the `total` sets being counted.
    std::function<void(std::uint64_t serial, std::uint64_t total, double fraction)> ordering;
    // The first sets of the answer, before it is counted.
    std::function<void(std::uint64_t serial, std::shared_ptr<const finder::SearchResult> first)> firstPage;
    std::function<void(std::uint64_t serial, std::shared_ptr<const SearchOutcome> outcome)> done;
};

class FinderSearchRunner {
public:
    explicit FinderSearchRunner(SearchEvents events);
    ~FinderSearchRunner();

    // Stops the search under way and starts this one on the catalogue, which nobody changes while
    // searches use it; with `earlyRows` above 0 a first page of that many sets is looked for too.
    // Returns the search's serial. `reading` asks the answer folded or in another order too.
    std::uint64_t start(std::shared_ptr<const GameCatalogue> catalogue, finder::SearchOptions options,
        std::uint64_t earlyRows = 0, AnswerReading reading = {});
    // The same for the question which other skills the options' sets can carry.
    std::uint64_t startExtra(std::shared_ptr<const GameCatalogue> catalogue, finder::SearchOptions options);
    void stop();
    // How searches started from now on count: the threads and the seams of finder::SearchControl
    // (its stop and progress are the runner's own). The early page takes at most two of the threads
    // and none of the seams.
    void setCounting(finder::SearchControl counting) { counting_ = std::move(counting); }
    // Searches not yet wound down, stopped ones included.
    int searchesUnderWay() const;

private:
    std::uint64_t launch(std::shared_ptr<const GameCatalogue> catalogue, finder::SearchOptions options,
        bool extra, std::uint64_t earlyRows, AnswerReading reading);

    SearchEvents events_;
    finder::SearchControl counting_;
    std::mutex latest_; // orders a finished search's end of its early page against a newer start
    std::uint64_t serial_ = 0;
    mutable std::vector<std::weak_ptr<const int>> underWay_; // one token per search, held by its jobs
    LatestJobWorker search_;
    LatestJobWorker early_;
};

} // namespace varn

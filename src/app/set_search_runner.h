#pragma once

// Runs set searches off the window's thread. Each search gets a thread of its own with a stop
// flag; progress and the outcome come back to the window's thread as queued calls, and only the
// search started last is reported: starting a new one or stopping drops the old one's outcome at
// once, while its thread winds down on its own and is joined when it says it is done. The
// destructor stops every search and waits for its thread, so closing the program mid-search
// neither hangs nor leaves a thread behind.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QObject>

#include "finder/finder.h"

namespace varn::app {

// What a finished search found. When nothing qualifies, `reachable` holds for each target the
// most points it can reach while the others stay as asked (see finder::maxReachablePoints).
// When nothing qualifies, `result` holds the closest sets instead, `shortfall` (see
// finder::findClosestSets) says how close they come. An extra-skill question fills `extra`
// instead of the rest.
struct SearchOutcome {
    finder::SearchOptions options;
    finder::SearchResult result;
    std::vector<int> reachable;
    int shortfall = 0;
    std::optional<finder::ExtraSkills> extra;
    std::string error; // why the search could not run, in UTF-8; empty when it ran
};

class SetSearchRunner : public QObject {
    Q_OBJECT
public:
    explicit SetSearchRunner(QObject* parent = nullptr);
    ~SetSearchRunner() override;

    // Stops the search under way, if any, and starts this one on the catalogue, which nobody
    // changes while searches use it.
    void start(std::shared_ptr<const GameCatalogue> catalogue, finder::SearchOptions options);
    // The same for the question which other skills the options' sets can carry.
    void startExtra(std::shared_ptr<const GameCatalogue> catalogue, finder::SearchOptions options);
    // Stops the search under way; nothing of it is reported any more.
    void stop();
    // How searches started from now on count: the threads and the seams of finder::SearchControl
    // (its stop and progress are the runner's own).
    void setCounting(finder::SearchControl counting) { counting_ = std::move(counting); }
    // A search was started and its outcome has not come yet.
    bool isSearching() const { return current_ != 0; }
    // Threads not yet wound down, stopped ones included.
    int threadCount() const { return static_cast<int>(jobs_.size()); }

Q_SIGNALS:
    void progressed(double fraction);
    void finished(std::shared_ptr<const SearchOutcome> outcome);

private:
    struct Job;
    void launch(std::shared_ptr<const GameCatalogue> catalogue, finder::SearchOptions options, bool extra);
    void run(Job& job, std::shared_ptr<const GameCatalogue> catalogue, finder::SearchOptions options,
        finder::SearchControl control);
    void reportProgress(std::uint64_t serial, double fraction);
    void reportDone(std::uint64_t serial, std::shared_ptr<const SearchOutcome> outcome);

    std::vector<std::unique_ptr<Job>> jobs_;
    std::uint64_t lastSerial_ = 0;
    std::uint64_t current_ = 0; // serial of the search being reported, 0 for none
    finder::SearchControl counting_;
};

} // namespace varn::app

#pragma once

// The finder window's searches for Qt: window/finder_search_runner.h runs them off the window's
// thread, and this passes what they tell to the window's thread as queued calls, keeping only the
// search started last: starting a new one or stopping drops the old one's reports at once, while
// it winds down on its own. The destructor stops every search and waits for it, so closing the
// program mid-search neither hangs nor leaves a thread behind.

#include <cstdint>
#include <memory>

#include <QObject>

#include "finder/finder.h"
#include "window/finder_search_runner.h"

namespace varn::app {

class SetSearchRunner : public QObject {
    Q_OBJECT
public:
    explicit SetSearchRunner(QObject* parent = nullptr);
    ~SetSearchRunner() override;

    // Stops the search under way, if any, and starts this one on the catalogue, which nobody
    // changes while searches use it; with `earlyRows` a first page of that many sets is looked
    // for beside the count (firstPage()); `reading` asks it folded or in another order too.
    void start(std::shared_ptr<const GameCatalogue> catalogue, finder::SearchOptions options,
        std::uint64_t earlyRows = 0, AnswerReading reading = {});
    // The same for the question which other skills the options' sets can carry.
    void startExtra(std::shared_ptr<const GameCatalogue> catalogue, finder::SearchOptions options);
    // Stops the search under way; nothing of it is reported any more.
    void stop();
    // How searches started from now on count (see FinderSearchRunner::setCounting).
    void setCounting(finder::SearchControl counting) { runner_->setCounting(std::move(counting)); }
    // A search was started and its outcome has not come yet.
    bool isSearching() const { return current_ != 0; }
    // Searches not yet wound down, stopped ones included.
    int threadCount() const { return runner_->searchesUnderWay(); }

Q_SIGNALS:
    void progressed(double fraction);
    // Target `done` of `of` is being asked how far it gets (no set meets them all).
    void reaching(int done, int of);
    // The searches of the order by free slots are `fraction` done, the `total` sets counted.
    void ordering(std::uint64_t total, double fraction);
    void firstPage(std::shared_ptr<const finder::SearchResult> first);
    void finished(std::shared_ptr<const SearchOutcome> outcome);

private:
    std::unique_ptr<FinderSearchRunner> runner_;
    std::uint64_t current_ = 0; // serial of the search being reported, 0 for none
};

} // namespace varn::app

/*
 * Turns the reports of FinderSearchRunner into Qt signals. Each callback carries the serial of its
 * search into a queued lambda, which compares it with current_ before it emits. The start calls
 * set that serial, while stop() and the final outcome put it back to 0. Since the lambdas read
 * current_ on this object's thread, it needs no lock as long as the other methods are called there
 * too.
 */
#include "app/set_search_runner.h"

namespace varn::app {

SetSearchRunner::SetSearchRunner(QObject* parent)
    : QObject(parent)
{
    // On the search threads: every report is a queued call, which Qt drops if this object is gone
    // by the time it would run, and which the serial drops once a newer search started.
    SearchEvents events;
    events.counted = [this](std::uint64_t serial, double fraction) {
        QMetaObject::invokeMethod(
            this,
            [this, serial, fraction] {
                if (serial == current_)
                    Q_EMIT progressed(fraction);
            },
            Qt::QueuedConnection);
    };
    events.reaching = [this](std::uint64_t serial, size_t done, size_t of) {
        QMetaObject::invokeMethod(
            this,
            [this, serial, done, of] {
                if (serial == current_)
                    Q_EMIT reaching(static_cast<int>(done), static_cast<int>(of));
            },
            Qt::QueuedConnection);
    };
    events.ordering = [this](std::uint64_t serial, std::uint64_t total, double fraction) {
        QMetaObject::invokeMethod(
            this,
            [this, serial, total, fraction] {
                if (serial == current_)
                    Q_EMIT ordering(total, fraction);
            },
            Qt::QueuedConnection);
    };
    events.firstPage = [this](std::uint64_t serial, std::shared_ptr<const finder::SearchResult> first) {
        QMetaObject::invokeMethod(
            this,
            [this, serial, first = std::move(first)] {
                if (serial == current_)
                    Q_EMIT firstPage(first);
            },
            Qt::QueuedConnection);
    };
    events.done = [this](std::uint64_t serial, std::shared_ptr<const SearchOutcome> outcome) {
        QMetaObject::invokeMethod(
            this,
            [this, serial, outcome = std::move(outcome)] {
                if (serial != current_)
                    return;
                // Cleared before the signal, so a slot sees isSearching() false and may start a
                // new search, whose serial is then not overwritten.
                current_ = 0;
                Q_EMIT finished(outcome);
            },
            Qt::QueuedConnection);
    };
    runner_ = std::make_unique<FinderSearchRunner>(std::move(events));
}

SetSearchRunner::~SetSearchRunner()
{
    // Joins every search thread first; the calls they queued go with this object.
    runner_.reset();
}

void SetSearchRunner::start(std::shared_ptr<const GameCatalogue> catalogue, finder::SearchOptions options,
    std::uint64_t earlyRows, AnswerReading reading)
{
    // A report that arrives before this assignment still waits in the event queue, so it is
    // compared with the new serial. With 5 stored here, a queued report of search 4 is dropped.
    current_ = runner_->start(std::move(catalogue), std::move(options), earlyRows, std::move(reading));
}

void SetSearchRunner::startExtra(
    std::shared_ptr<const GameCatalogue> catalogue, finder::SearchOptions options)
{
    // Shares current_ with start(), so on one object a question replaces a search; the finder
    // window keeps two runners for this.
    current_ = runner_->startExtra(std::move(catalogue), std::move(options));
}

void SetSearchRunner::stop()
{
    runner_->stop();
    // Drops reports already queued too, which relies on no search having serial 0.
    current_ = 0;
}

} // namespace varn::app

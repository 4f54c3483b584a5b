/*
 * Turns each request into a job for the main search worker and, when early rows are asked, a
 * second job for the early page worker that races it. Both kinds of search go through one launch
 * routine, which takes a new serial under the lock, and the serial travels with each event so that
 * a receiver can tell a superseded search from the current one. The same serial decides whether a
 * finishing search may still end the early page.
 */
#include "window/finder_search_runner.h"

#include <algorithm>
#include <exception>

namespace varn {
namespace {

// Upper bound for the early page: a counting setting of 8 threads gives it 2, a setting of 1 gives
// it 1, and 0 or less gives it 2.
constexpr int EarlyThreads = 2;

} // namespace

FinderSearchRunner::FinderSearchRunner(SearchEvents events)
    : events_(std::move(events))
{
}

FinderSearchRunner::~FinderSearchRunner()
{
    // Raising both stop flags first lets the two workers wind down together; their own destructors
    // then join the threads while the events are still alive.
    stop();
}

std::uint64_t FinderSearchRunner::start(std::shared_ptr<const GameCatalogue> catalogue,
    finder::SearchOptions options, std::uint64_t earlyRows, AnswerReading reading)
{
    return launch(std::move(catalogue), std::move(options), false, earlyRows, std::move(reading));
}

std::uint64_t FinderSearchRunner::startExtra(
    std::shared_ptr<const GameCatalogue> catalogue, finder::SearchOptions options)
{
    return launch(std::move(catalogue), std::move(options), true, 0, {});
}

void FinderSearchRunner::stop()
{
    const std::lock_guard lock(latest_);
    // The worker for early pages is destroyed before the search worker, so a search still winding
    // down must find its serial outdated and leave that worker alone. Stopping serial 4 makes it
    // 5, and the next start returns 6.
    ++serial_; // nothing of the stopped search cancels what comes next
    search_.cancel();
    early_.cancel();
}

int FinderSearchRunner::searchesUnderWay() const
{
    // A token expires once the last job holding it is destroyed, whether that job ran or was
    // replaced while waiting.
    std::erase_if(underWay_, [](const std::weak_ptr<const int>& token) { return token.expired(); });
    return static_cast<int>(underWay_.size());
}

std::uint64_t FinderSearchRunner::launch(std::shared_ptr<const GameCatalogue> catalogue,
    finder::SearchOptions options, bool extra, std::uint64_t earlyRows, AnswerReading reading)
{
    const std::lock_guard lock(latest_);
    const std::uint64_t serial = ++serial_;
    auto token = std::make_shared<const int>(0);
    std::erase_if(underWay_, [](const std::weak_ptr<const int>& held) { return held.expired(); });
    underWay_.push_back(token);
    // Needed even when an early page follows: an extra-skill question or a start without early
    // rows posts nothing that would displace the old one.
    early_.cancel();
    if (earlyRows > 0 && !extra) {
        // A few threads only: where its probes are quick they need no more, and where they are
        // not they must not slow the count they race.
        const int threads = counting_.threads > 0 ? std::min(counting_.threads, EarlyThreads) : EarlyThreads;
        // Posted before the main job, which moves the catalogue and options away; this one takes
        // copies.
        early_.post(
            [this, serial, token, catalogue, options, earlyRows, threads](const std::atomic<bool>& stop) {
                finder::SearchControl control;
                control.stop = &stop;
                control.threads = threads;
                try {
                    std::optional<finder::SearchResult> first
                        = earlyFirstPage(*catalogue, options, earlyRows, control);
                    // A stop can still arrive just after this test, so the serial remains the
                    // receiver's means of dropping a late page.
                    if (first && !stop && events_.firstPage)
                        events_.firstPage(
                            serial, std::make_shared<const finder::SearchResult>(std::move(*first)));
                } catch (const std::exception&) {
                    // The whole search tells what went wrong; the early page is only a head start.
                }
            });
    }
    search_.post([this, serial, token, catalogue = std::move(catalogue), options = std::move(options), extra,
                     reading, control = counting_](const std::atomic<bool>& stop) mutable {
        auto outcome = std::make_shared<SearchOutcome>();
        outcome->options = options;
        control.stop = &stop;
        control.progress = [this, serial](double fraction) {
            if (events_.counted)
                events_.counted(serial, fraction);
        };
        try {
            if (extra) {
                outcome->extra = finder::findExtraSkills(*catalogue, options, control);
            } else {
                SearchAnswer answer = searchAnswer(
                    *catalogue, options, SearchPolicy {}, control,
                    [this, serial](size_t done, size_t of) {
                        if (events_.reaching)
                            events_.reaching(serial, done, of);
                    },
                    reading,
                    [this, serial](std::uint64_t total, double fraction) {
                        if (events_.ordering)
                            events_.ordering(serial, total, fraction);
                    });
                outcome->result = std::move(answer.result);
                outcome->shortfall = answer.shortfall;
                outcome->reachable = std::move(answer.reachable);
                outcome->groups = std::move(answer.groups);
                outcome->byResistance = std::move(answer.byResistance);
                outcome->byBlocks = std::move(answer.byBlocks);
            }
        } catch (const finder::SearchFailed& failure) {
            outcome->error = searchFailureText(failure);
        } catch (const std::exception& error) {
            // The answer's fields are filled only after the search returns, so a failure leaves
            // them at their defaults, and the outcome is still delivered with its error.
            outcome->error = error.what();
        }
        {
            // The whole answer is in: its early page, if still looked for, is of no use.
            const std::lock_guard lock(latest_);
            if (serial == serial_)
                early_.cancel();
        }
        control = {}; // what the seams hold goes before the search counts as done
        if (events_.done)
            events_.done(serial, std::move(outcome));
    });
    return serial;
}

} // namespace varn

/*
 * Runs each search on its own thread and brings its results back to the thread that owns the
 * runner. launch() stops the current search, gives the new job the next serial and starts run(),
 * which posts reportProgress() and reportDone() as queued calls. Those compare their serial with
 * current_, so late reports from a replaced search are ignored. jobs_ and current_ are touched
 * only on the owner's thread and need no lock; the workers share just the atomic stop flag.
 */
#include "app/set_search_runner.h"

#include <algorithm>
#include <exception>

namespace varn::app {

struct SetSearchRunner::Job {
    std::uint64_t serial = 0;
    bool extra = false; // asks for the extra skills
    std::atomic<bool> stop { false };
    std::thread thread;
};

SetSearchRunner::SetSearchRunner(QObject* parent)
    : QObject(parent)
{
}

SetSearchRunner::~SetSearchRunner()
{
    // All flags are raised before the first join, so the searches wind down side by side. The
    // joins must finish here because the threads still use this object and their Job.
    for (const std::unique_ptr<Job>& job : jobs_)
        job->stop = true;
    for (const std::unique_ptr<Job>& job : jobs_)
        job->thread.join();
    // Calls the threads queued before they ended go with this object.
}

void SetSearchRunner::start(std::shared_ptr<const GameCatalogue> catalogue, finder::SearchOptions options)
{
    launch(std::move(catalogue), std::move(options), false);
}

void SetSearchRunner::startExtra(
    std::shared_ptr<const GameCatalogue> catalogue, finder::SearchOptions options)
{
    launch(std::move(catalogue), std::move(options), true);
}

void SetSearchRunner::launch(
    std::shared_ptr<const GameCatalogue> catalogue, finder::SearchOptions options, bool extra)
{
    stop();
    auto job = std::make_unique<Job>();
    job->serial = ++lastSerial_;
    job->extra = extra;
    current_ = job->serial;
    // The Job stays at its heap address when jobs_ grows or erases others, so the thread can keep
    // this reference.
    Job& started = *job;
    jobs_.push_back(std::move(job));
    started.thread = std::thread([this, &started, catalogue = std::move(catalogue),
                                     options = std::move(options), control = counting_]() mutable {
        run(started, std::move(catalogue), std::move(options), std::move(control));
    });
}

void SetSearchRunner::stop()
{
    // Serials start at 1, so with current_ at 0 no job matches.
    for (const std::unique_ptr<Job>& job : jobs_)
        if (job->serial == current_)
            job->stop = true;
    current_ = 0;
}

// On the search's own thread: everything it tells the window goes through queued calls, which
// Qt drops if this object is gone by the time they would run.
void SetSearchRunner::run(Job& job, std::shared_ptr<const GameCatalogue> catalogue,
    finder::SearchOptions options, finder::SearchControl control)
{
    // Copied because the queued calls may run after reportDone() has erased the job.
    const std::uint64_t serial = job.serial;
    auto outcome = std::make_shared<SearchOutcome>();
    outcome->options = options;
    control.stop = &job.stop;
    control.progress = [this, serial](double fraction) {
        QMetaObject::invokeMethod(
            this, [this, serial, fraction] { reportProgress(serial, fraction); }, Qt::QueuedConnection);
    };
    try {
        if (job.extra) {
            outcome->extra = finder::findExtraSkills(*catalogue, options, control);
        } else {
            // The closest sets stand in when none meets the targets; the sets themselves otherwise.
            finder::ClosestSets closest = finder::findClosestSets(*catalogue, options, control);
            outcome->result = std::move(closest.sets);
            outcome->shortfall = closest.shortfall;
            // A shortfall of 0 means the targets were met. Otherwise reachable[i] belongs to
            // targets[i]; progress is muted so these extra runs don't report fractions of their
            // own.
            if (closest.shortfall != 0 && !job.stop) {
                finder::SearchControl quiet = control;
                quiet.progress = {};
                for (size_t i = 0; i < options.targets.size() && !job.stop; ++i)
                    outcome->reachable.push_back(finder::maxReachablePoints(*catalogue, options, i, quiet));
            }
        }
    } catch (const finder::SearchFailed& failure) {
        outcome->error = failure.cause() == finder::SearchFailed::Cause::OutOfMemory
            ? "メモリが足りず、検索を続けられませんでした。条件を絞ってもう一度検索してください"
            : failure.cause() == finder::SearchFailed::Cause::NoThread
            ? "検索用のスレッドを作れず、検索を続けられませんでした"
            : std::string("検索中に問題が起き、検索を続けられませんでした (") + failure.what() + ")";
    } catch (const std::exception& error) {
        outcome->error = error.what();
    }
    // Posted after a caught failure too, since reportDone() also joins the thread and removes the
    // job.
    QMetaObject::invokeMethod(
        this, [this, serial, outcome] { reportDone(serial, outcome); }, Qt::QueuedConnection);
}

void SetSearchRunner::reportProgress(std::uint64_t serial, double fraction)
{
    if (serial == current_)
        Q_EMIT progressed(fraction);
}

void SetSearchRunner::reportDone(std::uint64_t serial, std::shared_ptr<const SearchOutcome> outcome)
{
    // The thread queued this as its last act: joining it takes no time.
    auto done = std::find_if(jobs_.begin(), jobs_.end(),
        [serial](const std::unique_ptr<Job>& job) { return job->serial == serial; });
    if (done != jobs_.end()) {
        (*done)->thread.join();
        jobs_.erase(done);
    }
    if (serial != current_)
        return;
    // Cleared before the signal, so a directly connected slot sees isSearching() false and can
    // start another search without its serial being overwritten.
    current_ = 0;
    Q_EMIT finished(std::move(outcome));
}

} // namespace varn::app

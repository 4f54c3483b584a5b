#include "window/latest_job.h"

namespace varn {

LatestJobWorker::~LatestJobWorker()
{
    {
        const std::lock_guard lock(mutex_);
        quit_ = true;
        stop_ = true;
        waiting_ = nullptr;
        wake_.notify_one();
    }
    if (thread_.joinable())
        thread_.join();
}

void LatestJobWorker::post(Job job)
{
    const std::lock_guard lock(mutex_);
    if (running_)
        stop_ = true;
    waiting_ = std::move(job);
    if (!thread_.joinable())
        thread_ = std::thread([this] { run(); });
    wake_.notify_one();
}

void LatestJobWorker::cancel()
{
    const std::lock_guard lock(mutex_);
    if (running_)
        stop_ = true;
    waiting_ = nullptr;
}

int LatestJobWorker::jobsUnderWay() const
{
    const std::lock_guard lock(mutex_);
    return (running_ ? 1 : 0) + (waiting_ ? 1 : 0);
}

void LatestJobWorker::run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return quit_ || waiting_; });
        if (quit_)
            return;
        Job job = std::move(waiting_);
        waiting_ = nullptr;
        stop_ = false;
        running_ = true;
        lock.unlock();
        try {
            job(stop_);
        } catch (...) {
            // A job tells its own failures; one that escapes must not end the program.
        }
        // What the job holds goes before it counts as done.
        job = nullptr;
        lock.lock();
        running_ = false;
    }
}

} // namespace varn

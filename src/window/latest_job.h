#pragma once

// A thread that runs one job at a time, and only the latest one asked for: posting a job asks the
// running one to stop (through the flag it was given) and replaces one still waiting, which then
// never runs. Searches and the pages of their answers both work this way: whatever the player asked
// last is all that matters. The destructor stops the running job and waits for it, so nothing a job
// holds outlives the worker. No toolkit: the jobs tell their outcome through what they capture.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace varn {

class LatestJobWorker {
public:
    using Job = std::function<void(const std::atomic<bool>& stop)>;

    LatestJobWorker() = default;
    ~LatestJobWorker();
    LatestJobWorker(const LatestJobWorker&) = delete;
    LatestJobWorker& operator=(const LatestJobWorker&) = delete;

    // Runs `job` once the running one has stopped; the thread starts with the first job.
    void post(Job job);
    // Stops the running job and drops the waiting one.
    void cancel();
    // Jobs running or waiting.
    int jobsUnderWay() const;

private:
    void run();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    Job waiting_;
    bool running_ = false;
    bool quit_ = false;
    std::atomic<bool> stop_ { false };
    std::thread thread_;
};

} // namespace varn

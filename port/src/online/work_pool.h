// A few threads made once, for work split in numbered pieces (the clip writer's frames, a
// preview's frames): whichever thread (the caller's too) is free takes the next piece, and the
// caller returns once all are done. Starting and joining threads for every clip cost more than
// the pieces' waits.
#pragma once
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>
#include <type_traits>

namespace krvonline {

class WorkPool {
public:
    // Up to `workersMax` threads beside the caller, `coresLeft` of the machine's cores left free.
    WorkPool(unsigned workersMax, unsigned coresLeft) {
        const unsigned cores = std::thread::hardware_concurrency();
        const unsigned workers = cores > coresLeft ? std::min(cores - coresLeft, workersMax) : 0;
        for (unsigned i = 0; i < workers; i++) {
            try {
                std::thread([this] { Serve(); }).detach();
            } catch (const std::system_error &) {
                break;  // fewer workers
            }
        }
    }

    // Runs task(i) for every i below `count`.
    template <class Task>
    void ForEach(uint32_t count, Task &&task) {
        std::lock_guard<std::mutex> one(runLock);
        Job job;
        job.count = count;
        job.task = &task;
        job.run = [](void *t, uint32_t i) { (*static_cast<std::remove_reference_t<Task> *>(t))(i); };
        {
            std::lock_guard<std::mutex> guard(lock);
            current = &job;
            ++serial;
        }
        wake.notify_all();
        Run(job);
        std::unique_lock<std::mutex> guard(lock);
        idle.wait(guard, [&] { return busy == 0; });
        current = nullptr;
    }

private:
    struct Job {
        uint32_t count = 0;
        std::atomic<uint32_t> taken{0};
        void *task = nullptr;
        void (*run)(void *, uint32_t) = nullptr;
    };

    static void Run(Job &job) {
        for (uint32_t i; (i = job.taken.fetch_add(1)) < job.count;) job.run(job.task, i);
    }

    void Serve() {
        uint32_t seen = 0;
        for (;;) {
            Job *job;
            {
                std::unique_lock<std::mutex> guard(lock);
                wake.wait(guard, [&] { return current && serial != seen; });
                seen = serial;
                job = current;
                ++busy;
            }
            Run(*job);
            {
                std::lock_guard<std::mutex> guard(lock);
                --busy;
            }
            idle.notify_all();
        }
    }

    std::mutex runLock;  // one piece of work at a time
    std::mutex lock;     // current, serial, busy
    std::condition_variable wake, idle;
    Job *current = nullptr;
    uint32_t serial = 0;
    unsigned busy = 0;
};

}  // namespace krvonline

// Worker pool behind MThreadPool.
//
// A task group collects tasks; run() hands the group to the workers and the calling thread takes tasks from it as
// well, then waits until every task of the group has finished. Because the caller always helps, a group run from
// inside a task (or with no workers at all) still completes.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace mh {

class TaskGroup {
public:
    using Fn = void* (*)(void*);
    void add(Fn fn, void* data) { tasks_.push_back({fn, data}); }
    size_t size() const { return tasks_.size(); }
    void clear() { tasks_.clear(); }

private:
    friend class TaskPool;
    struct Task {
        Fn fn;
        void* data;
    };
    // Runs tasks until none is left to start; returns true when this call ran the last one to finish.
    void drain();
    std::vector<Task> tasks_;
    std::atomic<size_t> next_{0};
    std::atomic<size_t> done_{0};
    std::atomic<int> active_{0}; // workers currently inside drain()
    std::mutex mutex_;
    std::condition_variable finished_;
};

class TaskPool {
public:
    static TaskPool& instance();

    // Reference-counted start and stop; the first acquire starts the workers, the last release joins them.
    void acquire();
    void release();
    int refCount() const;
    int workerCount() const;

    // Runs every task of the group (workers and the caller) and returns once all have finished. The group's task
    // list is emptied afterwards so it can be refilled.
    void run(TaskGroup& group);

private:
    TaskPool() = default;
    ~TaskPool();
    void workerLoop();
    void startWorkers();
    void stopWorkers();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<TaskGroup*> queue_;
    std::vector<std::thread> workers_;
    int refs_ = 0;
    bool stopping_ = false;
};

} // namespace mh

/*
 * Implements chunk planning and two ParallelRunner implementations: a plain loop, and a thread
 * pool whose workers and caller pull task indices from one counter under one mutex. A run
 * publishes a batch by bumping a generation counter and waking the workers, works alongside them,
 * then waits on a second condition variable until every task is finished and no worker remains in
 * the batch. parallelForChunks applies a plan through a runner, and a global pointer picks the
 * default runner, falling back to a ThreadRunner built on first use.
 */
#include "engine/parallel.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace velane {

ChunkPlan planChunks(uint32_t positionCount) { return planChunks(positionCount, 16); }

ChunkPlan planChunks(uint32_t positionCount, uint32_t serialBelow) {
    ChunkPlan plan;
    if (positionCount == 0)
        return plan;
    // Below serialBelow the plan is one chunk of every position, with parallel left false.
    if (positionCount < serialBelow) {
        plan.chunkSize = positionCount;
        plan.chunkCount = 1;
        return plan;
    }
    // 1000 positions give chunkSize 1000 / 32 + 1 = 32 and chunkCount 1031 / 32 = 32, the last
    // holding 8. 40 positions give size 2 and 20 chunks.
    plan.chunkSize = positionCount / 32 + (positionCount % 32 ? 1 : 0);
    plan.chunkCount = (positionCount + plan.chunkSize - 1) / plan.chunkSize;
    plan.parallel = true;
    return plan;
}

void SerialRunner::run(uint32_t taskCount, const std::function<void(uint32_t)>& task) {
    for (uint32_t i = 0; i < taskCount; ++i)
        task(i);
}

struct ThreadRunner::Pool {
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable done;
    std::vector<std::thread> threads;
    std::mutex runMutex; // one batch at a time
    bool stopping = false;
    uint64_t generation = 0;
    // The current batch.
    const std::function<void(uint32_t)>* task = nullptr;
    uint32_t taskCount = 0;
    uint32_t nextTask = 0;
    uint32_t finished = 0;
    uint32_t busyWorkers = 0;
    std::exception_ptr failure;

    static thread_local bool insideTask;

    // Runs tasks of the current batch until none is left. Called with `lock` held.
    void work(std::unique_lock<std::mutex>& lock) {
        while (nextTask < taskCount) {
            // The index is taken under the lock, which is then released while the task runs so
            // other threads can take the next index.
            uint32_t i = nextTask++;
            const std::function<void(uint32_t)>& fn = *task;
            lock.unlock();
            std::exception_ptr error;
            // The flag lets a run started from inside this task go serial.
            insideTask = true;
            try {
                fn(i);
            } catch (...) {
                error = std::current_exception();
            }
            insideTask = false;
            lock.lock();
            if (error && !failure)
                failure = error;
            ++finished;
            // After a failure, the unstarted tasks are counted as finished so the waiting caller's
            // condition can become true.
            if (failure) {
                // Hand out nothing more; the skipped tasks count as finished.
                finished += taskCount - nextTask;
                nextTask = taskCount;
            }
        }
    }

    void workerLoop() {
        std::unique_lock<std::mutex> lock(mutex);
        // A worker joins only batches published after it started. The caller works every batch
        // itself, so none is left undone.
        uint64_t seen = generation;
        for (;;) {
            wake.wait(lock, [&] { return stopping || generation != seen; });
            if (stopping)
                return;
            seen = generation;
            // busyWorkers lets run wait until no worker can still read p.task before it clears it.
            ++busyWorkers;
            work(lock);
            --busyWorkers;
            done.notify_all();
        }
    }
};

thread_local bool ThreadRunner::Pool::insideTask = false;

ThreadRunner::ThreadRunner(uint32_t maxThreads) : pool_(std::make_unique<Pool>()) {
    if (maxThreads == 0)
        maxThreads = std::max(1u, std::thread::hardware_concurrency());
    for (uint32_t t = 1; t < maxThreads; ++t)
        pool_->threads.emplace_back([p = pool_.get()] { p->workerLoop(); });
}

ThreadRunner::~ThreadRunner() {
    {
        std::lock_guard<std::mutex> lock(pool_->mutex);
        pool_->stopping = true;
    }
    pool_->wake.notify_all();
    for (auto& t : pool_->threads)
        t.join();
}

void ThreadRunner::run(uint32_t taskCount, const std::function<void(uint32_t)>& task) {
    if (taskCount == 0)
        return;
    Pool& p = *pool_;
    std::unique_lock<std::mutex> runLock(p.runMutex, std::defer_lock);
    // The insideTask check comes before try_lock because a task on the calling thread would try a
    // mutex that thread already holds. try_lock makes a concurrent run from another thread go
    // serial instead of waiting.
    if (p.threads.empty() || taskCount == 1 || Pool::insideTask || !runLock.try_lock()) {
        for (uint32_t i = 0; i < taskCount; ++i)
            task(i);
        return;
    }
    std::unique_lock<std::mutex> lock(p.mutex);
    p.task = &task;
    p.taskCount = taskCount;
    p.nextTask = 0;
    p.finished = 0;
    p.failure = nullptr;
    ++p.generation;
    p.wake.notify_all();
    // The caller takes tasks too, so the batch finishes even if no worker wakes in time.
    p.work(lock);
    // Every task has been handed out; wait until the last one finished and no
    // worker still looks at this batch.
    p.done.wait(lock, [&] { return p.finished == p.taskCount && p.busyWorkers == 0; });
    // The failure is read under the lock and rethrown only after it is released.
    std::exception_ptr failure = p.failure;
    p.task = nullptr;
    p.taskCount = 0;
    p.nextTask = 0;
    lock.unlock();
    if (failure)
        std::rethrow_exception(failure);
}

namespace {
ParallelRunner* g_runner = nullptr;
ParallelRunner& builtinRunner() {
    // Built on first use with one thread per hardware thread, counting the caller.
    static ThreadRunner runner;
    return runner;
}
} // namespace

ParallelRunner& defaultParallelRunner() { return g_runner ? *g_runner : builtinRunner(); }
void setDefaultParallelRunner(ParallelRunner* runner) { g_runner = runner; }

void parallelForChunks(ParallelRunner& runner, uint32_t positionCount,
                       const std::function<void(uint32_t, uint32_t)>& chunk) {
    ChunkPlan plan = planChunks(positionCount);
    if (plan.chunkCount == 0)
        return;
    if (!plan.parallel) {
        chunk(0, positionCount);
        return;
    }
    runner.run(plan.chunkCount, [&](uint32_t task) {
        uint32_t first = task * plan.chunkSize;
        // The start is always below positionCount because chunkCount is rounded up, and min trims
        // the last chunk.
        uint32_t count = std::min(plan.chunkSize, positionCount - first);
        chunk(first, count);
    });
}

} // namespace velane

#include "engine/parallel.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace velane {

ChunkPlan planChunks(uint32_t positionCount) {
    ChunkPlan plan;
    if (positionCount == 0)
        return plan;
    if (positionCount < 16) {
        plan.chunkSize = positionCount;
        plan.chunkCount = 1;
        return plan;
    }
    plan.chunkSize = positionCount / 32 + (positionCount % 32 ? 1 : 0);
    plan.chunkCount = (positionCount + plan.chunkSize - 1) / plan.chunkSize;
    plan.parallel = true;
    return plan;
}

void SerialRunner::run(uint32_t taskCount, const std::function<void(uint32_t)>& task) {
    for (uint32_t i = 0; i < taskCount; ++i)
        task(i);
}

ThreadRunner::ThreadRunner(uint32_t maxThreads) : maxThreads_(maxThreads) {
    if (maxThreads_ == 0)
        maxThreads_ = std::max(1u, std::thread::hardware_concurrency());
}

void ThreadRunner::run(uint32_t taskCount, const std::function<void(uint32_t)>& task) {
    if (taskCount == 0)
        return;
    uint32_t workers = std::min(maxThreads_, taskCount);
    if (workers <= 1) {
        for (uint32_t i = 0; i < taskCount; ++i)
            task(i);
        return;
    }
    // Tasks are handed out in order from a shared counter; the calling thread
    // works too. The first exception is rethrown after every thread joined.
    std::mutex mutex;
    uint32_t nextTask = 0;
    std::exception_ptr failure;
    auto worker = [&]() {
        for (;;) {
            uint32_t i;
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (nextTask >= taskCount || failure)
                    return;
                i = nextTask++;
            }
            try {
                task(i);
            } catch (...) {
                std::lock_guard<std::mutex> lock(mutex);
                if (!failure)
                    failure = std::current_exception();
            }
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(workers - 1);
    for (uint32_t t = 1; t < workers; ++t)
        threads.emplace_back(worker);
    worker();
    for (auto& t : threads)
        t.join();
    if (failure)
        std::rethrow_exception(failure);
}

namespace {
ParallelRunner* g_runner = nullptr;
ParallelRunner& builtinRunner() {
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
        uint32_t count = std::min(plan.chunkSize, positionCount - first);
        chunk(first, count);
    });
}

} // namespace velane

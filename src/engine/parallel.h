#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace velane {

// How a vertex set of n positions is cut for parallel work: under 16 positions
// one chunk on the calling thread; otherwise chunks of ceil(n / 32) positions
// (the last one shorter), at most 32 of them.
struct ChunkPlan {
    uint32_t chunkSize = 0;
    uint32_t chunkCount = 0;
    bool parallel = false;
};
ChunkPlan planChunks(uint32_t positionCount);
// The same cut with another size under which everything stays on the calling thread.
ChunkPlan planChunks(uint32_t positionCount, uint32_t serialBelow);

// Runs a batch of independent tasks and returns once every task has run.
// The plug-in supplies one on the host's thread pool; the engine ships a
// serial runner and one on plain std::threads.
class ParallelRunner {
public:
    virtual ~ParallelRunner() = default;
    virtual void run(uint32_t taskCount, const std::function<void(uint32_t task)>& task) = 0;
};

class SerialRunner final : public ParallelRunner {
public:
    void run(uint32_t taskCount, const std::function<void(uint32_t task)>& task) override;
};

// A small pool of std::threads kept for the runner's life; the calling thread
// works too. Tasks are handed out in order; run returns when all have run and
// rethrows the first exception a task threw. A run started from inside a task,
// or while another thread's run is in progress, executes serially.
class ThreadRunner final : public ParallelRunner {
public:
    explicit ThreadRunner(uint32_t maxThreads = 0); // 0 = hardware concurrency
    ~ThreadRunner() override;
    ThreadRunner(const ThreadRunner&) = delete;
    ThreadRunner& operator=(const ThreadRunner&) = delete;
    void run(uint32_t taskCount, const std::function<void(uint32_t task)>& task) override;

private:
    struct Pool;
    std::unique_ptr<Pool> pool_;
};

// The runner used by managers that were not given one (a ThreadRunner until
// the plug-in installs the host's thread pool).
ParallelRunner& defaultParallelRunner();
void setDefaultParallelRunner(ParallelRunner* runner); // null restores the built-in one

// Splits `positionCount` positions by planChunks and runs `chunk(first, count)`
// for every chunk: on the calling thread for a single chunk, else on `runner`.
void parallelForChunks(ParallelRunner& runner, uint32_t positionCount,
                       const std::function<void(uint32_t first, uint32_t count)>& chunk);

} // namespace velane

// The host thread pool: every task of a region has run when the join returns, tasks really run side by side, and
// regions work at any init count and from inside tasks.
#include <maya/MThreadPool.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

struct Slices {
    std::vector<int> hits;
    std::vector<std::atomic<int>*> dummy;
};

struct SliceTask {
    std::vector<int>* hits;
    int begin, end;
};

MThreadRetVal markSlice(void* d) {
    auto* t = static_cast<SliceTask*>(d);
    for (int i = t->begin; i < t->end; ++i)
        ++(*t->hits)[i];
    return nullptr;
}

struct Region {
    std::vector<int> hits;
    std::vector<SliceTask> tasks;
};

void splitRegion(void* data, MThreadRootTask* root) {
    auto* r = static_cast<Region*>(data);
    for (auto& t : r->tasks)
        MThreadPool::createTask(markSlice, &t, root);
    MThreadPool::executeAndJoin(root);
}

// Runs a region over n items in slices of `slice` and checks every item was visited exactly once.
void expectRegionCoversEverything(int n, int slice) {
    Region r;
    r.hits.assign(n, 0);
    for (int b = 0; b < n; b += slice)
        r.tasks.push_back({&r.hits, b, std::min(n, b + slice)});
    ASSERT_TRUE(MThreadPool::newParallelRegion(splitRegion, &r));
    for (int i = 0; i < n; ++i)
        ASSERT_EQ(r.hits[i], 1) << "item " << i << " of " << n;
}

} // namespace

TEST(ThreadPool, RegionRunsEveryTaskBeforeTheJoinReturns) {
    ASSERT_TRUE(MThreadPool::init());
    for (int rep = 0; rep < 50; ++rep) {
        expectRegionCoversEverything(1000, 32);
        expectRegionCoversEverything(7, 1);
        expectRegionCoversEverything(1, 1);
    }
    MThreadPool::release();
}

namespace {

struct Rendezvous {
    std::atomic<int> arrived{0};
    std::atomic<int> metPartner{0};
};

MThreadRetVal waitForPartner(void* d) {
    auto* r = static_cast<Rendezvous*>(d);
    r->arrived.fetch_add(1);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (r->arrived.load() < 2 && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
    if (r->arrived.load() >= 2)
        r->metPartner.fetch_add(1);
    return nullptr;
}

void twoWaiters(void* data, MThreadRootTask* root) {
    MThreadPool::createTask(waitForPartner, data, root);
    MThreadPool::createTask(waitForPartner, data, root);
    MThreadPool::executeAndJoin(root);
}

} // namespace

TEST(ThreadPool, TasksRunConcurrently) {
    // Each task waits until the other has started: that only succeeds when two threads run them at once.
    ASSERT_TRUE(MThreadPool::init());
    Rendezvous r;
    ASSERT_TRUE(MThreadPool::newParallelRegion(twoWaiters, &r));
    EXPECT_EQ(r.metPartner.load(), 2);
    MThreadPool::release();
}

namespace {

MThreadRetVal nestedRegion(void* d) {
    auto* ok = static_cast<std::atomic<int>*>(d);
    Region inner;
    inner.hits.assign(64, 0);
    for (int b = 0; b < 64; b += 4)
        inner.tasks.push_back({&inner.hits, b, b + 4});
    MThreadPool::newParallelRegion(splitRegion, &inner);
    bool all = true;
    for (int h : inner.hits)
        all = all && h == 1;
    if (all)
        ok->fetch_add(1);
    return nullptr;
}

void outerRegion(void* data, MThreadRootTask* root) {
    for (int i = 0; i < 8; ++i)
        MThreadPool::createTask(nestedRegion, data, root);
    MThreadPool::executeAndJoin(root);
}

} // namespace

TEST(ThreadPool, InitIsCountedAndRegionsWorkNestedOrWithoutWorkers) {
    ASSERT_TRUE(MThreadPool::init());
    ASSERT_TRUE(MThreadPool::init());
    MThreadPool::release(); // one reference left: workers still there
    Rendezvous r;
    ASSERT_TRUE(MThreadPool::newParallelRegion(twoWaiters, &r));
    EXPECT_EQ(r.metPartner.load(), 2);
    std::atomic<int> nestedOk{0};
    ASSERT_TRUE(MThreadPool::newParallelRegion(outerRegion, &nestedOk));
    EXPECT_EQ(nestedOk.load(), 8);
    MThreadPool::release();
    MThreadPool::release(); // extra release is harmless
    // Without workers the tasks run on the calling thread.
    expectRegionCoversEverything(100, 10);
    EXPECT_EQ(MThreadPool::executeAndJoin(nullptr), MStatus::kInvalidParameter);
}

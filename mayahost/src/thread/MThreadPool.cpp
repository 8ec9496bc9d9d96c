/*
 * Maps the MThreadPool calls onto the shared task pool: init and release count the users of its
 * workers, and each parallel region gathers its tasks into a group that lives on the region's
 * stack.
 */
#include <maya/MThreadPool.h>

#include "thread/task_pool.h"

struct MThreadRootTask {
    mh::TaskGroup group;
};

MStatus MThreadPool::init() {
    mh::TaskPool::instance().acquire();
    return MStatus::kSuccess;
}

void MThreadPool::release() { mh::TaskPool::instance().release(); }

MStatus MThreadPool::newParallelRegion(ParallelTaskFn func, void* data) {
    if (func == nullptr)
        return MStatus::kInvalidParameter;
    // The group is destroyed when this call returns, so every task added through it must have run
    // by then.
    MThreadRootTask root;
    func(data, &root);
    // Tasks created but never joined by the region function still run before the region ends.
    if (root.group.size() > 0)
        mh::TaskPool::instance().run(root.group);
    return MStatus::kSuccess;
}

MStatus MThreadPool::createTask(MThreadFunc func, void* data, MThreadRootTask* root) {
    if (func == nullptr || root == nullptr)
        return MStatus::kInvalidParameter;
    root->group.add(func, data);
    return MStatus::kSuccess;
}

MStatus MThreadPool::executeAndJoin(MThreadRootTask* root) {
    if (root == nullptr)
        return MStatus::kInvalidParameter;
    // run leaves the group empty, so tasks added after this join form a new batch.
    mh::TaskPool::instance().run(root->group);
    return MStatus::kSuccess;
}

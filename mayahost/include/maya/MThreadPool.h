#ifndef MAYAHOST_MTHREADPOOL_H
#define MAYAHOST_MTHREADPOOL_H
#include <maya/MStatus.h>

// Return value and signature of a thread-pool task.
typedef void* MThreadRetVal;
typedef MThreadRetVal (*MThreadFunc)(void*);

// The root of a parallel region; its tasks are created with createTask and run by executeAndJoin.
struct MThreadRootTask;

// Called by newParallelRegion with the region's root task.
typedef void (*ParallelTaskFn)(void* data, MThreadRootTask* root);

// Process-wide pool of worker threads. init and release are reference counted: the workers start at the first init
// and stop at the matching last release. A region may be opened without init; its tasks then run on the calling
// thread.
class MThreadPool {
public:
    static MStatus init();
    static void release();
    // Opens a parallel region: calls func(data, root) on the calling thread, which creates tasks and joins them.
    static MStatus newParallelRegion(ParallelTaskFn func, void* data);
    // Queues a task of the region; it runs during the next executeAndJoin on that root.
    static MStatus createTask(MThreadFunc func, void* data, MThreadRootTask* root);
    // Runs every queued task of the region (on the workers and the calling thread) and returns when all are done.
    static MStatus executeAndJoin(MThreadRootTask* root);
};

#endif

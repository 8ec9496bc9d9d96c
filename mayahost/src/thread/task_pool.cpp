#include "thread/task_pool.h"

#include <algorithm>

namespace mh {

void TaskGroup::drain() {
    const size_t n = tasks_.size();
    for (;;) {
        const size_t i = next_.fetch_add(1, std::memory_order_relaxed);
        if (i >= n)
            return;
        tasks_[i].fn(tasks_[i].data);
        if (done_.fetch_add(1, std::memory_order_acq_rel) + 1 == n) {
            std::lock_guard<std::mutex> lock(mutex_);
            finished_.notify_all();
        }
    }
}

TaskPool& TaskPool::instance() {
    static TaskPool* pool = new TaskPool(); // never destroyed: workers may outlive static destruction order
    return *pool;
}

TaskPool::~TaskPool() { stopWorkers(); }

void TaskPool::acquire() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (refs_++ == 0)
        startWorkers();
}

void TaskPool::release() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (refs_ == 0)
            return;
        if (--refs_ > 0)
            return;
    }
    stopWorkers();
}

int TaskPool::refCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return refs_;
}

int TaskPool::workerCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(workers_.size());
}

void TaskPool::startWorkers() {
    // Called with mutex_ held.
    stopping_ = false;
    unsigned hw = std::thread::hardware_concurrency();
    // The calling thread helps with every group, so one worker fewer than the cores keeps them all busy; at least
    // one worker so that tasks really run concurrently with the caller.
    unsigned n = std::max(1u, hw > 1 ? hw - 1 : 1u);
    for (unsigned i = 0; i < n; ++i)
        workers_.emplace_back([this] { workerLoop(); });
}

void TaskPool::stopWorkers() {
    std::vector<std::thread> joining;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        joining.swap(workers_);
    }
    wake_.notify_all();
    for (auto& t : joining)
        t.join();
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = false;
}

void TaskPool::workerLoop() {
    for (;;) {
        TaskGroup* group = nullptr;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty())
                return; // stopping and nothing left
            group = queue_.front();
            queue_.pop_front();
            group->active_.fetch_add(1, std::memory_order_acq_rel);
        }
        group->drain();
        group->active_.fetch_sub(1, std::memory_order_acq_rel);
    }
}

void TaskPool::run(TaskGroup& group) {
    const size_t n = group.tasks_.size();
    group.next_.store(0, std::memory_order_relaxed);
    group.done_.store(0, std::memory_order_relaxed);
    if (n == 0)
        return;
    int helpers = 0;
    if (n > 1) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!workers_.empty() && !stopping_) {
            helpers = static_cast<int>(std::min(workers_.size(), n - 1));
            for (int i = 0; i < helpers; ++i)
                queue_.push_back(&group);
        }
    }
    if (helpers == 1)
        wake_.notify_one();
    else if (helpers > 1)
        wake_.notify_all();
    group.drain();
    {
        std::unique_lock<std::mutex> lock(group.mutex_);
        group.finished_.wait(lock, [&] { return group.done_.load(std::memory_order_acquire) == n; });
    }
    // Workers that were queued for this group but never picked it up must not touch it after we return.
    if (helpers > 0) {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.erase(std::remove(queue_.begin(), queue_.end(), &group), queue_.end());
    }
    // A worker that took the group from the queue may still be inside drain() (finding no task left, or notifying
    // after the last one); the group must outlive it.
    while (group.active_.load(std::memory_order_acquire) != 0)
        std::this_thread::yield();
    group.tasks_.clear();
}

} // namespace mh

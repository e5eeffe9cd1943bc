#include "engine/Routine.h"

#include <algorithm>

namespace engine {
namespace {
RoutineRunner* g_current = nullptr;
constexpr double kTimeEpsilon = 1e-6;
}  // namespace

RoutineRunner* RoutineRunner::Current() { return g_current; }
void RoutineRunner::SetCurrent(RoutineRunner* runner) { g_current = runner; }

RoutineRunner::~RoutineRunner() {
    StopEverything();
    if (g_current == this) g_current = nullptr;
}

namespace {
// Freed frames by size class (64 bytes each), kept per thread. Under the
// address sanitizer every frame is its own allocation, so that a frame used
// after it ended is still caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPoolFrames = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kPoolFrames = false;
#else
constexpr bool kPoolFrames = true;
#endif
#else
constexpr bool kPoolFrames = true;
#endif
constexpr std::size_t kFrameClass = 64, kFrameClasses = 64;
// Set once the thread's pool is gone (frames ended later are freed at once).
thread_local bool g_framePoolGone = false;
struct FramePool {
    std::vector<void*> free[kFrameClasses];
    ~FramePool() {
        g_framePoolGone = true;
        for (auto& list : free)
            for (void* p : list) ::operator delete(p);
    }
};
FramePool& Frames() {
    thread_local FramePool pool;
    return pool;
}
}  // namespace

void* Routine::promise_type::operator new(std::size_t size) {
    const std::size_t c = (size + kFrameClass - 1) / kFrameClass;
    if (!kPoolFrames || c >= kFrameClasses || g_framePoolGone) return ::operator new(size);
    auto& list = Frames().free[c];
    if (list.empty()) return ::operator new(c * kFrameClass);
    void* p = list.back();
    list.pop_back();
    return p;
}

void Routine::promise_type::operator delete(void* frame, std::size_t size) noexcept {
    const std::size_t c = (size + kFrameClass - 1) / kFrameClass;
    if (!kPoolFrames || c >= kFrameClasses || g_framePoolGone) return ::operator delete(frame);
    auto& list = Frames().free[c];
    // A pool never holds more than a busy scene needed at once.
    if (list.size() >= 4096) return ::operator delete(frame);
    list.push_back(frame);
}

RoutineHandle RoutineRunner::Start(const void* owner, Routine routine) {
    if (!routine.Valid()) return {};
    std::unique_ptr<RoutineTask> task;
    if (!spareTasks_.empty()) {
        task = std::move(spareTasks_.back());
        spareTasks_.pop_back();
        *task = RoutineTask{};
    } else {
        task = std::make_unique<RoutineTask>();
    }
    task->id = nextId_++;
    task->owner = owner;
    task->runner = this;
    task->root = routine.Release();
    task->current = task->root;
    task->root.promise().task = task.get();
    RoutineTask* raw = task.get();
    ++perOwner_[owner];
    tasks_.push_back(std::move(task));
    const int zero = inFrame_ ? 1 : 0;
    starting_ += zero;
    Resume(*raw);
    starting_ -= zero;
    RoutineHandle handle{raw->id};
    if (raw->done) { handle = {}; if (stepping_ == 0) Compact(false); }
    return handle;
}

void RoutineRunner::Resume(RoutineTask& task) {
    if (task.done || !task.current) return;
    task.wait = WaitKind::None;
    ++stepping_;
    task.current.resume();
    --stepping_;
    if (task.done) anyDone_ = true;
}

void RoutineRunner::Stop(RoutineHandle handle) {
    if (!handle) return;
    // By id, as IsRunning: a pool of thousands of effects restarting its
    // routines would otherwise scan every routine for each one.
    auto it = std::lower_bound(tasks_.begin(), tasks_.end(), handle.id,
                               [](const std::unique_ptr<RoutineTask>& t, uint64_t id) { return t && t->id < id; });
    if (it != tasks_.end() && *it && (*it)->id == handle.id && !(*it)->done) {
        (*it)->done = true;
        (*it)->wait = WaitKind::None;
        anyDone_ = true;
    }
    if (stepping_ == 0) Compact(false);
}

void RoutineRunner::StopAll(const void* owner) {
    if (tasks_.empty()) return;
    if (auto it = perOwner_.find(owner); it == perOwner_.end() || it->second == 0) return;
    for (auto& t : tasks_)
        if (t && t->owner == owner) { t->done = true; t->wait = WaitKind::None; anyDone_ = true; }
    if (stepping_ == 0) Compact(false);
}

void RoutineRunner::StopEverything() {
    for (auto& t : tasks_) if (t) t->done = true;
    anyDone_ = true;
    if (stepping_ == 0) Compact();
}

bool RoutineRunner::IsRunning(RoutineHandle handle) const {
    if (!handle) return false;
    // Tasks stay in the order they were started, so by id: thousands of
    // routines (a level of falling rocks) are asked about without a scan each.
    auto it = std::lower_bound(tasks_.begin(), tasks_.end(), handle.id,
                               [](const std::unique_ptr<RoutineTask>& t, uint64_t id) { return t && t->id < id; });
    return it != tasks_.end() && *it && (*it)->id == handle.id && !(*it)->done;
}

size_t RoutineRunner::Count() const {
    return size_t(std::count_if(tasks_.begin(), tasks_.end(), [](auto& t) { return t && !t->done; }));
}

size_t RoutineRunner::CountFor(const void* owner) const {
    return size_t(std::count_if(tasks_.begin(), tasks_.end(),
                                [owner](auto& t) { return t && !t->done && t->owner == owner; }));
}

void RoutineRunner::Compact(bool full) {
    // Most calls find nothing finished: no work and no allocation then.
    if (!anyDone_) return;
    if (!full && ++deferred_ < 64 + tasks_.size() / 4) return;
    deferred_ = 0;
    anyDone_ = false;
    // Destroying a frame can run destructors that stop other routines; collect first.
    std::vector<std::unique_ptr<RoutineTask>> dead = std::move(dead_);
    dead.clear();
    size_t keep = 0;
    for (size_t i = 0; i < tasks_.size(); ++i) {
        if (tasks_[i] && !tasks_[i]->done) {
            if (keep != i) tasks_[keep] = std::move(tasks_[i]);
            ++keep;
        } else if (tasks_[i]) {
            if (auto it = perOwner_.find(tasks_[i]->owner); it != perOwner_.end() && --it->second == 0)
                if (perOwner_.size() > 1024) perOwner_.erase(it);  // kept: the owner will likely start another
            dead.push_back(std::move(tasks_[i]));
        }
    }
    tasks_.resize(keep);
    ++stepping_;
    for (auto& t : dead) if (t->root) { t->root.destroy(); t->root = {}; }
    --stepping_;
    for (auto& t : dead)
        if (spareTasks_.size() < 256) spareTasks_.push_back(std::move(t));
    dead.clear();
    dead_ = std::move(dead);
}

void RoutineRunner::Step() {
    inEndOfFrame_ = false;
    // Routines started during this step already ran to their first wait.
    const size_t n = tasks_.size();
    for (size_t i = 0; i < n && i < tasks_.size(); ++i) {
        RoutineTask* t = tasks_[i].get();
        if (!t || t->done) continue;
        bool due = false;
        if (t->wait == WaitKind::NextFrame) due = t->frameIssued < frame_;
        else if (t->wait == WaitKind::Seconds) due = t->frameIssued < frame_ && now_ + kTimeEpsilon >= t->waitUntil;
        if (due) Resume(*t);
    }
    if (stepping_ == 0) Compact();
}

void RoutineRunner::StepEndOfFrame() {
    inEndOfFrame_ = true;
    const size_t n = tasks_.size();
    for (size_t i = 0; i < n && i < tasks_.size(); ++i) {
        RoutineTask* t = tasks_[i].get();
        if (!t || t->done || t->wait != WaitKind::EndOfFrame) continue;
        // A wait issued during this end-of-frame pass waits for the next one.
        if (t->frameIssued == frame_ && t->issuedAtEndOfFrame) continue;
        Resume(*t);
    }
    inEndOfFrame_ = false;
    if (stepping_ == 0) Compact();
}

namespace {
void Issue(Routine::Handle h, WaitKind kind, double seconds) {
    RoutineTask* task = h.promise().task;
    RoutineRunner* r = task && task->runner ? task->runner : RoutineRunner::Current();
    if (!task || !r) return;
    task->wait = kind;
    task->frameIssued = r->Frame();
    task->issuedAtEndOfFrame = r->InEndOfFrame();
    task->waitUntil = r->Now() + seconds;
}
}  // namespace

void WaitForSeconds::await_suspend(Routine::Handle h) noexcept { Issue(h, WaitKind::Seconds, seconds); }
void WaitNextFrame::await_suspend(Routine::Handle h) noexcept { Issue(h, WaitKind::NextFrame, 0); }
void WaitEndOfFrame::await_suspend(Routine::Handle h) noexcept { Issue(h, WaitKind::EndOfFrame, 0); }

}  // namespace engine

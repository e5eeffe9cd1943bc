#pragma once
// Resumable routines: C++20 coroutines stepped once per frame by RoutineRunner.
// A routine reads like its algorithm:
//     Routine MoveIE() { while (t < 1) { ...; co_await WaitEndOfFrame(); } }
// Awaiting another Routine runs it in place; the caller resumes when it ends.
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <utility>
#include <unordered_map>
#include <vector>

namespace engine {

class RoutineRunner;
struct RoutineTask;

enum class WaitKind : uint8_t { None, NextFrame, Seconds, EndOfFrame };

class Routine {
public:
    struct promise_type {
        RoutineTask* task = nullptr;
        std::coroutine_handle<> continuation;

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
        // Frames come from a pool of freed ones of the same size class: a
        // move starts several routines, and each frame was a malloc and a free.
        static void* operator new(std::size_t size);
        static void operator delete(void* frame, std::size_t size) noexcept;
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) { Reset(); handle_ = std::exchange(o.handle_, {}); }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    bool Valid() const { return bool(handle_); }
    Handle Release() { return std::exchange(handle_, {}); }

    // co_await child: the child starts now, within the caller's task.
    struct Awaiter {
        Handle child;
        bool await_ready() const noexcept { return !child || child.done(); }
        template <class P>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<P> parent) noexcept;
        void await_resume() noexcept {}
    };
    Awaiter operator co_await() & { return Awaiter{handle_}; }
    Awaiter operator co_await() && { return Awaiter{handle_}; }

private:
    void Reset() { if (handle_) { handle_.destroy(); handle_ = {}; } }
    Handle handle_;
};

// A running routine, as the runner sees it: the outermost frame and the
// innermost one that is currently suspended.
struct RoutineTask {
    uint64_t id = 0;
    const void* owner = nullptr;
    RoutineRunner* runner = nullptr;  // its waits count its runner's frames and time
    Routine::Handle root;
    Routine::Handle current;
    WaitKind wait = WaitKind::None;
    uint64_t frameIssued = 0;
    bool issuedAtEndOfFrame = false;
    double waitUntil = 0;
    bool done = false;
};

// The handle a caller keeps to stop one routine; 0 means none.
struct RoutineHandle {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const RoutineHandle&) const = default;
};

class RoutineRunner {
public:
    RoutineRunner() = default;
    ~RoutineRunner();
    RoutineRunner(const RoutineRunner&) = delete;
    RoutineRunner& operator=(const RoutineRunner&) = delete;

    // Runs the routine up to its first wait at once, as a started routine does.
    // That first run is at the moment it was started: no frame time has passed
    // for it yet (see Starting).
    RoutineHandle Start(const void* owner, Routine routine);
    void Stop(RoutineHandle handle);
    void StopAll(const void* owner);
    void StopEverything();
    bool IsRunning(RoutineHandle handle) const;
    size_t Count() const;
    size_t CountFor(const void* owner) const;

    // Frame protocol: BeginFrame sets the clock, Step resumes routines waiting
    // for the next frame or for time, StepEndOfFrame those waiting for the end.
    void BeginFrame(uint64_t frame, double now) { frame_ = frame; now_ = now; inFrame_ = true; }
    void EndFrame() { inFrame_ = false; }
    void Step();
    void StepEndOfFrame();

    uint64_t Frame() const { return frame_; }
    double Now() const { return now_; }
    bool InEndOfFrame() const { return inEndOfFrame_; }
    // A routine is in the run that starts it. The world's frame time reads 0
    // then: the frame's time was spent before the routine existed, and a fall
    // started by a move's last step would otherwise skip ahead by a whole frame
    // (by all of it, in a long headless step).
    bool Starting() const { return starting_ > 0; }

    static RoutineRunner* Current();  // the runner of the live world
    static void SetCurrent(RoutineRunner* runner);

private:
    void Resume(RoutineTask& task);
    // `full`: every finished task goes now; otherwise only once they are a
    // good part of the list, so stopping one of thousands costs no scan.
    void Compact(bool full = true);
    std::vector<std::unique_ptr<RoutineTask>> tasks_;
    std::vector<std::unique_ptr<RoutineTask>> spareTasks_;  // finished ones, for reuse
    std::vector<std::unique_ptr<RoutineTask>> dead_;        // Compact's scratch
    // Tasks in tasks_ per owner, so StopAll of an owner with none is free.
    std::unordered_map<const void*, size_t> perOwner_;
    size_t deferred_ = 0;  // compactions put off since the last one
    uint64_t nextId_ = 1;
    uint64_t frame_ = 0;
    double now_ = 0;
    bool inEndOfFrame_ = false;
    int stepping_ = 0;
    int starting_ = 0;
    bool inFrame_ = false;
    bool anyDone_ = false;  // a task finished or was stopped since the last compaction
};

namespace detail {
RoutineTask* TaskOf(std::coroutine_handle<> h);
}

// Waits. Each is awaited from inside a Routine.
struct WaitForSeconds {
    double seconds;
    explicit WaitForSeconds(double s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) noexcept;
    void await_resume() const noexcept {}
};
struct WaitNextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) noexcept;
    void await_resume() const noexcept {}
};
struct WaitEndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) noexcept;
    void await_resume() const noexcept {}
};

template <class P>
std::coroutine_handle<> Routine::Awaiter::await_suspend(std::coroutine_handle<P> parent) noexcept {
    RoutineTask* task = parent.promise().task;
    child.promise().task = task;
    child.promise().continuation = parent;
    if (task) task->current = child;
    return child;
}

inline std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> h) noexcept {
    auto& p = h.promise();
    if (p.continuation) {
        if (p.task) p.task->current = Routine::Handle::from_address(p.continuation.address());
        return p.continuation;
    }
    if (p.task) { p.task->done = true; p.task->wait = WaitKind::None; }
    return std::noop_coroutine();
}

}  // namespace engine

#pragma once
// Work done a slice at a time (a search that must leave each frame most of
// its time): a coroutine that suspends with `co_await std::suspend_always{}`
// where its slice is spent, is resumed for the next, and ends with a value.
// Destroying it mid-way frees what it holds: that is how it is cancelled.
#include <coroutine>
#include <exception>
#include <utility>

template <class T>
class SliceTask {
public:
    struct promise_type {
        T result{};
        std::exception_ptr error;
        SliceTask get_return_object() { return SliceTask(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_value(T r) { result = std::move(r); }
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;
    SliceTask() = default;
    explicit SliceTask(Handle h) : h_(h) {}
    SliceTask(SliceTask&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    SliceTask& operator=(SliceTask&& o) noexcept {
        if (this != &o) {
            Reset();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    SliceTask(const SliceTask&) = delete;
    SliceTask& operator=(const SliceTask&) = delete;
    ~SliceTask() { Reset(); }
    explicit operator bool() const { return bool(h_); }
    // Runs to the next pause; true when the body has ended (its failure is
    // thrown here, as the one-shot call would have thrown it).
    bool Resume() {
        h_.resume();
        if (!h_.done()) return false;
        if (h_.promise().error) std::rethrow_exception(std::exchange(h_.promise().error, {}));
        return true;
    }
    const T& Result() const { return h_.promise().result; }
    void Reset() {
        if (h_) h_.destroy();
        h_ = {};
    }

private:
    Handle h_;
};

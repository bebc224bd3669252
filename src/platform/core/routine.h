// Timed routines: C++20 coroutines owned by a component.
//
//   Routine Fade(TransitionScreen* self) {
//       while (self->alpha > 0) { self->Step(); co_await NextFrame{}; }
//       co_await WaitForSeconds{0.5f};          // game time: stands still while paused
//       co_await OtherRoutine(self);            // runs to its end, then this one goes on
//   }
//   uint64_t id = component->StartRoutine(Fade(this));   // runs to its first wait at once
//
// A routine belongs to the component that started it: it is destroyed, wherever it waits,
// when that component is destroyed or the routine is stopped. Never capture anything in a
// routine that may die before its owner. Routines resume once per frame at fixed points of the
// frame (after Update for time and frame waits, after drawing for end-of-frame waits).
// This is not a thread pool: everything runs on the main thread.
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/service.h"

namespace openhouse {

class Component;
struct LifeToken;

struct RoutineWait {
    enum class Kind : int32_t { None, GameTime, RealTime, NextFrame, EndOfFrame };
    Kind kind = Kind::None;
    double remaining = 0;  // seconds, for the time waits
    int64_t setOnFrame = -1;
};

// One running routine chain: the root and whatever nested routine it awaits.
struct RoutineSlot {
    uint64_t id = 0;
    std::weak_ptr<LifeToken> ownerLife;
    const Component* owner = nullptr;
    std::coroutine_handle<> root;
    std::coroutine_handle<> innermost;
    RoutineWait wait;
    bool done = false;
    bool stopped = false;
    bool running = false;
};

class Routine {
public:
    struct promise_type {
        RoutineSlot* slot = nullptr;
        std::coroutine_handle<promise_type> continuation;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            // Hands the chain back to the awaiting routine; the scheduler resumes it.
            void await_suspend(std::coroutine_handle<promise_type> h) noexcept {
                auto& p = h.promise();
                if (!p.slot) return;
                if (p.continuation)
                    p.slot->innermost = p.continuation;
                else
                    p.slot->done = true;
            }
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = {}; }
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = o.h_;
            o.h_ = {};
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (h_) h_.destroy();
    }

    Handle handle() const { return h_; }
    Handle Release() {
        Handle h = h_;
        h_ = {};
        return h;
    }

    // Awaiting a routine runs it inside the awaiting one, starting at once: the scheduler
    // resumes whatever is innermost until the chain waits or ends. It does so from a loop
    // rather than by symmetric transfer, which would need tail calls that WebAssembly engines
    // only recently gained.
    bool await_ready() const noexcept { return !h_ || h_.done(); }
    void await_suspend(Handle parent) noexcept {
        auto& p = h_.promise();
        p.slot = parent.promise().slot;
        p.continuation = parent;
        if (p.slot) p.slot->innermost = h_;
    }
    void await_resume() const noexcept {}

private:
    Handle h_;
};

namespace detail {
void SetWait(RoutineSlot* slot, RoutineWait::Kind kind, double seconds,
             std::coroutine_handle<> who);
}

// Resume after this many seconds of game time (scaled; frozen at time scale 0).
struct WaitForSeconds {
    float seconds = 0;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) noexcept {
        detail::SetWait(h.promise().slot, RoutineWait::Kind::GameTime, seconds, h);
    }
    void await_resume() const noexcept {}
};

// Resume after this many seconds of real time, paused or not.
struct WaitForSecondsRealtime {
    float seconds = 0;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) noexcept {
        detail::SetWait(h.promise().slot, RoutineWait::Kind::RealTime, seconds, h);
    }
    void await_resume() const noexcept {}
};

// Resume in the next frame's routine phase (even while paused).
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) noexcept {
        detail::SetWait(h.promise().slot, RoutineWait::Kind::NextFrame, 0, h);
    }
    void await_resume() const noexcept {}
};

// Resume at the end of this frame, after drawing.
struct EndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) noexcept {
        detail::SetWait(h.promise().slot, RoutineWait::Kind::EndOfFrame, 0, h);
    }
    void await_resume() const noexcept {}
};

// The engine's list of running routines and delayed calls. One per engine, which makes it
// among its services; components reach it through Component::StartRoutine and
// Component::Invoke.
class RoutineScheduler final : public Service {
public:
    RoutineScheduler();
    ~RoutineScheduler() override;
    static RoutineScheduler* Current();       // the newest, until it goes; null before one is made
    int64_t frame() const { return frame_; }  // as of the latest frame phase

    uint64_t Start(const Component& owner, Routine routine);
    void Stop(uint64_t id);
    void StopAllOf(const Component& owner);
    bool IsRunning(uint64_t id) const;
    size_t RunningCount() const;

    void AddDelayedCall(const Component& owner, std::string operation, float seconds);
    bool HasDelayedCall(const Component& owner, const std::string& operation) const;
    void CancelDelayedCalls(const Component& owner);

    // Frame phases, called by the engine. BeginFrame comes first in every frame, so waits set
    // during Update count from this frame.
    void BeginFrame(int64_t frame);
    void TickFrame(int64_t frame, double gameDelta, double realDelta);
    void TickEndOfFrame(int64_t frame);
    void Clear();

private:
    void Resume(RoutineSlot& slot);
    void Sweep();
    std::vector<std::unique_ptr<RoutineSlot>> slots_;
    struct DelayedCall {
        std::weak_ptr<LifeToken> ownerLife;
        Component* owner = nullptr;
        std::string operation;
        double remaining = 0;
        int64_t setOnFrame = -1;
        bool cancelled = false;
    };
    std::vector<DelayedCall> calls_;
    std::vector<DelayedCall> dueCalls_;
    std::vector<uint64_t> dueIds_;
    uint64_t nextId_ = 1;
    int64_t frame_ = 0;
    int depth_ = 0;
};

}  // namespace openhouse

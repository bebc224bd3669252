// The routine scheduler: resumes waiting routines and runs delayed calls at frame phases.
#include "platform/core/routine.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/core/object.h"

namespace openhouse {

namespace {
RoutineScheduler* g_current = nullptr;

// The frame a wait set now counts from.
int64_t CurrentFrame() {
    return g_current ? g_current->frame() : 0;
}
}  // namespace

namespace detail {
void SetWait(RoutineSlot* slot, RoutineWait::Kind kind, double seconds,
             std::coroutine_handle<> who) {
    if (!slot) return;
    slot->wait.kind = kind;
    slot->wait.remaining = seconds;
    slot->wait.setOnFrame = CurrentFrame();
    slot->innermost = who;
}
}  // namespace detail

// A new engine counts frames from 0 again, so no frame number left by the previous one holds
// a wait set before the first frame.
RoutineScheduler::RoutineScheduler() {
    g_current = this;
}

RoutineScheduler::~RoutineScheduler() {
    Clear();
    if (g_current == this) g_current = nullptr;
}

RoutineScheduler* RoutineScheduler::Current() {
    return g_current;
}

void RoutineScheduler::BeginFrame(int64_t frame) {
    frame_ = frame;
}

uint64_t RoutineScheduler::Start(const Component& owner, Routine routine) {
    Routine::Handle h = routine.Release();
    if (!h) return 0;
    auto slot = std::make_unique<RoutineSlot>();
    slot->id = nextId_++;
    slot->owner = &owner;
    slot->ownerLife = owner.Life();
    slot->root = h;
    slot->innermost = h;
    h.promise().slot = slot.get();
    RoutineSlot& s = *slot;
    slots_.push_back(std::move(slot));
    uint64_t id = s.id;
    // Runs to its first wait now, as the caller expects the first step to happen at once.
    Resume(s);
    return id;
}

void RoutineScheduler::Resume(RoutineSlot& slot) {
    if (slot.done || slot.stopped) return;
    slot.wait = {};
    slot.running = true;
    ++depth_;
    // One resume runs until the chain suspends; if it suspended only to start a nested routine
    // or to hand back to the one that awaited it (no wait set), the next one goes on now.
    do {
        slot.innermost.resume();
    } while (!slot.done && !slot.stopped && slot.wait.kind == RoutineWait::Kind::None &&
             slot.innermost && !slot.innermost.done());
    --depth_;
    slot.running = false;
    if (depth_ == 0) Sweep();
}

void RoutineScheduler::Stop(uint64_t id) {
    for (auto& s : slots_)
        if (s->id == id) s->stopped = true;
    if (depth_ == 0) Sweep();
}

void RoutineScheduler::StopAllOf(const Component& owner) {
    for (auto& s : slots_)
        if (s->owner == &owner) s->stopped = true;
    if (depth_ == 0) Sweep();
}

bool RoutineScheduler::IsRunning(uint64_t id) const {
    for (auto& s : slots_)
        if (s->id == id) return !s->done && !s->stopped;
    return false;
}

size_t RoutineScheduler::RunningCount() const {
    size_t n = 0;
    for (auto& s : slots_)
        if (!s->done && !s->stopped) ++n;
    return n;
}

void RoutineScheduler::Sweep() {
    // Destroying a frame may destroy components whose routines stop: iterate until stable.
    for (;;) {
        auto it = std::find_if(slots_.begin(), slots_.end(), [](const auto& s) {
            return !s->running &&
                   (s->done || s->stopped || s->ownerLife.expired() || !s->ownerLife.lock()->alive);
        });
        if (it == slots_.end()) break;
        std::unique_ptr<RoutineSlot> dead = std::move(*it);
        slots_.erase(it);
        dead->root.destroy();
    }
}

void RoutineScheduler::AddDelayedCall(const Component& owner, std::string operation,
                                      float seconds) {
    DelayedCall c;
    c.ownerLife = owner.Life();
    c.owner = const_cast<Component*>(&owner);
    c.operation = std::move(operation);
    c.remaining = seconds;
    c.setOnFrame = frame_;
    calls_.push_back(std::move(c));
}

bool RoutineScheduler::HasDelayedCall(const Component& owner, const std::string& op) const {
    return std::any_of(calls_.begin(), calls_.end(), [&](const DelayedCall& c) {
        return c.owner == &owner && c.operation == op && !c.cancelled;
    });
}

void RoutineScheduler::CancelDelayedCalls(const Component& owner) {
    for (auto& c : calls_)
        if (c.owner == &owner) c.cancelled = true;
}

void RoutineScheduler::TickFrame(int64_t frame, double gameDelta, double realDelta) {
    BeginFrame(frame);
    // Only routines that were waiting when the phase began; new ones ran their first step.
    const size_t count = slots_.size();
    std::vector<uint64_t>& due = dueIds_;
    due.clear();
    for (size_t i = 0; i < count; ++i) {
        RoutineSlot& s = *slots_[i];
        if (s.done || s.stopped || s.wait.setOnFrame >= frame) continue;
        auto life = s.ownerLife.lock();
        if (!life || !life->alive) {
            s.stopped = true;
            continue;
        }
        switch (s.wait.kind) {
            case RoutineWait::Kind::GameTime:
                s.wait.remaining -= gameDelta;
                if (s.wait.remaining <= 1e-9) due.push_back(s.id);
                break;
            case RoutineWait::Kind::RealTime:
                s.wait.remaining -= realDelta;
                if (s.wait.remaining <= 1e-9) due.push_back(s.id);
                break;
            case RoutineWait::Kind::NextFrame:
                due.push_back(s.id);
                break;
            default:
                break;
        }
    }
    for (uint64_t id : due) {
        auto it = std::find_if(slots_.begin(), slots_.end(), [&](auto& s) { return s->id == id; });
        if (it != slots_.end()) Resume(**it);
    }
    Sweep();

    // Delayed calls, in the order they were scheduled.
    dueCalls_.clear();
    for (auto& c : calls_) {
        if (c.cancelled || c.setOnFrame >= frame) continue;
        c.remaining -= gameDelta;
        if (c.remaining <= 1e-9) {
            dueCalls_.push_back(c);
            c.cancelled = true;
        }
    }
    std::erase_if(calls_, [](const DelayedCall& c) { return c.cancelled; });
    for (auto& c : dueCalls_) {
        auto life = c.ownerLife.lock();
        if (!life || !life->alive) continue;
        const OperationInfo* op = c.owner->Type().FindOperation(c.operation);
        if (!op) {
            Log::Error("Delayed call of unknown operation " + c.operation + " on " +
                       c.owner->Type().name);
            continue;
        }
        op->call(*c.owner, {});
    }
}

void RoutineScheduler::TickEndOfFrame(int64_t frame) {
    frame_ = frame;
    const size_t count = slots_.size();
    std::vector<uint64_t>& due = dueIds_;
    due.clear();
    for (size_t i = 0; i < count; ++i) {
        RoutineSlot& s = *slots_[i];
        if (!s.done && !s.stopped && s.wait.kind == RoutineWait::Kind::EndOfFrame)
            due.push_back(s.id);
    }
    for (uint64_t id : due) {
        auto it = std::find_if(slots_.begin(), slots_.end(), [&](auto& s) { return s->id == id; });
        if (it != slots_.end()) Resume(**it);
    }
    Sweep();
}

void RoutineScheduler::Clear() {
    for (auto& s : slots_) s->stopped = true;
    Sweep();
    calls_.clear();
}

}  // namespace openhouse

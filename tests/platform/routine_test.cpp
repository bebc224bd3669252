// Timed routines and delayed calls on the headless engine: when each wait resumes, nesting,
// stopping, and what happens when the owner goes away.
#include "platform/core/routine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/game_time.h"
#include "platform/core/type_builder.h"
#include "support/engine_fixture.h"

namespace openhouse {
namespace {

// Records what happened and on which frame, as "what@frame".
class RoutineProbe final : public Component {
    OPENHOUSE_TYPE(RoutineProbe)
public:
    // Not owned: it points at the Rig's list. While it is null, Mark records nothing.
    std::vector<std::string>* log = nullptr;
    // Off by default, so the exact logs the tests compare hold no update marks unless a test asks
    // for them.
    bool logUpdates = false;
    void Mark(const std::string& what) {
        if (log) log->push_back(what + "@" + std::to_string(Time::frameCount()));
    }
    void Update() override {
        if (logUpdates) Mark("update");
    }
    void Ping() { Mark("ping"); }
    void Pong() { Mark("pong"); }
};

// Invoke finds its target by these registered names, not by the C++ method, so a name left out
// here can't be scheduled.
OPENHOUSE_REGISTER(RoutineProbe, Component) {
    r.Operation("Ping", &RoutineProbe::Ping);
    r.Operation("Pong", &RoutineProbe::Pong);
}

// Sets a flag when the coroutine frame holding it is destroyed.
struct FrameGuard {
    // Written from the destructor, so the flag must outlive the coroutine frame, however late that
    // frame is destroyed.
    bool* released;
    ~FrameGuard() { *released = true; }
};

// The kind picks the wait: 0 is game time, 1 real time, and any other value waits for the next
// frame and ignores the seconds.
Routine WaitThenMark(RoutineProbe* self, int kind, float seconds) {
    self->Mark("begin");
    switch (kind) {
        case 0:
            co_await WaitForSeconds{seconds};
            break;
        case 1:
            co_await WaitForSecondsRealtime{seconds};
            break;
        default:
            co_await NextFrame{};
            break;
    }
    self->Mark("resumed");
}

// Never ends by itself; it runs until it is stopped or its owner goes. The label is taken by value
// because the coroutine frame keeps its own copy, while a reference to the caller's temporary
// would dangle after the first wait.
Routine EveryFrame(RoutineProbe* self, std::string label, bool* released) {
    FrameGuard guard{released};
    for (;;) {
        self->Mark(label);
        co_await NextFrame{};
    }
}

// One engine, one marks list; probes made on a code-built scene.
struct Rig {
    RoutineProbe* MakeProbe(const char* name = "Probe", GameObject* parent = nullptr) {
        auto* p = f.CodeScene().CreateObject(name, parent)->AddComponent<RoutineProbe>();
        p->log = &log;
        return p;
    }
    testing::EngineFixture f;
    // Declared after the fixture, so it is destroyed before it: a probe must not call Mark while
    // the engine is being torn down.
    std::vector<std::string> log;
};

class RoutineTest : public ::testing::Test {
protected:
    RoutineProbe* MakeProbe(const char* name = "Probe") { return rig_.MakeProbe(name); }
    // Must stay ahead of the two references below, which bind to its members in declaration order.
    Rig rig_;
    testing::EngineFixture& f_ = rig_.f;
    std::vector<std::string>& log_ = rig_.log;
};

TEST(Routine, WaitsResumeOnTheExpectedFrame) {
    // 1/60 s frames; the routine starts before frame 1, so frame n has seen n/60 s.
    struct Case {
        const char* what;
        int kind;  // 0 game time, 1 real time, 2 next frame
        float seconds;
        float timeScale;
        const char* resumed;  // null: still waiting after two seconds
    };
    // The expected frame is the wait times 60: 0.5 s gives 30 and 0.1 s gives 6. With a time scale
    // of 0 the game-time wait never finishes, while the real-time one still resumes at 30.
    const Case cases[] = {
        {"game time", 0, 0.5f, 1, "resumed@30"},
        {"game time, one second", 0, 1.0f, 1, "resumed@60"},
        {"game time, a tenth", 0, 0.1f, 1, "resumed@6"},
        {"game time while paused", 0, 0.5f, 0, nullptr},
        {"real time while paused", 1, 0.5f, 0, "resumed@30"},
        {"real time", 1, 0.25f, 1, "resumed@15"},
        {"next frame while paused", 2, 0, 0, "resumed@1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        RoutineProbe* p = rig.MakeProbe();
        // Set in each case before the routine starts, so no case depends on the scale the previous
        // one left.
        Time::SetTimeScale(c.timeScale);
        p->StartRoutine(WaitThenMark(p, c.kind, c.seconds));
        EXPECT_EQ(rig.log, std::vector<std::string>{"begin@0"});  // the first step runs at once
        rig.f.Seconds(2);
        std::vector<std::string> expected{"begin@0"};
        if (c.resumed) expected.push_back(c.resumed);
        EXPECT_EQ(rig.log, expected);
    }
}

TEST_F(RoutineTest, GameTimeWaitStandsStillWhilePausedAndGoesOnAfter) {
    RoutineProbe* p = MakeProbe();
    p->StartRoutine(WaitThenMark(p, 0, 0.5f));
    f_.Frames(10);  // a third of the wait
    Time::SetTimeScale(0);
    f_.Frames(100);
    EXPECT_EQ(log_.size(), 1u);
    Time::SetTimeScale(1);
    // The wait needs 30 unpaused frames. 10 ran before the pause and 19 run here, so at frame 129
    // it is still one short; the next one ends it at 10 + 100 + 20 = 130.
    f_.Frames(19);
    EXPECT_EQ(log_.size(), 1u);
    f_.Frames(1);
    EXPECT_EQ(log_.back(), "resumed@130");
}

Routine NextThenMark(RoutineProbe* self) {
    co_await NextFrame{};
    self->Mark("next");
}

Routine EndOfFrameTwice(RoutineProbe* self) {
    co_await EndOfFrame{};
    self->Mark("end");
    co_await EndOfFrame{};  // set during the end phase: waits for the next frame's end
    self->Mark("end again");
}

TEST_F(RoutineTest, EndOfFrameResumesAfterUpdateAndTheFramesRoutines) {
    RoutineProbe* p = MakeProbe();
    p->logUpdates = true;
    // Started first, so a plain list order would resume it first.
    p->StartRoutine(EndOfFrameTwice(p));
    p->StartRoutine(NextThenMark(p));
    // Step and EndOfFrame are called apart here so that the log can be read between the two
    // phases; Frames runs both.
    f_.engine->Step(kHeadlessFrameSeconds);
    EXPECT_EQ(log_, (std::vector<std::string>{"update@1", "next@1"}));
    f_.engine->EndOfFrame();
    EXPECT_EQ(log_, (std::vector<std::string>{"update@1", "next@1", "end@1"}));
    f_.Frames(1);
    EXPECT_EQ(log_,
              (std::vector<std::string>{"update@1", "next@1", "end@1", "update@2", "end again@2"}));
}

// Without the wait it finishes without ever suspending, which is the case where an awaiting
// routine could wrongly lose a frame.
Routine Inner(RoutineProbe* self, bool waits) {
    self->Mark("inner begin");
    if (waits) co_await WaitForSeconds{0.1f};
    self->Mark("inner end");
}

Routine Outer(RoutineProbe* self, bool innerWaits) {
    self->Mark("outer begin");
    co_await Inner(self, innerWaits);
    self->Mark("outer end");
    co_await NextFrame{};
    self->Mark("outer last");
}

TEST_F(RoutineTest, AwaitedRoutineRunsAtOnceAndTheOuterGoesOnWhenItEnds) {
    RoutineProbe* p = MakeProbe();
    uint64_t id = p->StartRoutine(Outer(p, true));
    EXPECT_EQ(log_, (std::vector<std::string>{"outer begin@0", "inner begin@0"}));
    // 0.1 s is six frames, so after five the inner wait is still pending and neither routine has
    // gone on.
    f_.Frames(5);
    EXPECT_EQ(log_.size(), 2u);
    f_.Frames(1);
    EXPECT_EQ(log_, (std::vector<std::string>{"outer begin@0", "inner begin@0", "inner end@6",
                                              "outer end@6"}));
    // The outer routine went on in the same frame as the inner one's end, but now waits for the
    // next frame, so its id stays live until frame 7.
    EXPECT_TRUE(RoutineScheduler::Current()->IsRunning(id));
    f_.Frames(1);
    EXPECT_EQ(log_.back(), "outer last@7");
    EXPECT_FALSE(RoutineScheduler::Current()->IsRunning(id));
}

TEST_F(RoutineTest, AwaitingARoutineThatNeverWaitsDoesNotLoseAFrame) {
    RoutineProbe* p = MakeProbe();
    p->StartRoutine(Outer(p, false));
    EXPECT_EQ(log_, (std::vector<std::string>{"outer begin@0", "inner begin@0", "inner end@0",
                                              "outer end@0"}));
    f_.Frames(1);
    EXPECT_EQ(log_.back(), "outer last@1");
}

// Each level awaits the next and none waits: the whole chain runs and unwinds in the frame it
// starts, and the stack stays flat however deep it goes (a browser's stack is small).
Routine Nest(RoutineProbe* self, int depth) {
    // Nest(2) awaits Nest(1), which awaits Nest(0); only depth 0 leaves a mark, and the levels
    // above it just unwind.
    if (depth > 0) co_await Nest(self, depth - 1);
    if (depth == 0) self->Mark("innermost");
}

Routine DeepChain(RoutineProbe* self, int depth) {
    co_await Nest(self, depth);
    self->Mark("outer after");
    co_await NextFrame{};
    self->Mark("outer next");
}

TEST_F(RoutineTest, AChainOfAwaitedRoutinesRunsToItsEndInOneFrameAtAnyDepth) {
    RoutineProbe* p = MakeProbe();
    // If each level were resumed by a nested native call, 100000 levels would need as many stack
    // frames, both going down and unwinding.
    uint64_t id = p->StartRoutine(DeepChain(p, 100000));
    EXPECT_EQ(log_, (std::vector<std::string>{"innermost@0", "outer after@0"}));
    f_.Frames(1);
    EXPECT_EQ(log_.back(), "outer next@1");
    EXPECT_FALSE(RoutineScheduler::Current()->IsRunning(id));
}

TEST_F(RoutineTest, StopRoutineEndsOnlyThatRoutine) {
    RoutineProbe* p = MakeProbe();
    bool aReleased = false, bReleased = false;
    uint64_t a = p->StartRoutine(EveryFrame(p, "a", &aReleased));
    uint64_t b = p->StartRoutine(EveryFrame(p, "b", &bReleased));
    ASSERT_NE(a, b);
    f_.Frames(1);
    // Stopping destroys the coroutine frame within the call, so the guard's flag is already set on
    // the next line, with no frame run in between.
    p->StopRoutine(a);
    EXPECT_TRUE(aReleased);
    EXPECT_FALSE(RoutineScheduler::Current()->IsRunning(a));
    EXPECT_TRUE(RoutineScheduler::Current()->IsRunning(b));
    f_.Frames(2);
    EXPECT_EQ(log_, (std::vector<std::string>{"a@0", "b@0", "a@1", "b@1", "b@2", "b@3"}));
    EXPECT_FALSE(bReleased);
    p->StopRoutine(b);  // before the flags go out of scope
    EXPECT_TRUE(bReleased);
}

// Ends its own owner from inside a step. It still uses self after Destroy, so the component has to
// stay usable until the step reaches its next wait.
Routine DestroyOwnerThenWait(RoutineProbe* self, bool wholeObject, bool* released) {
    FrameGuard guard{released};
    self->Mark("tick");
    co_await NextFrame{};
    if (wholeObject) {
        Destroy(self->gameObject());
    } else {
        Destroy(self);
    }
    self->Mark("after destroy");  // the step finishes; only the next resume is dropped
    co_await NextFrame{};
    self->Mark("never");
}

TEST(Routine, RoutineEndsWithItsOwner) {
    enum class How { Component, Object, Parent, OwnComponentFromInside, OwnObjectFromInside };
    for (How how : {How::Component, How::Object, How::Parent, How::OwnComponentFromInside,
                    How::OwnObjectFromInside}) {
        SCOPED_TRACE(static_cast<int>(how));
        bool released = false;  // outlives the engine, which may still hold the routine
        Rig rig;
        testing::EngineFixture& f = rig.f;
        std::vector<std::string>& log = rig.log;
        GameObject* parent = f.CodeScene().CreateObject("Parent");
        RoutineProbe* p = rig.MakeProbe("Owner", parent);
        GameObject* go = p->gameObject();
        if (how == How::OwnComponentFromInside || how == How::OwnObjectFromInside) {
            p->StartRoutine(DestroyOwnerThenWait(p, how == How::OwnObjectFromInside, &released));
            f.Frames(1);
            EXPECT_EQ(log, (std::vector<std::string>{"tick@0", "after destroy@1"}));
        } else {
            p->StartRoutine(EveryFrame(p, "tick", &released));
            f.Frames(1);
            // For these three cases no frame runs between Destroy and the checks below, so the
            // routine has to be released within the Destroy call, also when only an ancestor is
            // destroyed.
            if (how == How::Component) Destroy(p);
            if (how == How::Object) Destroy(go);
            if (how == How::Parent) Destroy(parent);
            EXPECT_EQ(log, (std::vector<std::string>{"tick@0", "tick@1"}));
        }
        EXPECT_TRUE(released);
        EXPECT_EQ(RoutineScheduler::Current()->RunningCount(), 0u);
        std::vector<std::string> before = log;
        // Further frames show that nothing is resumed later: the log must stay as it was.
        f.Frames(3);
        EXPECT_EQ(log, before);
    }
}

TEST_F(RoutineTest, DelayedCallsRunAfterTheirGameTimeInSchedulingOrder) {
    RoutineProbe* p = MakeProbe();
    // 0.5 s falls on frame 30 and 0.25 s on frame 15. The two Ping calls are separate entries: the
    // later, shorter one neither replaces nor delays the first.
    p->Invoke("Pong", 0.5f);
    p->Invoke("Ping", 0.5f);  // same delay: after Pong
    p->Invoke("Ping", 0.25f);
    EXPECT_TRUE(p->IsInvoking("Pong"));
    f_.Seconds(1);
    EXPECT_EQ(log_, (std::vector<std::string>{"ping@15", "pong@30", "ping@30"}));
    EXPECT_FALSE(p->IsInvoking("Pong"));
    EXPECT_FALSE(p->IsInvoking("Ping"));
}

TEST_F(RoutineTest, DelayedCallStandsStillWhilePaused) {
    RoutineProbe* p = MakeProbe();
    p->Invoke("Ping", 0.5f);
    f_.Frames(20);
    Time::SetTimeScale(0);
    // Three seconds are 180 frames that add no game time. With 20 frames before and 10 after, the
    // 30 needed are complete at frame 210.
    f_.Seconds(3);
    EXPECT_TRUE(log_.empty());
    EXPECT_TRUE(p->IsInvoking("Ping"));
    Time::SetTimeScale(1);
    f_.Frames(10);
    EXPECT_EQ(log_, std::vector<std::string>{"ping@210"});
}

TEST_F(RoutineTest, DelayedCallsAreDroppedWithTheirOwner) {
    RoutineProbe* gone = MakeProbe("Gone");
    RoutineProbe* kept = MakeProbe("Kept");
    RoutineProbe* goneWithObject = MakeProbe("GoneWithObject");
    gone->Invoke("Ping", 0.1f);
    goneWithObject->Invoke("Ping", 0.1f);
    kept->Invoke("Pong", 0.1f);
    // All three calls are due on frame 6, so the owners are destroyed while their calls are still
    // pending.
    f_.Frames(1);
    Destroy(gone);
    Destroy(goneWithObject->gameObject());
    f_.Seconds(1);
    EXPECT_EQ(log_, std::vector<std::string>{"pong@6"});
}

TEST_F(RoutineTest, InvokingAnUnknownOperationIsReportedAndDoesNothing) {
    RoutineProbe* p = MakeProbe();
    p->Invoke("Nope", 0.1f);
    EXPECT_TRUE(f_.Logged("Cannot schedule unknown operation Nope on RoutineProbe"));
    EXPECT_FALSE(p->IsInvoking("Nope"));
    // Ten frames go past the six that a 0.1 s delay would take, so a call scheduled by mistake
    // would have run by now.
    f_.Frames(10);
    EXPECT_TRUE(log_.empty());
}

}  // namespace
}  // namespace openhouse

// The frame clock's state: one for each engine.
#include "platform/core/game_time.h"

#include "platform/core/service.h"

namespace openhouse {

namespace {
// Keeps one engine's frame clock behind static accessors, which read and write the current Clock.
// Advance alone moves it on, so the deltas and totals hold still between two advances.
struct Clock final : ServiceState<Clock> {
    static constexpr const char* kName = "Time";
    float delta = 0, unscaledDelta = 0, scale = 1;
    double time = 0, realtime = 0;
    int64_t frame = 0;
    int32_t targetFps = -1, refreshHz = 60;
};
Clock& C() {
    return Clock::Current();
}
}  // namespace

std::unique_ptr<Service> Time::MakeService() {
    return std::make_unique<Clock>();
}

float Time::deltaTime() {
    return C().delta;
}
float Time::unscaledDeltaTime() {
    return C().unscaledDelta;
}
double Time::time() {
    return C().time;
}
double Time::realtimeSinceStartup() {
    return C().realtime;
}
float Time::fixedDeltaTime() {
    return 0.02f;
}
int64_t Time::frameCount() {
    return C().frame;
}
float Time::timeScale() {
    return C().scale;
}
void Time::SetTimeScale(float scale) {
    // A negative scale becomes 0, which stops game time.
    C().scale = scale < 0 ? 0 : scale;
}
int32_t Time::targetFrameRate() {
    return C().targetFps;
}
void Time::SetTargetFrameRate(int32_t fps) {
    C().targetFps = fps;
}
int32_t Time::displayRefreshRate() {
    return C().refreshHz;
}
void Time::SetDisplayRefreshRate(int32_t hz) {
    C().refreshHz = hz > 0 ? hz : 60;
}

void Time::Advance(float realDelta) {
    Clock& c = C();
    c.unscaledDelta = realDelta;
    // The scale is read at this moment, so a change made during a frame first shows at the next
    // advance: 0.02 real seconds at scale 0.5 add 0.01 game seconds.
    c.delta = realDelta * c.scale;
    c.time += c.delta;
    c.realtime += realDelta;
    ++c.frame;
}

}  // namespace openhouse

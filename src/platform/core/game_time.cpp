// The frame clock's state: one for the process.
#include "platform/core/game_time.h"

namespace openhouse {

namespace {
// Keeps one set of clock values for the process: Advance moves them on and the getters read them.
// The running totals are doubles, so small float deltas still add up late in a long run.
struct Clock {
    float delta = 0, unscaledDelta = 0, scale = 1;
    double time = 0, realtime = 0;
    int64_t frame = 0;
    int32_t targetFps = -1, refreshHz = 60;
};
Clock g_clock;
}  // namespace

float Time::deltaTime() {
    return g_clock.delta;
}
float Time::unscaledDeltaTime() {
    return g_clock.unscaledDelta;
}
double Time::time() {
    return g_clock.time;
}
double Time::realtimeSinceStartup() {
    return g_clock.realtime;
}
float Time::fixedDeltaTime() {
    return 0.02f;
}
int64_t Time::frameCount() {
    return g_clock.frame;
}
float Time::timeScale() {
    return g_clock.scale;
}
// A negative scale becomes 0, so it cannot turn game time backwards.
void Time::SetTimeScale(float scale) {
    g_clock.scale = scale < 0 ? 0 : scale;
}
int32_t Time::targetFrameRate() {
    return g_clock.targetFps;
}
void Time::SetTargetFrameRate(int32_t fps) {
    g_clock.targetFps = fps;
}
int32_t Time::displayRefreshRate() {
    return g_clock.refreshHz;
}
void Time::SetDisplayRefreshRate(int32_t hz) {
    g_clock.refreshHz = hz > 0 ? hz : 60;
}

// At scale 0.5, a realDelta of 0.02 adds 0.01 to time but 0.02 to realtime.
void Time::Advance(float realDelta) {
    g_clock.unscaledDelta = realDelta;
    g_clock.delta = realDelta * g_clock.scale;
    g_clock.time += g_clock.delta;
    g_clock.realtime += realDelta;
    ++g_clock.frame;
}

// Also puts the scale back to 1.
void Time::Reset() {
    g_clock = Clock{};
}

}  // namespace openhouse

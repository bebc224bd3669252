// The frame clock: game time (scaled, stands still at time scale 0) and real time.
//
//   transform.localPosition += velocity * Time::deltaTime();
//   Time::SetTimeScale(0);   // pause: game-time routines, delayed calls and fades freeze
//
// The engine owns the clock (one per engine, made first) and advances it once per frame; game
// code only reads it and sets the time scale and the target frame rate. Units are seconds.
#pragma once

#include <cstdint>
#include <memory>

namespace openhouse {

class Service;

class Time {
public:
    static float deltaTime();          // game seconds of this frame (real delta x time scale)
    static float unscaledDeltaTime();  // real seconds of this frame
    static double time();              // game seconds since the engine started
    static double realtimeSinceStartup();
    static float fixedDeltaTime();  // 0.02
    static int64_t frameCount();
    static float timeScale();
    static void SetTimeScale(float scale);
    static int32_t targetFrameRate();
    static void SetTargetFrameRate(int32_t fps);
    static int32_t displayRefreshRate();

    // Engine side: the clock's state (at frame 0, time scale 1), and advancing it.
    static std::unique_ptr<Service> MakeService();
    static void Advance(float realDelta);
    static void SetDisplayRefreshRate(int32_t hz);
};

}  // namespace openhouse

// The engine: owns the frame order, the scenes, the routines and every service.
//
//   EngineOptions opt;  opt.dataDir = "data";  opt.saveDir = dir;  opt.seed = 7;
//   Engine engine(opt);
//   if (!engine.Boot(errors)) { print(errors); return 1; }
//   RunHeadless(engine, loopOptions);       // or RunWindowed
//
// Making an engine makes the state of every service (core/service.h), in the order the
// constructor states: the clock, the random source and the routines; input, focus, the data
// folder, the save mirror, the settings, the trace, analytics and its uploader, the social
// stand-in, the mixer; the assets, cameras, animators, the UI and the overlay; the scenes
// last. Boot starts them (the settings open the save folder, the queue is recovered, the
// sounds and scenes are read); destroying the engine ends them in the reverse order, the scenes
// first. The services' class-wide calls (Settings::GetInt, Input::GetKeyDown, ...) reach the
// running engine's; there is one engine at a time (a second one made while one runs stops the
// program), and tests make a fresh one rather than resetting anything.
// Frame order: input (by the loop), UI pointer handling, pending scene loads, fixed steps,
// Start, Update, routines and delayed calls, animators, camera brain, [draw], end-of-frame
// routines, single-mode loads and the release of destroyed objects.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/engine/frame_loop.h"

namespace openhouse {

class Component;
class Service;
class StillList;

struct EngineOptions {
    std::string dataDir;
    std::string saveDir;  // empty: settings in memory only, no analytics queue
    bool seeded = false;  // false: time-based seeds
    uint64_t seed = 0;
    std::string firstScene;         // empty: build index 0
    bool socialOffline = false;     // the social-network stand-in fails to start
    Vec2 windowPixels{1080, 1920};  // UI layout size when no window drives it (headless)
    bool mute = false;              // no sound or music this run (the stored switches stay)
    std::string analyticsUrl;       // the collector for this run; empty: the authored one
};

class Engine final : public FrameHost {
public:
    explicit Engine(EngineOptions options);
    ~Engine() override;
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Settings, random seeds, every asset, every scene of the build list validated, then the
    // first scene built and woken. False with one message per fault; nothing runs then. When
    // the data folder fills late (DataFolder has a source: the web page) only what is there
    // at boot is read; the rest, with the same checks, from the frame it is complete on, a
    // share each frame (about kLateSoundBytesPerFrame of sound files, which cost the most to
    // decode, or about kLateBytesPerFrame of the asset and prefab files, or the checks) so
    // that no frame holds it all. Late data arrived before the boot is read the same way.
    bool Boot(std::vector<std::string>& errors);
    static constexpr size_t kLateSoundBytesPerFrame = 24 * 1024;
    static constexpr size_t kLateBytesPerFrame = 96 * 1024;
    // Frames the late read of the data folder took (0 until it is done or with no late part).
    int32_t LateReadFrames() const { return lateReadFrames_; }

    void BeforeInput() override { RunBeforeFrameHooks(); }
    void SetSafeInsets(const SafeInsets& insets) override;
    void Step(float realDeltaSeconds) override;
    void BuildRenderFrame(RenderFrame& frame, Vec2 windowPixels) override;
    void EndOfFrame() override;
    bool WantsQuit() const override { return quit_; }
    int64_t FrameCount() const override { return frame_; }
    std::string DebugSummary() const override;
    void DebugPick(Vec2 windowPos) override;

    void RequestQuit() { quit_ = true; }
    const EngineOptions& options() const { return options_; }
    Vec2 windowPixels() const { return windowPixels_; }
    static Engine* Current();

    // Called at the start of every frame, before the frame's input is used (the player bot).
    using FrameHook = std::function<void(Engine&)>;
    void AddBeforeFrameHook(FrameHook hook) { beforeFrame_.push_back(std::move(hook)); }
    void RunBeforeFrameHooks();
    // Extra lines for the developer overlay.
    using DebugHook = std::function<std::string()>;
    static void AddDebugHook(DebugHook hook);

private:
    std::string FirstScene() const;
    // The name lists and every scene but the first: what needs the whole data folder.
    bool CheckLaterScenes(std::vector<std::string>& errors);
    void ReadLateData();  // a share each frame once the folder is complete (or has failed)
    struct LateRead;
    std::unique_ptr<LateRead> late_;
    int32_t lateReadFrames_ = 0;
    // Rebuilds the per-frame lists when the hierarchy has changed since the last build.
    void CollectComponents();
    void AddSaveNotice(UIFrame& ui);
    // What the pages leave of the window, drawn first: the sky of the live view.
    void AddBackdrop(RenderFrame& frame);
    std::string saveNotice_;  // the text the frame's notice points at
    EngineOptions options_;
    // Every service's state, in the order made; ended from the back.
    std::vector<std::unique_ptr<Service>> services_;
    RoutineScheduler* scheduler_ = nullptr;  // one of the services
    uint64_t listsVersion_ = 0;
    std::vector<Component*> startList_;   // not started yet
    std::vector<Component*> updateList_;  // override Update
    std::vector<Component*> fixedList_;   // override FixedUpdate
    std::vector<Component*> drawList_;    // mesh renderers and lights
    std::unique_ptr<StillList> still_;    // the renderers that hold still, kept between frames
    std::vector<FrameHook> beforeFrame_;
    std::shared_ptr<void> logSink_;
    Vec2 windowPixels_;
    SafeInsets safeInsets_;
    RenderView lastView_;
    UIRectF lastViewport_;  // window pixels of the last frame's 3D view
    float lastTopShare_ = 1;
    Handle<GameObject> picked_;
    double fixedAccumulator_ = 0;
    int64_t frame_ = 0;
    bool quit_ = false;
    bool booted_ = false;
    bool lateRead_ = false;  // booted on part of the data folder; the rest is read on arrival
};

}  // namespace openhouse

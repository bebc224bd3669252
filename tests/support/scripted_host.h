// A frame host for window tests: the engine's frames with a script run before each one's input.
//
//   ScriptedHost host(engine, [](int64_t frame) { if (frame == 100) AppFocus::SetAway(true); });
//   RunWindowed(host, options, &error);
#pragma once

#include <functional>
#include <string>

#include "platform/engine/engine.h"

namespace openhouse::testing {

class ScriptedHost : public FrameHost {
public:
    using Script = std::function<void(int64_t frame)>;
    ScriptedHost(Engine& e, Script script) : engine_(e), script_(std::move(script)) {}
    void BeforeInput() override {
        if (script_) script_(engine_.FrameCount());
        engine_.BeforeInput();
    }
    void Step(float dt) override { engine_.Step(dt); }
    void BuildRenderFrame(RenderFrame& f, Vec2 px) override { engine_.BuildRenderFrame(f, px); }
    void EndOfFrame() override { engine_.EndOfFrame(); }
    bool WantsQuit() const override { return engine_.WantsQuit(); }
    int64_t FrameCount() const override { return engine_.FrameCount(); }
    std::string DebugSummary() const override {
        summary = engine_.DebugSummary();
        return summary;
    }
    void DebugPick(Vec2 at) override { engine_.DebugPick(at); }

    mutable std::string summary;  // the last text the developer overlay showed

private:
    Engine& engine_;
    Script script_;
};

}  // namespace openhouse::testing

// The player bot: presses on-screen controls through the pointer, as a player would.
//
//   PlayerBot bot(seed);
//   engine.AddBeforeFrameHook([&](Engine& e) { bot.BeforeFrame(e); });
//
// Each frame it looks at the buttons a player could press now (interactable, visible, not
// covered) and, after a short human pause, clicks one: pointer down in one frame, up in the
// next. Screens may teach it their choices with a chooser; without one it presses the
// topmost button. It never calls game code directly.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/core/random.h"
#include "platform/ui/ui.h"

namespace openhouse {

class Engine;

class PlayerBot {
public:
    explicit PlayerBot(uint64_t seed);
    // A chooser looks at the pressable buttons (topmost first) and returns the index to press,
    // or -1 to leave the choice to the next chooser, or kWait to press nothing this frame (the
    // screen is still coming in). The first one that answers wins.
    static constexpr int kWait = -2;
    using Chooser = std::function<int(const std::vector<UISystem::Pressable>&, SystemRandom&)>;
    static void AddChooser(Chooser chooser);

    void BeforeFrame(Engine& engine);
    int64_t presses() const { return presses_; }

private:
    SystemRandom random_;
    std::vector<UISystem::Pressable> pressable_;
    uint64_t seenRevision_ = 0;  // UISystem::Revision when pressable_ was collected
    int32_t waitFrames_ = 0;
    bool releasePending_ = false;
    Vec2 releaseAt_;
    int64_t presses_ = 0;
};

}  // namespace openhouse

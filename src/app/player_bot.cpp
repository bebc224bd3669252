// The bot's click timing and choice.
#include "app/player_bot.h"

#include <algorithm>

#include "platform/engine/engine.h"
#include "platform/services/input.h"
#include "presentation/mute_toggle.h"

namespace openhouse {

namespace {
std::vector<PlayerBot::Chooser>& Choosers() {
    static std::vector<PlayerBot::Chooser> choosers;
    return choosers;
}
// A person takes about this long to read a screen before pressing, in frames at 60 Hz.
constexpr int32_t kThinkFramesMin = 40;
constexpr int32_t kThinkFramesSpread = 30;
}  // namespace

PlayerBot::PlayerBot(uint64_t seed) : random_(seed) {
    pressable_.reserve(64);
}

void PlayerBot::AddChooser(Chooser chooser) {
    Choosers().push_back(std::move(chooser));
}

void PlayerBot::BeforeFrame(Engine& engine) {
    if (releasePending_) {
        Input::DrivePointer(releaseAt_, false);
        releasePending_ = false;
        waitFrames_ = kThinkFramesMin + random_.Next(kThinkFramesSpread);
        return;
    }
    // The same screen as last frame, button for button: look at it again only once it changed.
    const uint64_t revision = UISystem::Revision(engine.windowPixels());
    if (revision != seenRevision_) {
        seenRevision_ = revision;
        pressable_.clear();
        UISystem::CollectPressable(pressable_, engine.windowPixels());
        // The sound switches are not a step of the level; a player plays on past them.
        pressable_.erase(
            std::remove_if(pressable_.begin(), pressable_.end(),
                           [](const UISystem::Pressable& p) {
                               return p.button->gameObject()->GetComponent<MuteToggle>();
                           }),
            pressable_.end());
    }
    if (pressable_.empty()) {
        // A new screen is on its way: read it fully once it is there.
        if (waitFrames_ < kThinkFramesMin) waitFrames_ = kThinkFramesMin;
        return;
    }
    if (waitFrames_ > 0) {
        --waitFrames_;
        return;
    }
    int index = -1;
    for (auto& chooser : Choosers()) {
        index = chooser(pressable_, random_);
        if (index == kWait) return;
        if (index >= 0) break;
    }
    if (index < 0 || index >= static_cast<int>(pressable_.size())) index = 0;
    Vec2 at = pressable_[static_cast<size_t>(index)].center;
    Input::DrivePointer(at, true);
    releaseAt_ = at;
    releasePending_ = true;
    ++presses_;
}

}  // namespace openhouse

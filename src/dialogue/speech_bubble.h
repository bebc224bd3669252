// The customer's speech bubble on the dialogue screen: shows a line and hides itself two
// seconds (game time) after the latest one.
//
//   bubble->SetText("Love It!");   // shown, hides 2 s later unless another line comes
//   bubble->Clear();               // hidden now
//
// Showing and hiding is the animator's bool "Active"; the line's reveal, when a FadeInText is
// authored on it, starts with every new line. The hide routine belongs to the bubble.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/scene/animator.h"
#include "platform/ui/ui.h"

namespace openhouse {

class FadeInText;

class SpeechBubble final : public Component {
    OPENHOUSE_TYPE(SpeechBubble)
public:
    Handle<UILabel> textbox;
    Handle<Animator> chatBoxAnimator;
    Handle<FadeInText> textReveal;  // optional: reveals each line letter by letter
    // Seconds of game time a line stays after the latest one.
    float hideDelay = 2.0f;

    static const char* const Active;  // the animator's bool

    void Show();
    void Hide();
    void SetText(const std::string& message);
    void Clear() { SetText(""); }
    // True while the animator's "Active" is set.
    bool Shown() const;

private:
    Routine DelayHide();
    uint64_t response_ = 0;  // the pending hide routine, 0 for none
};

}  // namespace openhouse

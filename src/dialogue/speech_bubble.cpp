// The speech bubble's line and its timed hide.
#include "dialogue/speech_bubble.h"

#include "dialogue/fade_in_text.h"
#include "platform/core/type_builder.h"

namespace openhouse {

// Writes a line of dialogue into a label and shows or hides the bubble through the animator's
// bool, which Shown reads back. SetText leads: it sets the text, shows the bubble, restarts the
// optional reveal and replaces the pending DelayHide routine. An empty message only clears the
// label and hides the bubble.
OPENHOUSE_REGISTER(SpeechBubble, Component) {
    r.Field("textbox", &SpeechBubble::textbox).Required();
    r.Field("chatBoxAnimator", &SpeechBubble::chatBoxAnimator).Required();
    r.Field("textReveal", &SpeechBubble::textReveal);
    r.Field("hideDelay", &SpeechBubble::hideDelay);
    r.Operation("Show", &SpeechBubble::Show);
    r.Operation("Hide", &SpeechBubble::Hide);
    r.Operation("SetText", &SpeechBubble::SetText);
    r.Operation("Clear", &SpeechBubble::Clear);
}

const char* const SpeechBubble::Active = "Active";

void SpeechBubble::Show() {
    if (Animator* a = chatBoxAnimator.Get()) a->SetBool(Active, true);
}

void SpeechBubble::Hide() {
    if (Animator* a = chatBoxAnimator.Get()) a->SetBool(Active, false);
}

bool SpeechBubble::Shown() const {
    const Animator* a = chatBoxAnimator.Get();
    return a && a->GetBool(Active);
}

void SpeechBubble::SetText(const std::string& message) {
    if (UILabel* label = textbox.Get()) label->SetText(message);
    if (message.empty()) {
        // A pending hide keeps running: it only hides again.
        Hide();
        return;
    }
    Show();
    if (FadeInText* reveal = textReveal.Get()) {
        reveal->Hide();
        reveal->Reveal();
    }
    // The earlier countdown must go first: with a 2 s delay, lines at 0 s and 1.5 s hide at 3.5 s,
    // not at 2 s.
    if (response_ != 0) StopRoutine(response_);
    response_ = StartRoutine(DelayHide());
}

Routine SpeechBubble::DelayHide() {
    co_await WaitForSeconds{hideDelay};
    // Zeroed once the wait is over, so a later SetText does not try to stop a finished routine.
    response_ = 0;
    Hide();
}

}  // namespace openhouse

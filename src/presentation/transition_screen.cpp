// Fade routines of the transition screen.
#include "presentation/transition_screen.h"

#include "platform/core/game_time.h"
#include "platform/core/log.h"
#include "platform/core/type_builder.h"
#include "platform/services/audio.h"

namespace openhouse {

OPENHOUSE_REGISTER(TransitionScreen, Component) {
    r.Field("background", &TransitionScreen::background).Required();
    // At 0 or below the fade never ends and the window stays black.
    r.Field("transitionSpeed", &TransitionScreen::transitionSpeed).Above(0);
    r.Field("transitionDelay", &TransitionScreen::transitionDelay).Range(0, 3600);
    // Zero is allowed here, unlike transitionSpeed, because FadeOut then falls back to
    // transitionSpeed.
    r.Field("fadeOutSpeed", &TransitionScreen::fadeOutSpeed).Range(0, 1000);
    r.Field("cutSound", &TransitionScreen::cutSound);
    r.Operation("FadeIn", &TransitionScreen::FadeIn);
    r.Operation("FadeOut", &TransitionScreen::FadeOut);
    r.Operation("Transition", &TransitionScreen::Transition);
}

void TransitionScreen::Awake() {
    if (!cutSound.empty() && !Audio::Has(cutSound))
        Log::Error("TransitionScreen on '" + gameObject()->name + "': cutSound '" + cutSound +
                   "' is not a sound of data/sounds");
}

void TransitionScreen::Start() {
    // Opaque black before the fade starts. The later steps change only alpha, so the colour set
    // here stays.
    if (UIImage* bg = background.Get()) bg->color = Color{0, 0, 0, 1};
    FadeIn();
}

void TransitionScreen::FadeIn() {
    StartRoutine(TransitionIn());
}
void TransitionScreen::FadeOut() {
    StartRoutine(TransitionOut(fadeOutSpeed > 0 ? fadeOutSpeed : transitionSpeed));
}
void TransitionScreen::Transition() {
    StartRoutine(StartTransition());
}

// Speed is alpha per second: at 2, a full fade takes about half a second. The goal only picks the
// direction and nothing is clamped, so 0.02 less a step of 0.05 ends at -0.03. The callers' loops
// therefore compare with < and >, not equality.
void TransitionScreen::BlendStep(float& value, float goal, float speed) {
    float direction = goal > 0 ? 1.0f : -1.0f;
    value += direction * speed * Time::deltaTime();
    if (UIImage* bg = background.Get()) bg->color.a = value;
}

Routine TransitionScreen::TransitionIn() {
    // Counts from opaque whatever alpha the background has now; the local keeps its value across
    // the frame waits.
    float alpha = 1;
    do {
        BlendStep(alpha, 0, transitionSpeed);
        co_await NextFrame{};
    } while (alpha > 0);
}

Routine TransitionScreen::TransitionOut(float speed) {
    float alpha = 0;
    do {
        BlendStep(alpha, 1, speed);
        co_await NextFrame{};
    } while (alpha < 1);
}

Routine TransitionScreen::StartTransition() {
    // Each await finishes before the next begins, so the cut sound plays while the screen is still
    // black. This path uses transitionSpeed both ways and ignores fadeOutSpeed.
    co_await TransitionOut(transitionSpeed);
    co_await WaitForSeconds{transitionDelay};
    if (!cutSound.empty()) Audio::Play(cutSound);
    co_await TransitionIn();
}

}  // namespace openhouse

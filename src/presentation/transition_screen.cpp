// Fade routines of the transition screen.
#include "presentation/transition_screen.h"

#include "platform/core/game_time.h"
#include "platform/core/type_builder.h"

namespace openhouse {

// Each public fade call starts its own routine, which keeps its alpha in a local variable and
// passes it to BlendStep once a frame until it reaches the end value. Start paints the background
// opaque black before it fades in. Transition runs both fades in sequence, with a hold between
// them.
OPENHOUSE_REGISTER(TransitionScreen, Component) {
    r.Field("background", &TransitionScreen::background).Required();
    // At 0 or below the fade never ends and the window stays black.
    r.Field("transitionSpeed", &TransitionScreen::transitionSpeed).Above(0);
    r.Field("transitionDelay", &TransitionScreen::transitionDelay).Range(0, 3600);
    r.Operation("FadeIn", &TransitionScreen::FadeIn);
    r.Operation("FadeOut", &TransitionScreen::FadeOut);
    r.Operation("Transition", &TransitionScreen::Transition);
}

void TransitionScreen::Start() {
    if (UIImage* bg = background.Get()) bg->color = Color{0, 0, 0, 1};
    FadeIn();
}

void TransitionScreen::FadeIn() {
    StartRoutine(TransitionIn());
}
void TransitionScreen::FadeOut() {
    StartRoutine(TransitionOut());
}
void TransitionScreen::Transition() {
    StartRoutine(StartTransition());
}

void TransitionScreen::BlendStep(float& value, float goal) {
    // Only the sign of goal counts, and nothing is clamped here: the callers' loops decide when to
    // stop. At speed 2, a 0.1 s frame moves value by 0.2.
    float direction = goal > 0 ? 1.0f : -1.0f;
    value += direction * transitionSpeed * Time::deltaTime();
    // Value has already advanced, so a fade ends even without a background.
    if (UIImage* bg = background.Get()) bg->color.a = value;
}

Routine TransitionScreen::TransitionIn() {
    float alpha = 1;
    do {
        BlendStep(alpha, 0);
        co_await NextFrame{};
    } while (alpha > 0);
}

Routine TransitionScreen::TransitionOut() {
    float alpha = 0;
    do {
        BlendStep(alpha, 1);
        co_await NextFrame{};
    } while (alpha < 1);
}

Routine TransitionScreen::StartTransition() {
    // Awaiting each part keeps them in order; the defaults take about 0.5 + 0.5 + 0.5 seconds.
    co_await TransitionOut();
    co_await WaitForSeconds{transitionDelay};
    co_await TransitionIn();
}

}  // namespace openhouse

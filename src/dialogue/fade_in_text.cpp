// The character-by-character reveal.
#include "dialogue/fade_in_text.h"

#include "platform/core/type_builder.h"

namespace openhouse {

// Reveals text by raising the label's visible-character limit in a routine, one character per
// wait. Reveal uses wordRevealSpeed as the wait, while RevealTextFixedTime works one out from the
// text's length and awaits the same loop. HideTextByWord works on the colour's alpha instead, so
// neither a reveal nor ShowingAllText takes notice of it.
OPENHOUSE_REGISTER(FadeInText, Component) {
    r.Field("text", &FadeInText::text).Required();
    r.Field("wordRevealSpeed", &FadeInText::wordRevealSpeed);
    r.Operation("Reveal", &FadeInText::Reveal);
    r.Operation("Hide", &FadeInText::Hide);
    r.Operation("HideTextByWord", &FadeInText::HideTextByWord);
    r.Operation("ShowTextByWord", &FadeInText::ShowTextByWord);
}

void FadeInText::Reveal() {
    StartRoutine(RevealText(wordRevealSpeed));
}

void FadeInText::Hide() {
    if (UILabel* label = text.Get()) label->SetMaxVisibleCharacters(0);
}

bool FadeInText::ShowingAllText() const {
    const UILabel* label = text.Get();
    if (!label) return false;
    // The label's "no limit" shows everything.
    return label->maxVisibleCharacters < 0 ||
           label->maxVisibleCharacters >= label->CharacterCount();
}

Routine FadeInText::RevealText(float step) {
    for (int32_t i = 0;; ++i) {
        UILabel* label = text.Get();
        // The test lets i equal the count: five characters give the limits 0 to 5. A label that
        // has gone ends the routine here.
        if (!label || i > label->CharacterCount()) co_return;
        label->SetMaxVisibleCharacters(i);
        co_await WaitForSecondsRealtime{step};
    }
}

Routine FadeInText::RevealTextFixedTime(float duration) {
    UILabel* label = text.Get();
    if (!label) co_return;
    const int32_t count = label->CharacterCount();
    if (count == 0) {
        // Nothing to spread the time over: shown at once, no wait.
        label->SetMaxVisibleCharacters(0);
        co_return;
    }
    // Thirty characters in 1.5 s give waits of 0.05 s. The wait is fixed here, so text added later
    // lengthens the reveal.
    co_await RevealText(duration / static_cast<float>(count));
}

void FadeInText::HideTextByWord() {
    UILabel* label = text.Get();
    if (label && label->WordCount() > 0) label->color.a = 0;
}

}  // namespace openhouse

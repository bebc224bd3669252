// The customer's spoken line and body reaction.
#include "dialogue/dialogue_actor.h"

#include "dialogue/dialogue_panel.h"
#include "platform/core/log.h"
#include "platform/core/type_builder.h"
#include "platform/services/audio.h"
#include "platform/services/trace.h"

namespace openhouse {

// Passes the customer's line to whichever dialogue panel is registered and plays the matching body
// trigger and sound. A missing panel costs only the line, since the reaction itself does not
// depend on it.
OPENHOUSE_REGISTER(DialogueActor, Component) {
    r.PlaysSound("reaction_happy").PlaysSound("reaction_angry");
    r.Field("anim", &DialogueActor::anim);
    r.Operation("Clear", &DialogueActor::Clear);
}

const char* const DialogueActor::Happy = "Happy";
const char* const DialogueActor::Angry = "Angry";

void DialogueActor::Awake() {
    // An authored animator wins; the search covers inactive children too.
    if (!anim.Get()) anim = GetComponentInChildren<Animator>(true);
}

void DialogueActor::Respond(const std::string& body, bool isPositive) {
    // An empty line is not traced but still goes to the panel below, where it replaces the
    // previous line.
    if (!body.empty()) Trace::Write("speech", {{"text", body}, {"positive", isPositive}});
    if (DialoguePanel* panel = DialoguePanel::Registered())
        panel->OnSpeech(body);
    else
        Log::Error("DialogueActor: no dialogue panel to say \"" + body + "\" on");
    if (Animator* a = anim.Get()) a->SetTrigger(isPositive ? Happy : Angry);
    Audio::Play(isPositive ? "reaction_happy" : "reaction_angry");
}

void DialogueActor::Clear() {
    if (DialoguePanel* panel = DialoguePanel::Registered())
        panel->ClearSpeech();
    else
        Log::Error("DialogueActor: no dialogue panel to clear the speech of");
}

}  // namespace openhouse

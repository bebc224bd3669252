// Keeps the level's dialogue screen and removes the other one before the canvases register.
#include "dialogue/dialogue_screen_choice.h"

#include "platform/core/log.h"
#include "platform/core/type_builder.h"

namespace openhouse {

// Settles at Awake which dialogue screen stays: Chosen takes the process-wide override if there is
// one, else the level's own field, and the other object is destroyed. An override therefore has to
// be set before the component wakes, since the choice is not applied again.
OPENHOUSE_REGISTER_ENUM(DialogueScreen, "DialogueScreen", {{"Panel", 0}, {"Chat", 1}})

OPENHOUSE_REGISTER(DialogueScreenChoice, Component) {
    r.Field("dialogueScreen", &DialogueScreenChoice::dialogueScreen);
    r.Field("panelScreen", &DialogueScreenChoice::panelScreen).Required();
    r.Field("chatScreen", &DialogueScreenChoice::chatScreen).Required();
}

namespace {
std::optional<DialogueScreen> g_override;
}  // namespace

void DialogueScreenChoice::SetOverride(std::optional<DialogueScreen> screen) {
    g_override = screen;
}

std::optional<DialogueScreen> DialogueScreenChoice::Override() {
    return g_override;
}

// Matches lower case exactly: chat is accepted, while Chat, the enum's authored spelling, gives
// nullopt.
std::optional<DialogueScreen> DialogueScreenChoice::Parse(std::string_view word) {
    if (word == "panel") return DialogueScreen::Panel;
    if (word == "chat") return DialogueScreen::Chat;
    return std::nullopt;
}

DialogueScreen DialogueScreenChoice::Chosen() const {
    return g_override.value_or(dialogueScreen);
}

void DialogueScreenChoice::Awake() {
    GameObject* unused = Chosen() == DialogueScreen::Chat ? panelScreen.Get() : chatScreen.Get();
    if (unused) Destroy(unused);
    const GameObject* kept =
        Chosen() == DialogueScreen::Chat ? chatScreen.Get() : panelScreen.Get();
    // The other screen is removed even when the chosen one is absent, so neither of the two is
    // then left.
    if (!kept)
        Log::Error("DialogueScreenChoice: the level has no dialogue screen of the kind chosen");
}

}  // namespace openhouse

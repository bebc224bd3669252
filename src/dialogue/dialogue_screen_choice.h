// Which of the two dialogue screens a level uses: the plain panel or the chat conversation.
//
//   { "type": "DialogueScreenChoice",          // on the level object, before UICanvasManager
//     "fields": { "dialogueScreen": "Chat",
//                 "panelScreen": { "object": "dialoguePanel" },
//                 "chatScreen": { "object": "dialogueChat" } } }
//   DialogueScreenChoice::SetOverride(DialogueScreen::Chat);   // --dialogue chat, for the run
//
// The environment scene holds both screens; at creation this removes the one not used, so the
// canvas registry and the dialogue generator only ever see one (both would take their steps
// from the same generator). It must wake before the canvas registry: put it before
// UICanvasManager on the same object, or on an object earlier in the scene. The override is
// class-wide and lasts for the process; the authored field decides when none is set.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/core/object.h"
#include "platform/core/type_registry.h"

namespace openhouse {

enum class DialogueScreen : int32_t { Panel = 0, Chat = 1 };
OPENHOUSE_DECLARE_ENUM(DialogueScreen)

class DialogueScreenChoice final : public Component {
    OPENHOUSE_TYPE(DialogueScreenChoice)
public:
    DialogueScreen dialogueScreen = DialogueScreen::Panel;  // authored
    Handle<GameObject> panelScreen;                         // authored: the plain panel
    Handle<GameObject> chatScreen;                          // authored: the chat conversation

    static void SetOverride(std::optional<DialogueScreen> screen);
    static std::optional<DialogueScreen> Override();
    // "panel" or "chat" (the command line's words); nullopt for anything else.
    static std::optional<DialogueScreen> Parse(std::string_view word);

    // The screen this level uses: the override when set, else the authored one.
    DialogueScreen Chosen() const;

    void Awake() override;
};

}  // namespace openhouse

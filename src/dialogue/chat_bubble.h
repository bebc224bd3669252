// One message of the chat-message dialogue screen: its text, an icon and, on the customer's
// bubbles, the customer's name.
//
//   GameObject* go = Instantiate(*grayDialogueOptionTemplate, layoutObject);
//   auto* bubble = go->GetComponentInChildren<ChatBubble>(true);
//   bubble->SetIcon(desire->DialogueIconSprite);
//   bubble->SetText(desire->CustomerDesireDescriptionLong);
//
// The component of both bubble templates. A template without a name label gets no name; one
// without an icon image keeps its look when SetIcon is called. The bubble owns nothing; it
// lives until its conversation's scene is reloaded.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/object.h"
#include "platform/ui/ui.h"

namespace openhouse {

class ChatBubble final : public Component {
    OPENHOUSE_TYPE(ChatBubble)
public:
    Handle<UILabel> chatText;   // the message
    Handle<UILabel> nameText;   // the customer's name; a template may have none
    Handle<UIImage> iconImage;  // the icon; a template may have none
    float nameLine = 0;         // canvas units the name takes above the message

    // Leaves the name out and gives its line back: the bubble's rows move up by nameLine.
    void HideName();

    void SetText(const std::string& text);
    void SetIcon(Icon sprite);

    // The name goes in as the bubble is made: it is drawn in the frame it was made in, before
    // any Start of its could run.
    void Awake() override;
};

}  // namespace openhouse

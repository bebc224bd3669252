// A chat message of the chat-message dialogue screen.
#include "dialogue/chat_bubble.h"

#include "customers/customer_profile_panel.h"
#include "platform/core/type_builder.h"

namespace openhouse {

OPENHOUSE_REGISTER(ChatBubble, Component) {
    r.Field("chatText", &ChatBubble::chatText).Required();
    r.Field("nameText", &ChatBubble::nameText);
    r.Field("iconImage", &ChatBubble::iconImage);
}

void ChatBubble::Awake() {
    if (UILabel* name = nameText.Get()) name->SetText(CustomerProfilePanel::PlayerName);
}

void ChatBubble::SetText(const std::string& text) {
    if (UILabel* label = chatText.Get()) label->SetText(text);
}

void ChatBubble::SetIcon(Icon sprite) {
    if (UIImage* image = iconImage.Get()) image->icon = sprite;
}

}  // namespace openhouse

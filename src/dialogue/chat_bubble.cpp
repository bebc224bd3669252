// A chat message of the chat-message dialogue screen.
#include "dialogue/chat_bubble.h"

#include <algorithm>
#include "customers/customer_profile_panel.h"

#include "platform/core/type_builder.h"

namespace openhouse {

// Fills one chat message's text, icon and customer name, and can close the gap left when the name
// is dropped. Awake writes the name, and HideName later switches it off and moves the rows up.
OPENHOUSE_REGISTER(ChatBubble, Component) {
    r.Field("chatText", &ChatBubble::chatText).Required();
    r.Field("nameText", &ChatBubble::nameText);
    r.Field("iconImage", &ChatBubble::iconImage);
    // Never negative, so HideName can only move rows up.
    r.Field("nameLine", &ChatBubble::nameLine).Range(0, 1000);
}

void ChatBubble::HideName() {
    UILabel* name = nameText.Get();
    // An inactive name means its line was already given back; without this test a second call
    // would move the rows again.
    if (!name || !name->gameObject()->activeSelf()) return;
    name->gameObject()->SetActive(false);
    GameObject* root = gameObject();
    if (UIFitToText* fit = root->GetComponent<UIFitToText>()) {
        fit->extraHeight = std::max(0.0f, fit->extraHeight - nameLine);
        fit->minHeight = std::max(0.0f, fit->minHeight - nameLine);
    }
    // Every row's top edge moves up into the name's line; a row hung from the top moves whole.
    for (const auto& child : root->children()) {
        UIRect* rect = child->GetComponent<UIRect>();
        if (!rect || child.get() == name->gameObject()) continue;
        // With nameLine 20, a top-hung row from 30 to 60 becomes 10 to 40 and keeps its height.
        // Other rows keep their lower offset and grow by 20.
        rect->offsetMin.y -= nameLine;
        if (rect->anchorMax.y == 0) rect->offsetMax.y -= nameLine;
    }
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

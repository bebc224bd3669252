// Item buttons: attachment to an option, the three marks, the entrance animation's content.
#include "design/design_menu_selectable_item.h"

#include "platform/core/type_builder.h"
#include "platform/services/audio.h"
#include "presentation/money_converter.h"

namespace openhouse {

// Ties one button to one option at a time, turning the option's status reports into marks and
// presses into attempts to apply it or take it back. Initialize moves the listener to the new
// option and asks it for a fresh status, which arrives through OnSlotActivatedStatusChanged. The
// picture, price and name take another path: they change only when the entrance animation raises
// its start event.
OPENHOUSE_REGISTER(DesignMenuSelectableItem, Component) {
    r.PlaysSound("cart_add").PlaysSound("cart_remove").PlaysSound("denied");
    r.Field("buttonAdd", &DesignMenuSelectableItem::buttonAdd).Required();
    r.Field("buttonRemove", &DesignMenuSelectableItem::buttonRemove).Required();
    r.Field("buttonCantAfford", &DesignMenuSelectableItem::buttonCantAfford).Required();
    r.Field("displayItemImage", &DesignMenuSelectableItem::displayItemImage).Required();
    r.Field("anim", &DesignMenuSelectableItem::anim).Required();
    r.Field("costText", &DesignMenuSelectableItem::costText).Required();
    r.Field("nameText", &DesignMenuSelectableItem::nameText);
    r.Operation("OnButtonPressed", &DesignMenuSelectableItem::OnButtonPressed);
    r.Operation("OnEntranceAnimationStarted",
                &DesignMenuSelectableItem::OnEntranceAnimationStarted);
}

// Detaching comes first because DetachEvents works on attachedSlot_; after the assignment the
// former option could no longer be reached and would keep driving these marks. The listener is in
// place before the refresh so that the reported status is seen.
void DesignMenuSelectableItem::Initialize(Slot* slot) {
    if (attachedSlot_) DetachEvents();
    attachedSlot_ = slot;
    AttachEvents();
    if (slot) slot->RefreshButtonStatus();
    // An inactive button skips the trigger here and gets it from OnEnable once it is switched on.
    if (gameObject()->activeInHierarchy())
        if (Animator* a = anim.Get()) a->SetTrigger("Activate");
}

void DesignMenuSelectableItem::AttachEvents() {
    if (!attachedSlot_) return;
    attachedSlot_->OnSlotStatusChanged.AddListener(
        this, &DesignMenuSelectableItem::OnSlotActivatedStatusChanged);
}

void DesignMenuSelectableItem::DetachEvents() {
    if (!attachedSlot_) return;
    attachedSlot_->OnSlotStatusChanged.RemoveListener(
        this, &DesignMenuSelectableItem::OnSlotActivatedStatusChanged);
}

void DesignMenuSelectableItem::OnEnable() {
    if (Animator* a = anim.Get()) a->SetTrigger("Activate");
}

void DesignMenuSelectableItem::ShowMark(UIImage* mark, bool on) {
    if (mark) mark->gameObject()->SetActive(on);
}

// All three marks go off before one goes on, so no mark of the previous status is left beside the
// new one.
void DesignMenuSelectableItem::OnSlotActivatedStatusChanged(Slot* /*slot*/,
                                                            PlotUpgradeStatus status) {
    ShowMark(buttonAdd.Get(), false);
    ShowMark(buttonCantAfford.Get(), false);
    ShowMark(buttonRemove.Get(), false);
    shown_ = status;
    switch (status) {
        case PlotUpgradeStatus::NoAfford:
            ShowMark(buttonCantAfford.Get(), true);
            break;
        case PlotUpgradeStatus::Afford:
            ShowMark(buttonAdd.Get(), true);
            break;
        case PlotUpgradeStatus::InCart:
            ShowMark(buttonRemove.Get(), true);
            break;
    }
}

void DesignMenuSelectableItem::OnButtonPressed() {
    if (!attachedSlot_) return;
    // Read before TryActivate, which can change it. A false result alone is ambiguous: for an
    // option that was in the cart it means the press took it out, otherwise that nothing was
    // bought.
    const bool wasInCart = attachedSlot_->IsActive;
    if (attachedSlot_->TryActivate()) {
        Audio::Play("cart_add");
    } else if (wasInCart) {
        Audio::Play("cart_remove");
    } else {
        // Nothing changed; the player still hears and sees that the press was taken.
        Audio::Play("denied");
        if (Animator* a = anim.Get()) a->SetTrigger("Denied");
        OnDenied.Invoke(attachedSlot_);
    }
}

void DesignMenuSelectableItem::OnEntranceAnimationStarted() {
    if (!attachedSlot_) return;
    if (UIImage* picture = displayItemImage.Get()) picture->picture = attachedSlot_->displaySprite;
    if (UILabel* price = costText.Get())
        price->SetText(MoneyConverter::ReturnIdleMoneyString(attachedSlot_->cost, 2, "$"));
    if (UILabel* name = nameText.Get()) name->SetText(attachedSlot_->Name);
}

}  // namespace openhouse

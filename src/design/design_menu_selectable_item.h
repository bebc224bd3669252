// One item button of the designer screen: the option's picture, price and name, and one of
// three marks (add, remove, cannot afford) that follows the option's status.
//
//   item->Initialize(&option);     // attach; the marks follow the option from now on
//   item->OnButtonPressed();       // bound to the button: TryActivate on the option
//   item->OnDenied.AddListener(screen, &DesignerUICanvas::ShowDenied);
//
// Every enable plays the entrance animation ("Activate"), whose start event calls
// OnEntranceAnimationStarted to put the picture and the price in. A press that can buy
// nothing is answered all the same: the "denied" sound, the trigger "Denied" (the button
// shakes) and OnDenied, which the screen turns into a line saying why. It listens to the
// option it is attached to and owns nothing.
#pragma once

#include "design/slot.h"
#include "platform/core/event.h"
#include "platform/scene/animator.h"
#include "platform/ui/ui.h"

namespace openhouse {

class DesignMenuSelectableItem final : public Component {
    OPENHOUSE_TYPE(DesignMenuSelectableItem)
public:
    Handle<UIImage> buttonAdd;         // the add mark: Afford
    Handle<UIImage> buttonRemove;      // the remove mark: InCart
    Handle<UIImage> buttonCantAfford;  // the cannot-afford mark: NoAfford
    Handle<UIImage> displayItemImage;
    Handle<Animator> anim;  // "Activate" starts the entrance animation
    Handle<UILabel> costText;
    Handle<UILabel> nameText;  // optional: the option's name under its picture
    // Raised by a press on an option that cannot be afforded: nothing was bought.
    Event<Slot*> OnDenied;

    Slot* AttachedSlot() const { return attachedSlot_; }
    // The status its marks show now; what the bot and the tests read.
    PlotUpgradeStatus ShownStatus() const { return shown_; }

    void Initialize(Slot* slot);
    void AttachEvents();
    void DetachEvents();
    void OnSlotActivatedStatusChanged(Slot* slot, PlotUpgradeStatus status);
    void OnButtonPressed();
    // Called by the entrance animation as it starts: the picture and the price appear.
    void OnEntranceAnimationStarted();

    void OnEnable() override;

private:
    static void ShowMark(UIImage* mark, bool on);
    Slot* attachedSlot_ = nullptr;
    PlotUpgradeStatus shown_ = PlotUpgradeStatus::NoAfford;
};

}  // namespace openhouse

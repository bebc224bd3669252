// Upgrade options: affordability, applying and removing, the button status.
#include "design/slot.h"

#include "design/design_upgrade.h"
#include "design/interior_design_manager.h"
#include "platform/core/log.h"
#include "platform/core/type_builder.h"

namespace openhouse {

// Implements the life of one purchasable option, from the price test to its look in the house.
// TryActivate is the entry point: it removes an applied option, refuses one that costs too much,
// or hands over to Activate. Activate and Deactivate keep IsActive, the design manager's cart and
// the scene in step, then raise OnActivationStatusChanged and finally the button status.
OPENHOUSE_REGISTER_ENUM(SlotGroup, "SlotGroup", {{"Group1", 0}, {"Group2", 1}, {"Group3", 2}})
OPENHOUSE_REGISTER_ENUM(SlotAction, "SlotAction", {{"Enable", 0}, {"MaterialSwap", 1}})
OPENHOUSE_REGISTER_ENUM(PlotUpgradeStatus, "PlotUpgradeStatus",
                        {{"NoAfford", 0}, {"Afford", 1}, {"InCart", 2}})

OPENHOUSE_REGISTER_RECORD(RendererIndex) {
    r.Field("Renderer", &RendererIndex::Renderer).Required();
    r.Field("Index", &RendererIndex::Index);
}

OPENHOUSE_REGISTER_RECORD(Slot) {
    r.Field("AssociatedGroup", &Slot::AssociatedGroup);
    r.Field("slotAction", &Slot::slotAction);
    r.Field("displaySprite", &Slot::displaySprite).PicturePath();
    // The upper bound is the largest int32_t, so in effect this rules out negative prices.
    r.Field("cost", &Slot::cost).Range(0, 2147483647);
    r.Field("IsActive", &Slot::IsActive);
    // A material swap never reads Parent, so the field is demanded for Enable options alone.
    r.Field("Parent", &Slot::Parent).RequiredWhile(&Slot::slotAction, SlotAction::Enable);
    r.Field("Animator", &Slot::Animator);
    r.Field("Material", &Slot::Material);
    r.Field("Renderers", &Slot::Renderers);
    r.Field("Upgrade", &Slot::Upgrade);
    r.Field("modelInstance", &Slot::modelInstance);
    r.Field("Name", &Slot::Name);
}

// The option's own group is left out of the cart sum because applying it displaces the group's
// other option. With a budget of 1000 and 600 in the cart for other groups, a cost of 400 passes
// and 401 fails.
bool Slot::Affordable() const {
    const InteriorDesignManager* design = InteriorDesignManager::Current();
    // With no design manager there is no budget to test against, so only free options pass.
    if (!design) return cost <= 0;
    // In 64 bits: the difference of two 32-bit amounts cannot overflow there.
    return int64_t{design->Budget()} - design->CartSum(AssociatedGroup) >= int64_t{cost};
}

void Slot::RefreshButtonStatus() {
    // Being applied takes precedence over price: the button shows InCart even if the budget would
    // no longer cover the option.
    if (IsActive) {
        OnSlotStatusChanged.Invoke(this, PlotUpgradeStatus::InCart);
        return;
    }
    OnSlotStatusChanged.Invoke(
        this, Affordable() ? PlotUpgradeStatus::Afford : PlotUpgradeStatus::NoAfford);
}

bool Slot::TryActivate() {
    if (IsActive) {
        // False marks this as the player's own removal, not a displacement by another option.
        Deactivate(false);
        return false;
    }
    if (!Affordable()) return false;
    Activate();
    return true;
}

void Slot::Activate() {
    // Set before the events go out, so listeners and RefreshButtonStatus already see the option as
    // applied.
    IsActive = true;
    if (slotAction == SlotAction::MaterialSwap) {
        for (const RendererIndex& target : Renderers) {
            MeshRenderer* renderer = target.Renderer.Get();
            if (!renderer) continue;
            // Works on a copy of the whole list and assigns it back, so the renderer's other
            // materials stay as they are.
            std::vector<Handle<MaterialAsset>> materials = renderer->sharedMaterials;
            // For a list of three, 0 to 2 are accepted, while -1 and 3 are logged and skipped. The
            // remaining targets are still written.
            if (target.Index < 0 || target.Index >= static_cast<int32_t>(materials.size())) {
                Log::Error("Slot " + Name + ": material index " + std::to_string(target.Index) +
                           " lies outside its renderer's list");
                continue;
            }
            materials[static_cast<size_t>(target.Index)] = Material;
            renderer->sharedMaterials = std::move(materials);
        }
    } else if (GameObject* shown = Parent.Get()) {
        shown->SetActive(true);
    }
    // The cart is updated before the events, so a listener that reads it finds this option
    // included.
    if (InteriorDesignManager* design = InteriorDesignManager::Current())
        design->AddItemToCart(this);
    OnActivationStatusChanged.Invoke(this, true);
    RefreshButtonStatus();
    if (::openhouse::Animator* anim = Animator.Get()) anim->SetTrigger("Activate");
}

void Slot::Deactivate(bool isGroupDeactivate) {
    // Only an applied option is taken out of the cart. The steps below run either way, so calling
    // this on an option that is not applied still hides its object and raises both events.
    if (IsActive)
        if (InteriorDesignManager* design = InteriorDesignManager::Current())
            design->RemoveItemFromCart(this);
    IsActive = false;
    if (slotAction == SlotAction::MaterialSwap) {
        if (!isGroupDeactivate)
            if (::openhouse::Animator* anim = Animator.Get()) anim->Play("Idle Gone", 0, 0.0f);
    } else if (GameObject* shown = Parent.Get()) {
        shown->SetActive(false);
    }
    OnActivationStatusChanged.Invoke(this, false);
    // IsActive is already false here, so this reports Afford or NoAfford, never InCart.
    RefreshButtonStatus();
}

}  // namespace openhouse

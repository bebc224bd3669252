// One purchasable option of an upgrade location: an object shown in the house (Enable) or a
// material written onto some of the house's surfaces (MaterialSwap), with its price and the
// status its item button shows.
//
//   slot.TryActivate();              // the player's press: apply (if affordable) or remove
//   slot.RefreshButtonStatus();      // raises OnSlotStatusChanged(NoAfford | Afford | InCart)
//   slot.OnActivationStatusChanged.AddListener(this, &Screen::OnApplied);
//
// A plain record authored inside its location's option list (plot_upgrade_slot.h), which
// owns it; its address stays fixed for the scene load, so listeners receive it as a pointer.
// It reaches the level's budget and cart through GameManager's designManager. It owns none of
// the objects, renderers or materials it names.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/core/type_registry.h"
#include "platform/scene/animator.h"
#include "platform/scene/mesh_renderer.h"

namespace openhouse {

class DesignUpgrade;

enum class SlotGroup : int32_t { Group1 = 0, Group2 = 1, Group3 = 2 };
enum class SlotAction : int32_t { Enable = 0, MaterialSwap = 1 };
enum class PlotUpgradeStatus : int32_t { NoAfford = 0, Afford = 1, InCart = 2 };
OPENHOUSE_DECLARE_ENUM(SlotGroup)
OPENHOUSE_DECLARE_ENUM(SlotAction)
OPENHOUSE_DECLARE_ENUM(PlotUpgradeStatus)

// Where a material swap writes: one position of one renderer's shared material list.
struct RendererIndex {
    OPENHOUSE_RECORD(RendererIndex)
public:
    Handle<MeshRenderer> Renderer;
    int32_t Index = 0;  // must lie inside Renderer's sharedMaterials
};

struct Slot {
    OPENHOUSE_RECORD(Slot)
public:
    SlotGroup AssociatedGroup = SlotGroup::Group1;
    SlotAction slotAction = SlotAction::Enable;
    std::string displaySprite;  // the item button's picture, below data/
    int32_t cost = 0;           // whole dollars
    bool IsActive = false;
    Event<Slot*, bool> OnActivationStatusChanged;
    Event<Slot*, PlotUpgradeStatus> OnSlotStatusChanged;
    Handle<GameObject> Parent;               // shown while an Enable option is applied
    Handle<::openhouse::Animator> Animator;  // optional: "Activate" trigger, "Idle Gone" state
    Handle<MaterialAsset> Material;
    std::vector<RendererIndex> Renderers;
    Handle<DesignUpgrade> Upgrade;     // carried; nothing reads it
    Handle<GameObject> modelInstance;  // room for an instantiated model; nothing uses it
    std::string Name;  // the option's name, for the item button's tooltip and the trace

    // The player's press: removes an applied option (false), applies an affordable one
    // (true), and otherwise changes nothing (false).
    bool TryActivate();
    // Applies without the budget test; only TryActivate calls it.
    void Activate();
    // Removes the option; isGroupDeactivate when another option of its group displaced it.
    void Deactivate(bool isGroupDeactivate);
    void RefreshButtonStatus();
    // Remaining budget less the cart outside this option's group covers the cost.
    bool Affordable() const;
};

}  // namespace openhouse

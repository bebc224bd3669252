// The customer profile panel: the canvas that shows the arriving customer's name, budget and
// wanted bedrooms, with its reveal animation.
//
//   panel->Populate();                 // draws a fresh full name and fills the labels
//   CustomerProfilePanel::PlayerName   // that name, kept across scene reloads
//
// The canvas registry activates it at the start of every scene load; every enable plays
// "Reveal". The labels and the animator belong to the panel's own object tree.
#pragma once

#include <string>

#include "platform/core/object.h"
#include "platform/scene/animator.h"
#include "platform/ui/ui.h"
#include "presentation/ui_canvas_element.h"

namespace openhouse {

class CustomerProfilePanel final : public UICanvasElement {
    OPENHOUSE_TYPE(CustomerProfilePanel)
public:
    Handle<UILabel> nameText;
    Handle<UILabel> budgetText;
    Handle<UILabel> bedroomsText;
    Handle<Animator> animator;  // taken from the panel's own object at creation

    // The current customer's full name; empty until the first fill of the run.
    static std::string PlayerName;
    static const char* const Reveal;  // the animator trigger

    void Activate() override { gameObject()->SetActive(true); }
    void Deactivate() override { gameObject()->SetActive(false); }

    // Needs the level controller's current client with its profile.
    void Populate();
    void RevealProfile();

    void Awake() override;
    void OnEnable() override;
};

}  // namespace openhouse

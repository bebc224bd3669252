// The customer profile panel: the canvas that shows the arriving customer's name, budget and
// wanted bedrooms, with its reveal animation.
//
//   panel->Populate();                 // draws a fresh full name and fills the labels
//   CustomerProfilePanel::PlayerName   // that name, kept across scene reloads
//
// The canvas registry activates it at the start of every scene load; enabling it plays
// "Reveal".
#pragma once

#include <string>

#include "platform/object.h"
#include "presentation/ui_canvas_element.h"

namespace openhouse {

class CustomerProfilePanel final : public UICanvasElement {
    OPENHOUSE_TYPE(CustomerProfilePanel)
public:
    void Activate() override { gameObject()->SetActive(true); }
    void Deactivate() override { gameObject()->SetActive(false); }
};

}  // namespace openhouse

// The base of every full-screen canvas: it knows how to put itself on and off screen.
//
//   class DesignerUICanvas : public UICanvasElement {
//       void Activate() override { gameObject()->SetActive(true); }
//       void Deactivate() override { gameObject()->SetActive(false); }
//   };
//
// The canvas registry (ui_canvas_manager.h) activates and deactivates canvases by exact class.
#pragma once

#include "platform/core/object.h"

namespace openhouse {

class UICanvasElement : public Component {
    OPENHOUSE_TYPE(UICanvasElement)
public:
    virtual void Activate() = 0;
    virtual void Deactivate() = 0;
};

}  // namespace openhouse

// Text views of live objects for the developer overlay, read through the type registry.
//
//   std::string text = DebugView::Describe(pickedObject);   // components and their fields
//   GameObject* hit = DebugView::Pick(pointerPixels, windowPixels, view);
//
// Read-only: nothing here changes an object. Values print in the authored JSON style so a
// designer can copy them into a scene file.
#pragma once

#include <memory>
#include <string>

#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/scene/render_frame.h"

namespace openhouse {

class Service;

class DebugView {
public:
    static std::string Describe(const GameObject* go);
    static std::string FieldValue(const FieldInfo& field, void* owner);
    // The UI element under the pointer, else the nearest drawn mesh the pointer's ray hits.
    static GameObject* Pick(Vec2 pointerPixels, Vec2 windowPixels, const RenderView& view);
    // The same where the 3D view fills only `viewport` (window pixels) of the window and shows
    // the top `topShare` of a view that much taller (RenderFrame::sceneTopShare).
    static GameObject* Pick(Vec2 pointerPixels, const UIRectF& viewport, float topShare,
                            const RenderView& view);
    // Whether the overlay is shown: the window loop sets it when F1 toggles it; it stays closed
    // in headless runs unless a test opens it. Developer tools bound to keys ask it first.
    static bool OverlayOpen();
    static void SetOverlayOpen(bool open);
    // The engine's: whether its overlay is shown (closed at first).
    static std::unique_ptr<Service> MakeService();
};

}  // namespace openhouse

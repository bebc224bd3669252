// The scene's registry of full-screen canvases: one active screen, lookups by exact class.
//
//   UICanvasManager::Instance()->SetActiveCanvas<RewardsCanvas>();    // the others go off
//   if (auto* panel = UICanvasManager::Instance()->GetCanvasOfType<DialoguePanel>()) ...
//
// Canvases are matched by their exact run-time class: a derived canvas never stands in for
// its base. The list is authored and fixed for the scene load; list order decides which of
// two canvases of one class wins. A class outside the type guard (not one or two levels below
// UICanvasElement; one level for DeactivateCanvas) yields none and touches nothing.
#pragma once

#include <string_view>
#include <vector>

#include "platform/core/object.h"
#include "presentation/ui_canvas_element.h"

namespace openhouse {

class UICanvasManager final : public Component {
    OPENHOUSE_TYPE(UICanvasManager)
public:
    std::vector<Handle<UICanvasElement>> allCanvases;
    // The screen a scene load starts on: its class is made the active canvas at creation.
    // Unset, the class named kDefaultFirstCanvas is.
    Handle<UICanvasElement> firstCanvas;
    static constexpr const char* kDefaultFirstCanvas = "CustomerProfilePanel";

    // The registered registry; when none is cached, the first one in the loaded scenes.
    static UICanvasManager* Instance();
    static void SetInstance(UICanvasManager* registry);

    const std::vector<Handle<UICanvasElement>>& AllCanvases() const { return allCanvases; }

    template <class T>
    T* GetCanvasOfType() {
        return static_cast<T*>(GetCanvasOfType(T::StaticType()));
    }
    template <class T>
    T* SetActiveCanvas() {
        return static_cast<T*>(SetActiveCanvas(T::StaticType()));
    }
    template <class T>
    void DeactivateCanvas() {
        DeactivateCanvas(T::StaticType());
    }

    // By registered class name, for screens that may not be part of this build; an unknown
    // name behaves as a class with no registered canvas.
    UICanvasElement* GetCanvasOfType(std::string_view typeName);
    UICanvasElement* SetActiveCanvas(std::string_view typeName);

    UICanvasElement* GetCanvasOfType(const TypeInfo& type);
    UICanvasElement* SetActiveCanvas(const TypeInfo& type);
    void DeactivateCanvas(const TypeInfo& type);
    // Deactivates every canvas whose exact class differs from ignoreType (null: all of them).
    void DeactivateAllCanvas(const TypeInfo* ignoreType);

    void Awake() override;

private:
    // The exact class of each entry of allCanvases, taken while it lived: a destroyed canvas
    // still holds its place in the list, so a later one of its class must not stand in for it.
    std::vector<const TypeInfo*> classes_;
    void RememberClasses();
};

}  // namespace openhouse

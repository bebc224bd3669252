// The canvas registry's lookups and its type guard.
#include "presentation/ui_canvas_manager.h"

#include "platform/core/type_builder.h"
#include "platform/scene/scene.h"

namespace openhouse {

// Lookups and switches first check a class's ancestry, then scan allCanvases beside classes_,
// which holds the exact class of the canvas at the same index. A switch deactivates the canvases
// of other classes before it activates the first one of the wanted class. Because the two lists
// are matched by index, reordering or erasing entries of allCanvases would pair a destroyed
// canvas's slot with the wrong class.
OPENHOUSE_REGISTER(UICanvasElement, Component) {}

OPENHOUSE_REGISTER(UICanvasManager, Component) {
    r.Field("allCanvases", &UICanvasManager::allCanvases);
    r.Field("firstCanvas", &UICanvasManager::firstCanvas);
}

namespace {
Handle<UICanvasManager> g_instance;

bool IsCanvasBase(const TypeInfo* t) {
    return t == &UICanvasElement::StaticType();
}

// A canvas class one or two levels below the base.
bool PassesGuard(const TypeInfo& t) {
    // UICanvasElement itself fails the guard, since its own base is Component. A null base matches
    // nothing and is checked before its own base is read.
    const TypeInfo* base = t.Base();
    return IsCanvasBase(base) || (base && IsCanvasBase(base->Base()));
}
}  // namespace

UICanvasManager* UICanvasManager::Instance() {
    // The search runs again whenever the cached handle is empty, as after the registered registry
    // was destroyed.
    if (!g_instance.Get()) g_instance = SceneManager::FindFirstObjectOfType<UICanvasManager>();
    return g_instance.Get();
}

void UICanvasManager::SetInstance(UICanvasManager* registry) {
    g_instance = registry;
}

UICanvasElement* UICanvasManager::GetCanvasOfType(std::string_view typeName) {
    const TypeInfo* t = TypeRegistry::Find(typeName);
    return t ? GetCanvasOfType(*t) : nullptr;
}

UICanvasElement* UICanvasManager::SetActiveCanvas(std::string_view typeName) {
    if (const TypeInfo* t = TypeRegistry::Find(typeName)) return SetActiveCanvas(*t);
    // Null spares no canvas, so an unknown name blanks the screen, while a known class that fails
    // the guard changes nothing.
    DeactivateAllCanvas(nullptr);
    return nullptr;
}

void UICanvasManager::RememberClasses() {
    // New slots start null; a slot whose canvas is gone is not overwritten below and keeps its
    // last class.
    classes_.resize(allCanvases.size(), nullptr);
    for (size_t i = 0; i < allCanvases.size(); ++i)
        if (const UICanvasElement* canvas = allCanvases[i].Get()) classes_[i] = &canvas->Type();
}

UICanvasElement* UICanvasManager::GetCanvasOfType(const TypeInfo& type) {
    if (!PassesGuard(type)) return nullptr;
    RememberClasses();
    for (size_t i = 0; i < allCanvases.size(); ++i)
        if (classes_[i] == &type) return allCanvases[i].Get();  // none when it was destroyed
    return nullptr;
}

UICanvasElement* UICanvasManager::SetActiveCanvas(const TypeInfo& type) {
    if (!PassesGuard(type)) return nullptr;
    // Canvases of the wanted class are skipped here, so one already active gets Activate again
    // without a Deactivate before it.
    DeactivateAllCanvas(&type);
    UICanvasElement* c = GetCanvasOfType(type);
    if (c) c->Activate();
    return c;
}

void UICanvasManager::DeactivateCanvas(const TypeInfo& type) {
    if (!IsCanvasBase(type.Base())) return;
    if (UICanvasElement* c = GetCanvasOfType(type)) c->Deactivate();
}

void UICanvasManager::DeactivateAllCanvas(const TypeInfo* ignoreType) {
    RememberClasses();
    for (size_t i = 0; i < allCanvases.size(); ++i) {
        UICanvasElement* c = allCanvases[i].Get();
        if (!c) continue;
        if (ignoreType && classes_[i] == ignoreType) continue;
        c->Deactivate();
    }
}

void UICanvasManager::Awake() {
    // Set before the first switch, so a canvas that asks for Instance() while being activated gets
    // this registry.
    g_instance = this;
    RememberClasses();
    // Unset, the customer profile panel's class: named, so the registry needs nothing of
    // the customers' code.
    if (UICanvasElement* first = firstCanvas.Get())
        SetActiveCanvas(first->Type());
    else
        SetActiveCanvas(kDefaultFirstCanvas);
}

}  // namespace openhouse

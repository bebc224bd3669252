// UI layout, draw list, raycast and pointer handling over every canvas of the loaded scenes.
//
// Layout flattens the canvases into one list of nodes in draw order (canvases by sort order,
// each tree depth-first, parents before children); drawing walks it forwards and hit testing
// backwards. The list is static and reused, so a steady frame does not allocate.
//
// The layout is kept between calls: it is redone only when the hierarchy changed (objects or
// components added, removed, shown, hidden, enabled), the window size changed, or one of the
// values it is made from (rects, the UI objects' transforms, layouts, raycast targets, canvas
// order) differs from what the last layout used. Those are public fields written directly,
// so the check reads them all back: far cheaper than a layout, and no walk over the scenes.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/scene/scene.h"
#include "platform/services/input.h"
#include "platform/ui/ui.h"

namespace openhouse {
namespace {

constexpr float kRefWidth = 1080, kRefHeight = 1920;
constexpr float kHitAlpha = 0.01f;       // less visible than this catches no pointer
constexpr float kPressableAlpha = 0.5f;  // what the bot counts as plainly visible
constexpr float kInvisible = 0.001f;

// Canvas-space mapping p -> offset + p * scale, per axis: what the transforms' scales and
// pivots above a node do to the rectangles below it.
struct Map {
    Vec2 offset{0, 0};
    Vec2 scale{1, 1};
};

Map Compose(const Map& outer, const Map& inner) {
    return {{outer.offset.x + inner.offset.x * outer.scale.x,
             outer.offset.y + inner.offset.y * outer.scale.y},
            {outer.scale.x * inner.scale.x, outer.scale.y * inner.scale.y}};
}

UIRectF Apply(const Map& m, const UIRectF& r) {
    UIRectF o{m.offset.x + r.x * m.scale.x, m.offset.y + r.y * m.scale.y, r.w * m.scale.x,
              r.h * m.scale.y};
    if (o.w < 0) o.x += o.w, o.w = -o.w;
    if (o.h < 0) o.y += o.h, o.h = -o.h;
    return o;
}

bool Contains(const UIRectF& r, Vec2 p) {
    return p.x >= r.x && p.x <= r.x + r.w && p.y >= r.y && p.y <= r.y + r.h;
}

constexpr size_t kNoParent = static_cast<size_t>(-1);

struct Node {
    GameObject* go = nullptr;
    size_t parent = kNoParent;  // index in the list; canvases have none
    float cursor = 0;           // a vertical layout's next child top, while placing
    UIRect* rect = nullptr;
    UIButton* button = nullptr;
    UIVerticalLayout* layout = nullptr;
    bool hittable = false;  // a button or a raycast-target graphic
    UIRectF local;          // before any scale, in the parent's frame
    Map map;                // the frame of this node and its children
    UIRectF world;
    float alpha = 1;      // every UIRect::alpha from the canvas down, this one included
    bool blocks = true;   // no UIRect on the way blocks no raycasts
    float sizeScale = 1;  // for font sizes, radii and borders
    // This node's graphics in State::graphics, for the raycast-target check.
    uint32_t graphicsBegin = 0, graphicsEnd = 0;
};

struct State {
    std::vector<Node> nodes;
    std::vector<GameObject*> canvases;
    std::vector<const UICanvas*> canvasComponents;  // beside canvases
    std::vector<const Scene*> scenes;
    std::vector<std::pair<const UIGraphic*, Color>> tints;
    Vec2 window{540, 960};
    float scale = 0.5f;
    Vec2 canvasSize{kRefWidth, kRefHeight};
    Handle<UIButton> held;
    // The kept layout: what it was made from, and the controls a player could press in it.
    std::vector<const UIGraphic*> graphics;
    std::vector<size_t> buttonNodes;  // indices into nodes, draw order
    std::vector<uint32_t> inputs, scratch;
    std::vector<const Scene*> builtScenes;
    uint64_t builtVersion = 0;  // 0: nothing kept
    Vec2 builtWindow{0, 0};
    uint64_t layouts = 0;
};

State& S() {
    static State s;
    return s;
}

template <class T>
T* Enabled(Component* c) {
    return (c->enabled() && c->IsA(T::StaticType())) ? static_cast<T*>(c) : nullptr;
}

void Classify(Node& n) {
    auto& graphics = S().graphics;
    n.graphicsBegin = static_cast<uint32_t>(graphics.size());
    for (const auto& cp : n.go->components()) {
        Component* c = cp.get();
        if (!c->IsAlive()) continue;
        if (c->enabled() && c->IsA(UIGraphic::StaticType()))
            graphics.push_back(static_cast<const UIGraphic*>(c));
        if (c->IsA(UIRect::StaticType())) {
            if (!n.rect) n.rect = static_cast<UIRect*>(c);
        } else if (auto* b = Enabled<UIButton>(c)) {
            if (!n.button) n.button = b;
        } else if (auto* l = Enabled<UIVerticalLayout>(c)) {
            if (!n.layout) n.layout = l;
        }
    }
    n.graphicsEnd = static_cast<uint32_t>(graphics.size());
}

UICanvas* CanvasOf(const GameObject& go) {
    for (const auto& c : go.components())
        if (c->IsAlive() && c->IsA(UICanvas::StaticType())) return static_cast<UICanvas*>(c.get());
    return nullptr;
}

// Topmost canvases only: a canvas inside another one is laid out as part of it.
void FindCanvases(GameObject* go, std::vector<GameObject*>& out) {
    // Objects the loader is still filling are not shown yet.
    if (!go->IsAlive() || !go->activeSelf() || !go->woken) return;
    if (UICanvas* c = CanvasOf(*go)) {
        if (c->enabled()) out.push_back(go);
        return;
    }
    for (const auto& ch : go->children()) FindCanvases(ch.get(), out);
}

// The nodes below parentIndex in draw order, depth-first; placed afterwards by Place.
void BuildChildren(std::vector<Node>& nodes, size_t parentIndex) {
    GameObject* parent = nodes[parentIndex].go;
    for (const auto& chp : parent->children()) {
        GameObject* ch = chp.get();
        if (!ch->IsAlive() || !ch->activeSelf() || !ch->woken) continue;
        Node n;
        n.go = ch;
        n.parent = parentIndex;
        Classify(n);
        nodes.push_back(n);
        BuildChildren(nodes, nodes.size() - 1);
    }
}

// Lays out one node from its parent, which comes before it in the list.
void Place(std::vector<Node>& nodes, size_t index, Vec2 canvasSize) {
    Node& n = nodes[index];
    if (n.parent == kNoParent) {
        n.local = n.world = {0, 0, canvasSize.x, canvasSize.y};
        n.map = {};
        n.sizeScale = 1;
        n.alpha = n.rect ? n.rect->alpha : 1.0f;
        n.blocks = !n.rect || n.rect->blocksRaycasts;
    } else {
        Node& parent = nodes[n.parent];
        const UIVerticalLayout* stack = parent.layout;
        // Without a UIRect the object fills its parent.
        const Vec2 aMin = n.rect ? n.rect->anchorMin : Vec2{0, 0};
        const Vec2 aMax = n.rect ? n.rect->anchorMax : Vec2{1, 1};
        const Vec2 oMin = n.rect ? n.rect->offsetMin : Vec2{0, 0};
        const Vec2 oMax = n.rect ? n.rect->offsetMax : Vec2{0, 0};
        const Vec2 pivotAt = n.rect ? n.rect->pivot : Vec2{0.5f, 0.5f};
        const UIRectF& p = parent.local;
        float x0 = p.x + p.w * aMin.x + oMin.x;
        float y0 = p.y + p.h * aMin.y + oMin.y;
        float x1 = p.x + p.w * aMax.x + oMax.x;
        float y1 = p.y + p.h * aMax.y + oMax.y;
        UIRectF local{x0, y0, x1 - x0, y1 - y0};
        if (stack) {
            if (stack->childHeight > 0) local.h = stack->childHeight;
            if (stack->controlChildWidth) {
                local.x = p.x + stack->padding.x;
                local.w = p.w - 2 * stack->padding.x;
            }
            local.y = parent.cursor;
            parent.cursor += local.h + stack->spacing;
        }
        const Transform& t = n.go->transform();
        local.x += t.localPosition.x;
        local.y += t.localPosition.y;
        n.local = local;
        Vec2 pivot{local.x + local.w * pivotAt.x, local.y + local.h * pivotAt.y};
        Map own{{pivot.x * (1 - t.localScale.x), pivot.y * (1 - t.localScale.y)},
                {t.localScale.x, t.localScale.y}};
        n.map = Compose(parent.map, own);
        n.world = Apply(n.map, local);
        n.sizeScale = std::fmin(std::fabs(n.map.scale.x), std::fabs(n.map.scale.y));
        n.alpha = parent.alpha * (n.rect ? n.rect->alpha : 1.0f);
        n.blocks = parent.blocks && (!n.rect || n.rect->blocksRaycasts);
    }
    if (n.rect) n.rect->worldRect = n.world;
    n.hittable = n.button != nullptr;
    const auto& graphics = S().graphics;
    for (uint32_t g = n.graphicsBegin; g < n.graphicsEnd; ++g)
        if (graphics[g]->raycastTarget) n.hittable = true;
    // Where a vertical layout puts its first child.
    n.cursor = n.local.y + (n.layout ? n.layout->padding.y : 0);
}

void CollectScenes(std::vector<const Scene*>& out) {
    out.clear();
    out.push_back(&SceneManager::PersistentScene());
    for (const auto& s : SceneManager::LoadedScenes())
        if (s.get() != out.front()) out.push_back(s.get());
}

void Put(std::vector<uint32_t>& out, float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    out.push_back(bits);
}
void Put(std::vector<uint32_t>& out, Vec2 v) {
    Put(out, v.x);
    Put(out, v.y);
}

// Every value the kept layout was made from, read back from the live objects. Only called
// while the hierarchy is the one the nodes were built from, so every pointer is alive.
void ReadInputs(const State& s, std::vector<uint32_t>& out) {
    out.clear();
    for (const UICanvas* c : s.canvasComponents) out.push_back(static_cast<uint32_t>(c->sortOrder));
    for (const Node& n : s.nodes) {
        const Transform& t = n.go->transform();
        Put(out, Vec2{t.localPosition.x, t.localPosition.y});
        Put(out, Vec2{t.localScale.x, t.localScale.y});
        if (const UIRect* r = n.rect) {
            Put(out, r->anchorMin);
            Put(out, r->anchorMax);
            Put(out, r->offsetMin);
            Put(out, r->offsetMax);
            Put(out, r->pivot);
            Put(out, r->alpha);
            out.push_back(r->blocksRaycasts ? 1u : 0u);
        }
        if (const UIVerticalLayout* l = n.layout) {
            Put(out, l->spacing);
            Put(out, l->padding);
            Put(out, l->childHeight);
            out.push_back(l->controlChildWidth ? 1u : 0u);
        }
        for (uint32_t i = n.graphicsBegin; i < n.graphicsEnd; ++i)
            out.push_back(s.graphics[i]->raycastTarget ? 1u : 0u);
    }
}

void BuildNodes();
void PlaceAll();

// The layout for this window, redone only when something it is made from changed: built
// afresh when the hierarchy, the scenes or a canvas order did, otherwise only placed again.
void LayoutAll(Vec2 windowPixels) {
    State& s = S();
    s.window = windowPixels;
    CollectScenes(s.scenes);
    const bool sameTree = s.builtVersion != 0 && s.builtVersion == HierarchyVersion() &&
                          s.builtScenes == s.scenes;
    if (sameTree) {
        ReadInputs(s, s.scratch);
        if (s.scratch == s.inputs && s.builtWindow == windowPixels) return;
        const size_t orders = s.canvasComponents.size();
        const bool sameOrder = s.scratch.size() == s.inputs.size() &&
                               std::equal(s.inputs.begin(), s.inputs.begin() + orders,
                                          s.scratch.begin());
        if (!sameOrder) BuildNodes();
    } else {
        BuildNodes();
    }
    s.scale = UISystem::ScaleFor(windowPixels);
    s.canvasSize = UISystem::CanvasSizeFor(windowPixels);
    PlaceAll();
    ReadInputs(s, s.inputs);
    s.builtVersion = HierarchyVersion();
    s.builtWindow = windowPixels;
    s.builtScenes = s.scenes;
}

void PlaceAll() {
    State& s = S();
    ++s.layouts;
    for (size_t i = 0; i < s.nodes.size(); ++i) Place(s.nodes, i, s.canvasSize);
}

void BuildNodes() {
    State& s = S();
    s.nodes.clear();
    s.canvases.clear();
    s.canvasComponents.clear();
    s.graphics.clear();
    s.buttonNodes.clear();
    for (const Scene* scene : s.scenes)
        for (const auto& root : scene->roots()) FindCanvases(root.get(), s.canvases);
    for (GameObject* go : s.canvases) s.canvasComponents.push_back(CanvasOf(*go));
    // Insertion sort: stable, and std::stable_sort may allocate.
    for (size_t i = 1; i < s.canvases.size(); ++i) {
        GameObject* go = s.canvases[i];
        const UICanvas* canvas = s.canvasComponents[i];
        size_t j = i;
        for (; j > 0 && s.canvasComponents[j - 1]->sortOrder > canvas->sortOrder; --j) {
            s.canvases[j] = s.canvases[j - 1];
            s.canvasComponents[j] = s.canvasComponents[j - 1];
        }
        s.canvases[j] = go;
        s.canvasComponents[j] = canvas;
    }
    for (GameObject* go : s.canvases) {
        Node n;
        n.go = go;
        Classify(n);
        s.nodes.push_back(n);
        BuildChildren(s.nodes, s.nodes.size() - 1);
    }
    for (size_t i = 0; i < s.nodes.size(); ++i)
        if (s.nodes[i].button) s.buttonNodes.push_back(i);
}

// Over the last layout; canvas units.
const Node* HitAt(Vec2 canvasPos) {
    const auto& nodes = S().nodes;
    for (size_t i = nodes.size(); i-- > 0;) {
        const Node& n = nodes[i];
        if (n.hittable && n.blocks && n.alpha > kHitAlpha && n.go->IsAlive() &&
            Contains(n.world, canvasPos))
            return &n;
    }
    return nullptr;
}

UIButton* ButtonAt(Vec2 windowPos) {
    const Node* hit = HitAt(windowPos * (1.0f / S().scale));
    return hit ? UISystem::ButtonOf(hit->go) : nullptr;
}

bool CanPress(const UIButton* b) {
    return b && b->interactable && b->isActiveAndEnabled();
}

Color Multiply(Color a, Color b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

Color TintOf(const UIGraphic* g) {
    for (const auto& [graphic, tint] : S().tints)
        if (graphic == g) return tint;
    return Color::White();
}

void EmitImage(const Node& n, const UIImage& img, std::vector<UIDrawCmd>& out) {
    if (n.world.w <= 0 || n.world.h <= 0) return;
    UIDrawCmd cmd;
    cmd.rect = n.world;
    cmd.color = Multiply(img.color, TintOf(&img));
    cmd.color.a *= n.alpha;
    if (img.icon != 0) {
        cmd.kind = UIDrawCmd::Kind::Icon;
        cmd.iconCodepoint = static_cast<uint32_t>(img.icon);
    } else if (!img.picture.empty()) {
        cmd.kind = UIDrawCmd::Kind::Picture;
        cmd.picture = &img.picture;
    } else {
        cmd.kind = UIDrawCmd::Kind::Rect;
    }
    cmd.cornerRadius = img.cornerRadius * n.sizeScale;
    cmd.shadowSize = img.shadowSize * n.sizeScale;
    cmd.borderWidth = img.borderWidth * n.sizeScale;
    cmd.borderColor = img.borderColor;
    cmd.borderColor.a *= n.alpha;
    bool borderShows = cmd.borderWidth > 0 && cmd.borderColor.a > kInvisible;
    if (cmd.color.a <= kInvisible && !(cmd.kind == UIDrawCmd::Kind::Rect && borderShows)) return;
    out.push_back(cmd);
}

void EmitLabel(const Node& n, const UILabel& label, std::vector<UIDrawCmd>& out) {
    if (label.text.empty() || label.maxVisibleCharacters == 0) return;
    UIDrawCmd cmd;
    cmd.kind = UIDrawCmd::Kind::Text;
    cmd.rect = n.world;
    cmd.color = Multiply(label.color, TintOf(&label));
    cmd.color.a *= n.alpha;
    cmd.text = &label.text;
    cmd.fontSize = label.fontSize * n.sizeScale;
    cmd.align = label.align;
    cmd.valign = label.valign;
    cmd.maxVisibleCharacters = label.maxVisibleCharacters;
    cmd.wrap = label.wrap;
    if (cmd.color.a <= kInvisible || cmd.fontSize < 0.5f) return;
    out.push_back(cmd);
}

}  // namespace

float UISystem::ScaleFor(Vec2 windowPixels) {
    if (windowPixels.x <= 0 || windowPixels.y <= 0) return 1;
    return std::fmin(windowPixels.x / kRefWidth, windowPixels.y / kRefHeight);
}

Vec2 UISystem::CanvasSizeFor(Vec2 windowPixels) {
    if (windowPixels.x <= 0 || windowPixels.y <= 0) return {kRefWidth, kRefHeight};
    float scale = ScaleFor(windowPixels);
    // Exact reference values on the fitted side, whatever the float division gives.
    if (windowPixels.x * kRefHeight <= windowPixels.y * kRefWidth)
        return {kRefWidth, windowPixels.y / scale};
    return {windowPixels.x / scale, kRefHeight};
}

void UISystem::Layout(Vec2 windowPixels) {
    LayoutAll(windowPixels);
}

GameObject* UISystem::Raycast(Vec2 windowPos) {
    return Raycast(windowPos, S().window);
}

GameObject* UISystem::Raycast(Vec2 windowPos, Vec2 windowPixels) {
    LayoutAll(windowPixels);
    const Node* hit = HitAt(windowPos * (1.0f / S().scale));
    return hit ? hit->go : nullptr;
}

bool UISystem::PointerOverAnyElement() {
    return Raycast(Input::PointerPosition()) != nullptr;
}

UIButton* UISystem::ButtonOf(GameObject* hit) {
    for (GameObject* go = hit; go; go = go->parent()) {
        for (const auto& c : go->components())
            if (c->IsAlive() && c->enabled() && c->IsA(UIButton::StaticType()))
                return static_cast<UIButton*>(c.get());
    }
    return nullptr;
}

void UISystem::HandlePointer(Vec2 windowPixels) {
    State& s = S();
    s.window = windowPixels;
    if (UIButton* b = s.held.Get()) b->pressedVisual = false;
    const bool pressed = Input::PointerPressed(), released = Input::PointerReleased();
    const bool down = Input::PointerHeld();
    if (!pressed && !released && !s.held) return;
    const Vec2 pos = Input::PointerPosition();

    auto press = [&] {
        LayoutAll(windowPixels);
        UIButton* b = ButtonAt(pos);
        s.held = CanPress(b) ? b : nullptr;
    };
    auto release = [&] {
        UIButton* b = s.held.Get();
        s.held.Reset();
        if (!b) return;
        LayoutAll(windowPixels);
        if (ButtonAt(pos) == b && CanPress(b)) b->Press();
    };
    // Both edges in one frame: a quick click when the pointer ended up, otherwise the end of
    // the old hold followed by a new one.
    if (pressed && released && down) {
        release();
        press();
    } else {
        if (pressed) press();
        if (released) release();
    }

    UIButton* b = s.held.Get();
    if (!b) return;
    if (!down) {
        s.held.Reset();
        return;
    }
    LayoutAll(windowPixels);
    b->pressedVisual = ButtonAt(pos) == b && CanPress(b);
}

void UISystem::BuildDrawList(UIFrame& frame, Vec2 windowPixels) {
    LayoutAll(windowPixels);
    State& s = S();
    frame.scale = s.scale;
    frame.canvasSize = s.canvasSize;
    frame.cmds.clear();
    s.tints.clear();
    for (const Node& n : s.nodes)
        if (n.button)
            if (const UIGraphic* g = n.button->ResolvedTargetGraphic())
                s.tints.emplace_back(g, n.button->CurrentTint());
    for (const Node& n : s.nodes) {
        if (n.alpha <= kInvisible) continue;
        for (const auto& cp : n.go->components()) {
            Component* c = cp.get();
            if (!c->IsAlive()) continue;
            if (auto* img = Enabled<UIImage>(c))
                EmitImage(n, *img, frame.cmds);
            else if (auto* label = Enabled<UILabel>(c))
                EmitLabel(n, *label, frame.cmds);
        }
    }
}

void UISystem::CollectPressable(std::vector<Pressable>& out, Vec2 windowPixels) {
    LayoutAll(windowPixels);
    State& s = S();
    out.clear();
    for (size_t k = s.buttonNodes.size(); k-- > 0;) {
        const Node& n = s.nodes[s.buttonNodes[k]];
        if (!CanPress(n.button) || n.alpha <= kPressableAlpha) continue;
        if (n.world.w <= 0 || n.world.h <= 0) continue;
        Vec2 centre{n.world.x + n.world.w * 0.5f, n.world.y + n.world.h * 0.5f};
        if (centre.x < 0 || centre.y < 0 || centre.x > s.canvasSize.x || centre.y > s.canvasSize.y)
            continue;
        const Node* hit = HitAt(centre);
        if (!hit || ButtonOf(hit->go) != n.button) continue;
        out.push_back({n.button, centre * s.scale});
    }
}

void UISystem::Reset() {
    State& s = S();
    s.held.Reset();
    s.window = {540, 960};
    s.nodes.clear();
    s.canvases.clear();
    s.canvasComponents.clear();
    s.graphics.clear();
    s.buttonNodes.clear();
    s.tints.clear();
    s.builtVersion = 0;
}

uint64_t UISystem::LayoutCount() {
    return S().layouts;
}

}  // namespace openhouse

// UI layout, draw list, raycast and pointer handling over every canvas of the loaded scenes.
//
// Layout flattens the canvases into one list of nodes in draw order (canvases by sort order,
// each tree depth-first, parents before children); drawing walks it forwards and hit testing
// backwards. The list is kept (the engine's UI state) and reused, so a steady frame does not
// allocate.
//
// The layout is kept between calls and redone only when the hierarchy changed (objects or
// components added, removed, moved, shown, hidden, enabled), the loaded scenes or the window
// size changed, or one of the objects it is made from was stamped since (GameObject::Watch:
// the nodes' objects and those between a fitted child and its label are watched). Nothing is
// read back to find out: a frame in which no watched object changed costs a few compares, and
// one in which some did places only their nodes again. With checking on (debug builds, tests)
// every call also reads every value back (ReadInputs) and reports one that changed unstamped.
//
// Sections, in order: the node list and its state (Map, Node, State, Classify); the vertical
// stack (RectOf to Intersect: anchoring, children fitted to their text and hugging bubbles,
// scrolling to the end, clipping); laying out every canvas (BuildChildren, Place, BuildNodes,
// PlaceAll); the kept layout (Changed, PlaceChanged, ReadInputs, Check, LayoutAll); hit testing
// (HitAt, ButtonAt); the draw list (EmitImage, EmitLabel); UISystem's calls.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/service.h"
#include "platform/scene/scene.h"
#include "platform/services/input.h"
#include "platform/ui/text_metrics.h"
#include "platform/ui/ui.h"

namespace openhouse {
namespace {

constexpr float kRefWidth = 1080, kRefHeight = 1920;
constexpr float kHitAlpha = 0.01f;       // less visible than this catches no pointer
constexpr float kPressableAlpha = 0.5f;  // what the bot counts as plainly visible
constexpr float kInvisible = 0.001f;
#ifdef NDEBUG
constexpr bool kCheckByDefault = false;
#else
constexpr bool kCheckByDefault = true;
#endif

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
    UIFitToText* fit = nullptr;
    bool hittable = false;  // a button or a raycast-target graphic
    UIRectF local;          // before any scale, in the parent's frame
    Map map;                // the frame of this node and its children
    UIRectF world;
    float alpha = 1;       // every UIRect::alpha from the canvas down, this one included
    bool blocks = true;    // no UIRect on the way blocks no raycasts
    float sizeScale = 1;   // for font sizes, radii and borders
    bool clipped = false;  // drawn and hit only inside clip (canvas units)
    UIRectF clip;
    bool backdrop = false;  // laid out on the whole window (UIArea::Window), or inside such
};

// A rect that a UIFitToText narrows in this layout pass, by `narrower` canvas units; `by` is the
// node being placed when it was measured (a stack or its stacked child, above the rect).
struct Hug {
    const UIRect* rect = nullptr;
    float narrower = 0;
    size_t by = 0;
};

// The engine's UI: made before its scenes, ended after them.
struct State final : ServiceState<State> {
    static constexpr const char* kName = "UISystem";
    std::vector<Node> nodes;
    std::vector<GameObject*> canvases;
    std::vector<const Scene*> scenes;
    std::vector<std::pair<const UIGraphic*, Color>> tints;
    std::vector<Hug> hugs;
    std::vector<GameObject*> path;  // scratch: from a stacked child down to its fitted label
    // Scratch for finding the canvases: walk positions (see WalkPosition) and the sorting.
    std::vector<size_t> positions, positionAt, canvasIndex;
    std::vector<GameObject*> sortedCanvases;
    Vec2 window{540, 960};
    SafeInsets insets;
    ScreenLayout screen;
    float scale = 0.5f;
    Vec2 canvasSize{kRefWidth, kRefHeight};
    Handle<UIButton> held;
    size_t placing = 0;  // the node Place is laying out (tags the hugs it measures)
    // The kept layout: what it was made from, and the controls a player could press in it.
    std::vector<size_t> buttonNodes;  // indices into nodes, draw order
    // Per node, the end of its subtree in the list; and the enabled graphics of every node
    // (node i's are graphics[graphicsAt[i]] up to graphicsAt[i + 1]), which only change with
    // the hierarchy, as do the canvases' components.
    std::vector<size_t> subtreeEnd;
    std::vector<const UIGraphic*> graphics;
    std::vector<size_t> graphicsAt;
    std::vector<const UICanvas*> canvasComps;
    std::vector<int32_t> canvasOrders;             // their sort orders when the list was built
    std::vector<std::pair<size_t, size_t>> dirty;  // node ranges to place again
    std::vector<const Scene*> builtScenes;
    uint64_t builtVersion = 0;  // 0: nothing kept
    uint64_t builtValues = 0;   // WatchedValuesVersion() the kept layout is up to date with
    Vec2 builtWindow{0, 0};
    SafeInsets builtInsets;
    uint64_t layouts = 0;
    uint64_t revision = 1;  // rises with every layout that may have moved anything
    // Checking: the inputs as words, and where each node's words start (one more: the end).
    bool checking = kCheckByDefault;
    std::vector<uint32_t> inputs, scratch;
    std::vector<size_t> inputsAt, scratchAt;
};

State& S() {
    return State::Current();
}

template <class T>
T* Enabled(Component* c) {
    return (c->enabled() && c->IsA(T::StaticType())) ? static_cast<T*>(c) : nullptr;
}

void Classify(Node& n) {
    for (const auto& cp : n.go->components()) {
        Component* c = cp.get();
        if (!c->IsAlive()) continue;
        if (c->IsA(UIRect::StaticType())) {
            if (!n.rect) n.rect = static_cast<UIRect*>(c);
        } else if (auto* b = Enabled<UIButton>(c)) {
            if (!n.button) n.button = b;
            n.hittable = true;
        } else if (auto* l = Enabled<UIVerticalLayout>(c)) {
            if (!n.layout) n.layout = l;
        } else if (auto* f = Enabled<UIFitToText>(c)) {
            if (!n.fit) n.fit = f;
        } else if (auto* g = Enabled<UIGraphic>(c)) {
            if (g->raycastTarget) n.hittable = true;
        }
    }
}

UICanvas* CanvasOf(const GameObject& go) {
    for (const auto& c : go.components())
        if (c->IsAlive() && c->IsA(UICanvas::StaticType())) return static_cast<UICanvas*>(c.get());
    return nullptr;
}

// Objects the loader is still filling are not shown yet.
bool Visible(const GameObject& go) {
    return go.IsAlive() && go.activeSelf() && go.woken;
}

// Where a walk of the scenes (in order, roots and children depth-first) meets an object: its
// scene's rank, then its index among its siblings at each level from the root down.
void WalkPosition(const GameObject& go, size_t sceneRank, std::vector<size_t>& out) {
    const size_t first = out.size();
    for (const GameObject* g = &go; g; g = g->parent()) {
        const auto& siblings = g->parent() ? g->parent()->children() : g->scene()->roots();
        size_t i = 0;
        while (i < siblings.size() && siblings[i].get() != g) ++i;
        out.push_back(i);
    }
    out.push_back(sceneRank);
    std::reverse(out.begin() + static_cast<std::ptrdiff_t>(first), out.end());
}

// The shown topmost canvases of the scenes (a canvas inside another one is laid out as part of
// it), by sort order and then in the order a walk of the scenes meets them. Found from the
// canvases that exist, so that no walk over every object of the scenes is needed.
void FindCanvases(const std::vector<const Scene*>& scenes, std::vector<GameObject*>& out) {
    State& s = S();
    out.clear();
    s.positions.clear();
    s.positionAt.clear();
    for (UICanvas* c : UICanvas::All()) {
        GameObject* go = c->gameObject();
        // The object's first canvas speaks for it, as when it was walked to.
        if (!go || !c->IsAlive() || !c->enabled() || CanvasOf(*go) != c) continue;
        bool shown = true;
        for (const GameObject* g = go; g && shown; g = g->parent())
            shown = Visible(*g) && (g == go || !CanvasOf(*g));
        if (!shown) continue;
        const auto scene = std::find(scenes.begin(), scenes.end(), go->scene());
        if (scene == scenes.end()) continue;
        out.push_back(go);
        s.positionAt.push_back(s.positions.size());
        WalkPosition(*go, static_cast<size_t>(scene - scenes.begin()), s.positions);
    }
    s.positionAt.push_back(s.positions.size());
    // Insertion sort of indices (std::sort may allocate); sort order, then walk position.
    s.canvasIndex.clear();
    for (size_t i = 0; i < out.size(); ++i) s.canvasIndex.push_back(i);
    auto before = [&](size_t a, size_t b) {
        const int32_t oa = CanvasOf(*out[a])->sortOrder, ob = CanvasOf(*out[b])->sortOrder;
        if (oa != ob) return oa < ob;
        const auto pa = s.positions.begin() + static_cast<std::ptrdiff_t>(s.positionAt[a]);
        const auto pb = s.positions.begin() + static_cast<std::ptrdiff_t>(s.positionAt[b]);
        return std::lexicographical_compare(
            pa, s.positions.begin() + static_cast<std::ptrdiff_t>(s.positionAt[a + 1]), pb,
            s.positions.begin() + static_cast<std::ptrdiff_t>(s.positionAt[b + 1]));
    };
    for (size_t i = 1; i < s.canvasIndex.size(); ++i) {
        const size_t k = s.canvasIndex[i];
        size_t j = i;
        for (; j > 0 && before(k, s.canvasIndex[j - 1]); --j)
            s.canvasIndex[j] = s.canvasIndex[j - 1];
        s.canvasIndex[j] = k;
    }
    s.sortedCanvases.clear();
    for (size_t k : s.canvasIndex) s.sortedCanvases.push_back(out[k]);
    out.swap(s.sortedCanvases);
}

UIRect* RectOf(const GameObject& go) {
    for (const auto& c : go.components())
        if (c->IsAlive() && c->IsA(UIRect::StaticType())) return static_cast<UIRect*>(c.get());
    return nullptr;
}

// A rect's width inside a parent of the given width (what the anchors and offsets make of it).
float WidthIn(const UIRect* rect, float parentWidth) {
    if (!rect) return parentWidth;
    return parentWidth * (rect->anchorMax.x - rect->anchorMin.x) + rect->offsetMax.x -
           rect->offsetMin.x;
}

// The height a UIFitToText gives a stacked child of the given width; records how much its hug
// rect narrows. A negative result: the label is not below the child, so no fit applies.
float FittedHeight(GameObject* child, const UIFitToText& fit, float childWidth) {
    const UILabel* label = fit.label.Get();
    if (!label) return -1;
    State& s = S();
    s.path.clear();
    for (GameObject* go = label->gameObject(); go != child; go = go->parent()) {
        if (!go) return -1;
        go->Watch();  // hidden ones too: their rects and the label's text size the child
        s.path.push_back(go);
    }
    float width = childWidth;
    float hugWidth = -1;
    for (size_t i = s.path.size(); i-- > 0;) {
        const UIRect* rect = RectOf(*s.path[i]);
        width = WidthIn(rect, width);
        if (rect && rect == fit.hug.Get()) hugWidth = width;
    }
    const UITextMetrics m =
        UITextMetrics::Measure(label->text, label->fontSize, width, label->wrap);
    if (hugWidth >= 0 && m.width < width) {
        // A little slack so that rounding in the renderer never breaks the widest line again.
        constexpr float kSlack = 2;
        const float narrower = width - m.width - kSlack;
        if (narrower > 0) s.hugs.push_back({fit.hug.Get(), narrower, s.placing});
    }
    const float height = m.height + fit.extraHeight;
    return height > fit.minHeight ? height : fit.minHeight;
}

float HugNarrowing(const UIRect* rect) {
    if (!rect) return 0;
    for (const Hug& h : S().hugs)
        if (h.rect == rect) return h.narrower;
    return 0;
}

// The rectangle a child's anchors and offsets give it inside the parent's.
UIRectF Anchored(const UIRect* rect, const UIRectF& p) {
    // Without a UIRect the object fills its parent.
    const bool paged = rect && rect->twoPages.use && S().screen.twoPages;
    const Vec2 aMin = !rect ? Vec2{0, 0} : paged ? rect->twoPages.anchorMin : rect->anchorMin;
    const Vec2 aMax = !rect ? Vec2{1, 1} : paged ? rect->twoPages.anchorMax : rect->anchorMax;
    const Vec2 oMin = !rect ? Vec2{0, 0} : paged ? rect->twoPages.offsetMin : rect->offsetMin;
    const Vec2 oMax = !rect ? Vec2{0, 0} : paged ? rect->twoPages.offsetMax : rect->offsetMax;
    const float x0 = p.x + p.w * aMin.x + oMin.x;
    const float y0 = p.y + p.h * aMin.y + oMin.y;
    const float x1 = p.x + p.w * aMax.x + oMax.x;
    const float y1 = p.y + p.h * aMax.y + oMax.y;
    UIRectF local{x0, y0, x1 - x0, y1 - y0};
    if (const float narrower = HugNarrowing(rect); narrower > 0) {
        local.x += narrower * rect->pivot.x;
        local.w -= narrower;
    }
    return local;
}

// A stacked child's rectangle before its place in the stack: width and height as the stack
// decides them.
UIRectF Stacked(GameObject* child, const Node& n, const UIRectF& p, const UIVerticalLayout& stack) {
    UIRectF local = Anchored(n.rect, p);
    if (stack.controlChildWidth) {
        local.x = p.x + stack.padding.x;
        local.w = p.w - 2 * stack.padding.x;
    }
    if (stack.childHeight > 0) {
        local.h = stack.childHeight;
    } else if (n.fit) {
        const float fitted = FittedHeight(child, *n.fit, local.w);
        if (fitted >= 0) local.h = fitted;
    }
    return local;
}

// Where a stack starts: below the top padding, or higher when it scrolls to its end.
float StackTop(const Node& parent, const UIVerticalLayout& stack) {
    const float top = parent.local.y + stack.padding.y;
    if (!stack.scrollToEnd) return top;
    float total = 0;
    int32_t count = 0;
    for (const auto& chp : parent.go->children()) {
        GameObject* ch = chp.get();
        if (!Visible(*ch)) continue;
        Node n;
        n.go = ch;
        Classify(n);
        total += Stacked(ch, n, parent.local, stack).h;
        ++count;
    }
    if (count > 1) total += stack.spacing * static_cast<float>(count - 1);
    const float room = parent.local.h - 2 * stack.padding.y;
    return total > room ? top - (total - room) : top;
}

// An area of the screen in canvas units; a canvas's own area is the scene page.
UIRectF AreaRect(UIArea area) {
    const ScreenLayout& screen = S().screen;
    switch (area) {
        case UIArea::Window:
            return {0, 0, screen.canvasSize.x, screen.canvasSize.y};
        case UIArea::Panel:
            return screen.panel;
        case UIArea::Centre:
            return screen.centre;
        case UIArea::Parent:
        case UIArea::Scene:
            break;
    }
    return screen.scene;
}

// The rectangle a node's anchors work in: its parent's, or an area of the screen brought into
// the parent's frame (undoing the scales and shifts of the transforms above).
UIRectF ParentRect(const Node& n, const Node& parent) {
    if (!n.rect || n.rect->area == UIArea::Parent) return parent.local;
    const UIRectF r = AreaRect(n.rect->area);
    const Map& m = parent.map;
    if (std::fabs(m.scale.x) < 1e-6f || std::fabs(m.scale.y) < 1e-6f) return parent.local;
    return {(r.x - m.offset.x) / m.scale.x, (r.y - m.offset.y) / m.scale.y, r.w / m.scale.x,
            r.h / m.scale.y};
}

bool Intersect(const UIRectF& a, const UIRectF& b, UIRectF& out) {
    const float x0 = std::fmax(a.x, b.x), y0 = std::fmax(a.y, b.y);
    const float x1 = std::fmin(a.x + a.w, b.x + b.w), y1 = std::fmin(a.y + a.h, b.y + b.h);
    out = {x0, y0, std::fmax(0.0f, x1 - x0), std::fmax(0.0f, y1 - y0)};
    return out.w > 0 && out.h > 0;
}

// The shown objects below parentIndex in draw order, depth-first; placed afterwards by Place.
void BuildChildren(std::vector<Node>& nodes, size_t parentIndex) {
    GameObject* parent = nodes[parentIndex].go;
    for (const auto& chp : parent->children()) {
        GameObject* ch = chp.get();
        if (!Visible(*ch)) continue;
        Node n;
        n.go = ch;
        n.parent = parentIndex;
        nodes.push_back(n);
        BuildChildren(nodes, nodes.size() - 1);
    }
}

// Lays out one node from its parent, which comes before it in the list.
void Place(std::vector<Node>& nodes, size_t index) {
    Node& n = nodes[index];
    // The components were classified with the list (they only change with the hierarchy);
    // which graphics catch the pointer is one of the placed values.
    const State& s = S();
    n.hittable = n.button != nullptr;
    for (size_t g = s.graphicsAt[index]; !n.hittable && g < s.graphicsAt[index + 1]; ++g)
        n.hittable = s.graphics[g]->raycastTarget;
    if (n.parent == kNoParent) {
        n.local = n.world = AreaRect(n.rect ? n.rect->area : UIArea::Scene);
        n.map = {};
        n.sizeScale = 1;
        n.alpha = n.rect ? n.rect->alpha : 1.0f;
        n.blocks = !n.rect || n.rect->blocksRaycasts;
        n.clipped = false;
        n.backdrop = n.rect && n.rect->area == UIArea::Window;
    } else {
        Node& parent = nodes[n.parent];
        const UIVerticalLayout* stack = parent.layout;
        n.clipped = parent.clipped;
        n.clip = parent.clip;
        if (stack && stack->clipChildren) {
            if (n.clipped)
                Intersect(n.clip, parent.world, n.clip);
            else
                n.clip = parent.world;
            n.clipped = true;
        }
        const Vec2 pivotAt = n.rect ? n.rect->pivot : Vec2{0.5f, 0.5f};
        UIRectF local;
        if (stack) {
            local = Stacked(n.go, n, parent.local, *stack);
            local.y = parent.cursor;
            parent.cursor += local.h + stack->spacing;
        } else {
            local = Anchored(n.rect, ParentRect(n, parent));
        }
        const Transform& t = std::as_const(*n.go).transform();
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
        n.backdrop = !n.rect || n.rect->area == UIArea::Parent ? parent.backdrop
                                                               : n.rect->area == UIArea::Window;
    }
    if (n.rect) n.rect->worldRect = n.world;
    // Where a vertical layout puts its first child (its children come next in the list).
    n.cursor = n.layout ? StackTop(n, *n.layout) : 0;
}

void CollectScenes(std::vector<const Scene*>& out) {
    out.clear();
    out.push_back(&SceneManager::PersistentScene());
    for (const auto& s : SceneManager::LoadedScenes())
        if (s.get() != out.front()) out.push_back(s.get());
}

// The node list afresh from the scenes: canvases by sort order, each tree depth-first.
void BuildNodes() {
    State& s = S();
    s.nodes.clear();
    s.canvases.clear();
    s.buttonNodes.clear();
    FindCanvases(s.scenes, s.canvases);
    s.canvasComps.clear();
    s.canvasOrders.clear();
    for (GameObject* go : s.canvases) {
        s.canvasComps.push_back(CanvasOf(*go));
        s.canvasOrders.push_back(s.canvasComps.back()->sortOrder);
        Node n;
        n.go = go;
        s.nodes.push_back(n);
        BuildChildren(s.nodes, s.nodes.size() - 1);
    }
    // Children follow their parent, so a node's subtree ends where the next node not below it
    // starts: filled from the back, each node's end is the furthest of its children's.
    s.subtreeEnd.assign(s.nodes.size(), 0);
    for (size_t i = s.nodes.size(); i-- > 0;) {
        if (s.subtreeEnd[i] < i + 1) s.subtreeEnd[i] = i + 1;
        const size_t p = s.nodes[i].parent;
        if (p != kNoParent && s.subtreeEnd[p] < s.subtreeEnd[i]) s.subtreeEnd[p] = s.subtreeEnd[i];
    }
    s.graphics.clear();
    s.graphicsAt.clear();
    for (Node& n : s.nodes) {
        n.go->Watch();
        Classify(n);
        s.graphicsAt.push_back(s.graphics.size());
        for (const auto& cp : n.go->components()) {
            const Component* c = cp.get();
            if (c->IsAlive() && c->enabled() && c->IsA(UIGraphic::StaticType()))
                s.graphics.push_back(static_cast<const UIGraphic*>(c));
        }
    }
    s.graphicsAt.push_back(s.graphics.size());
}

// Every node placed again, parents before children.
void PlaceAll(Vec2 windowPixels) {
    State& s = S();
    ++s.layouts;
    s.screen = ScreenLayout::For(windowPixels, s.insets);
    s.scale = s.screen.scale;
    s.canvasSize = s.screen.canvasSize;
    s.hugs.clear();
    s.buttonNodes.clear();
    for (size_t i = 0; i < s.nodes.size(); ++i) {
        s.placing = i;
        Place(s.nodes, i);
        if (s.nodes[i].button) s.buttonNodes.push_back(i);
    }
}

// Whether a node may be made from other values than in the kept layout: its object, or for a
// fitted child the objects down to its label, were stamped since. Its components, parents and
// shown children are the hierarchy's, which the kept layout has as it was.
bool Changed(const State& s, size_t i) {
    const Node& n = s.nodes[i];
    if (n.go->ValuesStamp() > s.builtValues) return true;
    const UILabel* label = n.fit ? n.fit->label.Get() : nullptr;
    if (!label) return false;
    for (const GameObject* go = label->gameObject(); go && go != n.go; go = go->parent())
        if (go->ValuesStamp() > s.builtValues) return true;
    return false;
}

// Only the changed nodes placed again, with what depends on them: a node's subtree, widened to
// the parent while the parent is a stack (a child's height moves its siblings and the stack's
// scrolled top). Everything else a full pass would place exactly as before, so the result is
// the same. False when no node had changed.
bool PlaceChanged() {
    State& s = S();
    s.dirty.clear();
    const size_t count = s.nodes.size();
    for (size_t i = 0; i < count; ++i) {
        if (!Changed(s, i)) continue;
        size_t r = i;
        while (s.nodes[r].parent != kNoParent && s.nodes[s.nodes[r].parent].layout)
            r = s.nodes[r].parent;
        s.dirty.emplace_back(r, s.subtreeEnd[r]);
        i = s.subtreeEnd[r] - 1;  // the rest of that subtree is placed anyway
    }
    if (s.dirty.empty()) return false;
    ++s.layouts;
    // A later node can widen to a stack above an earlier range: sort, then skip nested ones.
    std::sort(s.dirty.begin(), s.dirty.end());
    size_t covered = 0;
    for (const auto& range : s.dirty) {
        const size_t begin = range.first, end = range.second;
        if (begin < covered) continue;
        covered = end;
        // The hugs measured in this range are measured again.
        s.hugs.erase(std::remove_if(s.hugs.begin(), s.hugs.end(),
                                    [&](const Hug& h) { return h.by >= begin && h.by < end; }),
                     s.hugs.end());
        for (size_t i = begin; i < end; ++i) {
            s.placing = i;
            Place(s.nodes, i);
        }
    }
    // Back in placing order (insertion sort: stable, without allocating).
    for (size_t i = 1; i < s.hugs.size(); ++i) {
        const Hug h = s.hugs[i];
        size_t j = i;
        for (; j > 0 && s.hugs[j - 1].by > h.by; --j) s.hugs[j] = s.hugs[j - 1];
        s.hugs[j] = h;
    }
    return true;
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
void Put(std::vector<uint32_t>& out, bool v) {
    out.push_back(v ? 1u : 0u);
}
void Put(std::vector<uint32_t>& out, const void* p) {
    uint64_t bits = reinterpret_cast<uintptr_t>(p);
    out.push_back(static_cast<uint32_t>(bits));
    out.push_back(static_cast<uint32_t>(bits >> 32));
}
// The length, then the bytes four to a word.
void Put(std::vector<uint32_t>& out, const std::string& text) {
    out.push_back(static_cast<uint32_t>(text.size()));
    for (size_t i = 0; i < text.size(); i += 4) {
        uint32_t word = 0;
        std::memcpy(&word, text.data() + i, text.size() - i < 4 ? text.size() - i : 4);
        out.push_back(word);
    }
}

// What a UIFitToText makes its child's height and its hug from: its own fields, the label's
// text, size and wrap, and the widths of the rects from the child down to the label (those
// may be hidden objects, which have no node).
void PutFit(std::vector<uint32_t>& out, const Node& n, const UIFitToText& fit) {
    const UILabel* label = fit.label.Get();
    Put(out, label);
    Put(out, fit.hug.Get());
    Put(out, fit.extraHeight);
    Put(out, fit.minHeight);
    if (!label) return;
    Put(out, label->text);
    Put(out, label->fontSize);
    Put(out, label->wrap);
    for (const GameObject* go = label->gameObject(); go && go != n.go; go = go->parent()) {
        const UIRect* rect = RectOf(*go);
        Put(out, rect);
        if (!rect) continue;
        Put(out, rect->anchorMin.x);
        Put(out, rect->anchorMax.x);
        Put(out, rect->offsetMin.x);
        Put(out, rect->offsetMax.x);
    }
}

// Checking only: every value the kept layout was made from, read back from the live objects;
// everything else it reads (which objects are shown, their components and enabled flags,
// parents, scenes) only changes with HierarchyVersion(). Only called while the hierarchy is
// the one the nodes were built from, so every pointer is alive.
void ReadInputs(const State& s, std::vector<uint32_t>& out, std::vector<size_t>& at) {
    out.clear();
    at.clear();
    for (size_t i = 0; i < s.nodes.size(); ++i) {
        const Node& n = s.nodes[i];
        at.push_back(out.size());
        const Transform& t = std::as_const(*n.go).transform();
        Put(out, Vec2{t.localPosition.x, t.localPosition.y});
        Put(out, Vec2{t.localScale.x, t.localScale.y});
        if (const UIRect* r = n.rect) {
            Put(out, r->anchorMin);
            Put(out, r->anchorMax);
            Put(out, r->offsetMin);
            Put(out, r->offsetMax);
            out.push_back(static_cast<uint32_t>(r->area));
            Put(out, r->twoPages.use);
            if (r->twoPages.use) {
                Put(out, r->twoPages.anchorMin);
                Put(out, r->twoPages.anchorMax);
                Put(out, r->twoPages.offsetMin);
                Put(out, r->twoPages.offsetMax);
            }
            Put(out, r->pivot);
            Put(out, r->alpha);
            Put(out, r->blocksRaycasts);
        }
        if (const UIVerticalLayout* l = n.layout) {
            Put(out, l->spacing);
            Put(out, l->padding);
            Put(out, l->childHeight);
            Put(out, l->controlChildWidth);
            Put(out, l->scrollToEnd);
            Put(out, l->clipChildren);
        }
        if (n.fit) PutFit(out, n, *n.fit);
        // Not placed, but what the pressable list and the revision answer for.
        if (n.button) Put(out, n.button->interactable);
        // Whether a graphic catches the pointer is decided while laying out (Node::hittable).
        for (size_t g = s.graphicsAt[i]; g < s.graphicsAt[i + 1]; ++g)
            Put(out, s.graphics[g]->raycastTarget);
    }
    at.push_back(out.size());
}

bool SameInsets(const SafeInsets& a, const SafeInsets& b) {
    return a.top == b.top && a.right == b.right && a.bottom == b.bottom && a.left == b.left;
}

bool SameCanvasOrders(const State& s) {
    for (size_t i = 0; i < s.canvasComps.size(); ++i)
        if (s.canvasComps[i]->sortOrder != s.canvasOrders[i]) return false;
    return true;
}

// Checking, before builtValues moves on: a node whose values differ from what the kept layout
// was made from although nothing stamped it was written past the setters without TouchValues.
// Reported (the first such node) and laid out afresh, so the result is right all the same.
void Check(State& s) {
    ReadInputs(s, s.scratch, s.scratchAt);
    const GameObject* unstamped = nullptr;
    for (size_t i = 0; i < s.nodes.size() && !unstamped; ++i) {
        const size_t a = s.inputsAt[i], b = s.inputsAt[i + 1];
        const size_t c = s.scratchAt[i], d = s.scratchAt[i + 1];
        if (b - a == d - c &&
            std::equal(s.inputs.begin() + a, s.inputs.begin() + b, s.scratch.begin() + c))
            continue;
        if (!Changed(s, i)) unstamped = s.nodes[i].go;
    }
    s.inputs.swap(s.scratch);
    s.inputsAt.swap(s.scratchAt);
    if (!unstamped) return;
    Log::Error("UI layout: a value of " + unstamped->name +
               " changed without TouchValues(), laid out afresh");
    PlaceAll(s.window);
    ++s.revision;
}

// The layout for this window, redone only when something it is made from changed.
void LayoutAll(Vec2 windowPixels) {
    State& s = S();
    s.window = windowPixels;
    CollectScenes(s.scenes);
    const bool sameTree =
        s.builtVersion != 0 && s.builtVersion == HierarchyVersion() && s.builtScenes == s.scenes;
    const bool sameOrders = sameTree && SameCanvasOrders(s);
    const uint64_t values = WatchedValuesVersion();
    if (sameOrders && s.builtWindow == windowPixels && SameInsets(s.builtInsets, s.insets)) {
        if (values != s.builtValues && PlaceChanged()) ++s.revision;
        if (s.checking) Check(s);
        s.builtValues = values;
        return;
    }
    // A canvas order or the tree changed: the list itself is rebuilt, else only placed again.
    if (!sameOrders) BuildNodes();
    PlaceAll(windowPixels);
    ++s.revision;
    s.builtVersion = HierarchyVersion();
    s.builtValues = values;
    s.builtWindow = windowPixels;
    s.builtInsets = s.insets;
    s.builtScenes = s.scenes;
    if (s.checking) ReadInputs(s, s.inputs, s.inputsAt);
}

// Over the last layout; canvas units.
const Node* HitAt(Vec2 canvasPos) {
    const auto& nodes = S().nodes;
    for (size_t i = nodes.size(); i-- > 0;) {
        const Node& n = nodes[i];
        if (n.hittable && n.blocks && n.alpha > kHitAlpha && n.go->IsAlive() &&
            Contains(n.world, canvasPos) && (!n.clipped || Contains(n.clip, canvasPos)))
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
    if (img.icon != Icon::None) {
        cmd.kind = UIDrawCmd::Kind::Icon;
        cmd.iconCodepoint = IconCodepoint(img.icon);
    } else if (!img.picture.empty()) {
        cmd.kind = UIDrawCmd::Kind::Picture;
        cmd.picture = &img.picture;
    } else {
        cmd.kind = UIDrawCmd::Kind::Rect;
    }
    if (img.bleed && !n.clipped) {
        // Out to the window's edge where the rect reaches the safe area's top or bottom.
        const UIRectF& safe = S().screen.safe;
        constexpr float kReach = 0.5f;  // canvas units
        const float bottom = cmd.rect.y + cmd.rect.h;
        if (cmd.rect.y <= safe.y + kReach) {
            cmd.rect.h = bottom - std::fmin(cmd.rect.y, 0.0f);
            cmd.rect.y = std::fmin(cmd.rect.y, 0.0f);
            cmd.squareTop = true;
        }
        if (bottom >= safe.y + safe.h - kReach) {
            cmd.rect.h = std::fmax(bottom, S().screen.canvasSize.y) - cmd.rect.y;
            cmd.squareBottom = true;
        }
    }
    cmd.cornerRadius = img.cornerRadius * n.sizeScale;
    cmd.shadowSize = img.shadowSize * n.sizeScale;
    cmd.borderWidth = img.borderWidth * n.sizeScale;
    cmd.borderColor = img.borderColor;
    cmd.borderColor.a *= n.alpha;
    if (n.clipped) {
        UIRectF shown;
        if (!Intersect(n.world, n.clip, shown)) return;
        cmd.clipped = true;
        cmd.clip = n.clip;
    }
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
    if (n.clipped) {
        UIRectF shown;
        if (!Intersect(n.world, n.clip, shown)) return;
        cmd.clipped = true;
        cmd.clip = n.clip;
    }
    if (cmd.color.a <= kInvisible || cmd.fontSize < 0.5f) return;
    out.push_back(cmd);
}

}  // namespace

float UISystem::ScaleFor(Vec2 windowPixels) {
    if (windowPixels.x <= 0 || windowPixels.y <= 0) return 1;
    return ScreenLayout::For(windowPixels, {}).scale;
}

Vec2 UISystem::CanvasSizeFor(Vec2 windowPixels) {
    if (windowPixels.x <= 0 || windowPixels.y <= 0) return {kRefWidth, kRefHeight};
    return ScreenLayout::For(windowPixels, {}).canvasSize;
}

void UISystem::SetSafeInsets(const SafeInsets& insets) {
    S().insets = insets;
}

SafeInsets UISystem::CurrentSafeInsets() {
    return S().insets;
}

const ScreenLayout& UISystem::Screen() {
    return S().screen;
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

void UISystem::CollectShown(std::vector<Shown>& out, Vec2 windowPixels) {
    LayoutAll(windowPixels);
    const State& s = S();
    out.clear();
    for (size_t i = 0; i < s.nodes.size(); ++i) {
        const Node& n = s.nodes[i];
        if (n.alpha <= kHitAlpha || n.world.w <= 0 || n.world.h <= 0) continue;
        bool draws = false;
        for (size_t g = s.graphicsAt[i]; g < s.graphicsAt[i + 1]; ++g) {
            const UIGraphic* graphic = s.graphics[g];
            if (graphic->color.a <= kHitAlpha) continue;
            if (graphic->IsA(UILabel::StaticType()))
                draws = draws || !static_cast<const UILabel*>(graphic)->text.empty();
            else if (graphic->IsA(UIImage::StaticType()))
                draws = true;
        }
        if (!draws && !n.button) continue;
        UIRectF r = n.world;
        if (n.clipped && !Intersect(r, n.clip, r)) continue;
        const UIRectF window{0, 0, s.canvasSize.x, s.canvasSize.y};
        if (!Intersect(r, window, r)) continue;
        out.push_back({n.go,
                       {r.x * s.scale, r.y * s.scale, r.w * s.scale, r.h * s.scale},
                       n.backdrop,
                       n.button != nullptr});
    }
}

std::unique_ptr<Service> UISystem::MakeService() {
    return std::make_unique<State>();
}

void UISystem::ForgetKeptLayout() {
    State& s = S();
    s.held.Reset();
    s.window = {540, 960};
    s.insets = {};
    s.nodes.clear();
    s.canvases.clear();
    s.hugs.clear();
    s.buttonNodes.clear();
    s.tints.clear();
    s.subtreeEnd.clear();
    s.graphics.clear();
    s.graphicsAt.clear();
    s.canvasComps.clear();
    s.inputs.clear();
    s.inputsAt.clear();
    s.builtVersion = 0;
    s.checking = kCheckByDefault;
}

uint64_t UISystem::LayoutCount() {
    return S().layouts;
}

uint64_t UISystem::Revision(Vec2 windowPixels) {
    LayoutAll(windowPixels);
    return S().revision;
}

void UISystem::SetChecking(bool on) {
    State& s = S();
    if (on && !s.checking) s.builtVersion = 0;  // the next call lays out and reads afresh
    s.checking = on;
}

bool UISystem::Checking() {
    return S().checking;
}

}  // namespace openhouse

// The UI model: anchored rectangles, labels, images, buttons, sliders, vertical layouts and
// the pointer raycast, laid out on the 1080 x 1920 portrait reference canvas.
//
//   auto* label = go->GetComponent<UILabel>();
//   label->SetText("Budget: <color=#7BF000>$300.0K");
//   label->maxVisibleCharacters = 5;           // typewriter reveal
//   button->SetInteractable(false);
//   button->onClick.AddListener(this, &Panel::OnChoose);  // or authored "onClick" bindings
//
// A UI tree hangs under an object with a UICanvas. Every UI object has a UIRect: anchors in
// the parent's rectangle (0..1, origin top left, y down) plus offsets in canvas units; the
// object's transform localPosition (x, y) shifts it (canvas units, y down like the canvas) and
// localScale scales it and everything below it about its pivot, so animations of position and
// scale work on UI as on 3D objects. UIRect::alpha multiplies into everything below it. Only
// active objects are drawn and hit; an object without a UIRect fills its parent.
// Canvases are the topmost objects with a UICanvas in the loaded scenes and the persistent one.
// A canvas is laid out on the window's scene page (screen_layout.h), clear of its insets; a
// UIRect's area puts it on the whole window, the panel page or a centred one instead.
//
// Each frame the engine calls UISystem::HandlePointer after Input::BeginFrame (before the
// game's Update) and UISystem::BuildDrawList while it builds the render frame. Layout results
// (UIRect::worldRect) are only as fresh as the last of those calls, Raycast or
// CollectPressable; the layout is kept between them and redone only when the hierarchy, the
// window or a value it is made from changed (a rect, a UI transform, a layout's or a
// UIFitToText's fields, a fitted label's text, whether a graphic catches the pointer, a
// button's interactable), so asking often is cheap. It learns of a change from the object's
// change stamp (GameObject::Watch), not by reading the values back: write them through the
// setters (SetText, SetAlpha, SetInteractable, SetValue...), the writable transform() or the
// animator, or call TouchValues() on the component after writing a field directly. With
// checking on (UISystem::SetChecking; the default in debug builds) a missed stamp is logged as
// an error. This is not a widget toolkit: no text input, no dragged scrolling (a layout can
// only keep its end in view), no focus navigation, no rotation of UI elements.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/core/type_builder.h"
#include "platform/core/type_registry.h"
#include "platform/scene/render_frame.h"
#include "platform/ui/icon.h"
#include "platform/ui/screen_layout.h"

namespace openhouse {

class Service;

OPENHOUSE_DECLARE_ENUM(TextAlign)
OPENHOUSE_DECLARE_ENUM(TextVAlign)

// The rectangle a UIRect's anchors and offsets work in (see screen_layout.h for the pages).
// A canvas is laid out on the scene page, so everything keeps clear of the window's insets
// unless it asks for the whole window.
enum class UIArea : int32_t {
    Parent = 0,  // the parent's rectangle
    Window = 1,  // the whole window, under the insets and beside the pages: backdrops, fades
    Scene = 2,   // the scene page: the 3D view and what belongs to it (a canvas's own area)
    Panel = 3,   // the panel page: a screen's cards; the scene page in a single column
    Centre = 4,  // a page centred in the safe area: overlays that belong to neither page
};
OPENHOUSE_DECLARE_ENUM(UIArea)

// An authored call: an operation of a component on some object, with an optional argument.
struct PersistentCall {
    OPENHOUSE_RECORD(PersistentCall)
public:
    Handle<GameObject> target;
    std::string component;  // type name on target; empty: the first component with `operation`
    std::string operation;
    std::string argument;  // converted to the operation's argument kind when it takes one
    // Calls the operation now. A missing target, component or operation, or an argument that
    // does not convert, is logged as an error and nothing is called.
    void Invoke() const;
};

class UICanvas : public Component {
    OPENHOUSE_TYPE(UICanvas)
public:
    UICanvas();
    ~UICanvas() override;
    int32_t sortOrder = 0;  // higher draws on top and is hit first
    // Every canvas in existence (shown or not, in any scene), in no order: the layout finds the
    // canvases to draw among them instead of walking every object.
    static const std::vector<UICanvas*>& All();
    // The engine's: the registry of its canvases, made before its scenes.
    static std::unique_ptr<Service> MakeService();
};

// Anchors and offsets for the two-page layout of a wide window, where the portrait ones do not
// fit (a card that filled the room the panel's cards leave in a column).
struct UIPlacement {
    OPENHOUSE_RECORD(UIPlacement)
public:
    bool use = false;  // false: the portrait anchors and offsets hold on both layouts
    Vec2 anchorMin{0, 0}, anchorMax{1, 1};
    Vec2 offsetMin{0, 0}, offsetMax{0, 0};
};

class UIRect : public Component {
    OPENHOUSE_TYPE(UIRect)
public:
    Vec2 anchorMin{0, 0}, anchorMax{1, 1};  // fractions of the parent rect, top-left origin
    Vec2 offsetMin{0, 0}, offsetMax{0, 0};  // canvas units added to the anchored corners
    UIArea area = UIArea::Parent;           // what the anchors are fractions of
    UIPlacement twoPages;                   // replaces the four above on two pages, when used
    Vec2 pivot{0.5f, 0.5f};
    float alpha = 1;             // multiplies into this subtree
    bool blocksRaycasts = true;  // false: nothing in this subtree catches the pointer
    void SetAlpha(float a);
    // Laid out each drawn frame (and on demand by Raycast): canvas units, top-left origin.
    UIRectF worldRect;
};

// The base of what draws. A bare UIGraphic draws nothing but can still catch the pointer
// (an invisible hit area).
class UIGraphic : public Component {
    OPENHOUSE_TYPE(UIGraphic)
public:
    Color color = Color::White();
    bool raycastTarget = false;
};

class UIImage : public UIGraphic {
    OPENHOUSE_TYPE(UIImage)
public:
    std::string picture;     // path below data/, or empty for a plain panel
    Icon icon = Icon::None;  // drawn instead of a picture
    float cornerRadius = 0;  // canvas units
    float shadowSize = 0;    // soft shadow below the panel, canvas units
    float borderWidth = 0;
    Color borderColor{0, 0, 0, 0};
    // A bar's background: where the rect reaches the top or bottom of the safe area, the picture
    // runs on to the window's edge under the inset, with square corners there (the bar's own
    // rectangle, and what it holds, stay clear).
    bool bleed = false;
};

class UILabel : public UIGraphic {
    OPENHOUSE_TYPE(UILabel)
public:
    std::string text;     // rich text: <color=#RRGGBB>, </color>, <b>, </b>
    float fontSize = 48;  // canvas units
    TextAlign align = TextAlign::Left;
    TextVAlign valign = TextVAlign::Middle;
    bool wrap = true;
    int32_t maxVisibleCharacters = -1;  // -1: all
    void SetText(std::string t);
    // Not a layout value: the reveal draws fewer characters of the text laid out whole.
    void SetMaxVisibleCharacters(int32_t n) { maxVisibleCharacters = n; }
    // Visible characters of `text`, tags not counted.
    int32_t CharacterCount() const;
    // Words of the visible text (runs of characters between white space).
    int32_t WordCount() const;
};

class UIButton : public Component {
    OPENHOUSE_TYPE(UIButton)
public:
    bool interactable = true;
    std::vector<PersistentCall> onClickCalls;  // authored
    Event<> onClick;                           // code listeners, after the authored calls
    Handle<UIGraphic> targetGraphic;           // tinted by state; defaults to own graphic
    Color normalColor = Color::White();
    Color pressedColor{0.85f, 0.85f, 0.85f, 1};
    Color disabledColor{0.75f, 0.75f, 0.75f, 0.6f};
    // A click: authored calls, then the code listeners. Does nothing when not interactable.
    void Press();
    void SetInteractable(bool on);
    bool pressedVisual = false;  // held down under the pointer this frame
    // The colour state multiplied into the target graphic's colour when drawn.
    Color CurrentTint() const;
    UIGraphic* ResolvedTargetGraphic() const;
};

class UISlider : public Component {
    OPENHOUSE_TYPE(UISlider)
public:
    float minValue = 0, maxValue = 1, value = 0;
    Handle<UIRect> fillRect;  // stretched from the left to the value's fraction
    // The share of the track the fill covers at minValue (a bar that goes on from where
    // another one, drawn before it, stopped); the value spreads over the rest.
    float fillStart = 0;
    // Clamps into [minValue, maxValue] and moves the fill's right anchor to the fraction.
    void SetValue(float v);
    float NormalizedValue() const;
    void Awake() override { SetValue(value); }
};

// Stacks its active children top to bottom, in child order, from the top padding down.
// A child's height is childHeight when set, else its UIFitToText's, else its own rect's.
class UIVerticalLayout : public Component {
    OPENHOUSE_TYPE(UIVerticalLayout)
public:
    float spacing = 0;              // canvas units between children
    Vec2 padding{0, 0};             // left/right, top/bottom
    bool controlChildWidth = true;  // children span the width minus padding
    float childHeight = 0;          // 0: keep each child's own height
    // When the stack is taller than the container, it moves up so that its last child ends at
    // the bottom padding: a list that always shows its newest entry (a conversation).
    bool scrollToEnd = false;
    // Everything below is drawn and hit only inside the container's rectangle.
    bool clipChildren = false;
};

// Sizes a stacked child of a UIVerticalLayout to a label's text: the child's height becomes
// the text's height at the label's width plus extraHeight, and at least minHeight. `hug`, when
// set, is a rect on the way down to the label that narrows by the width the text leaves
// unused, about its pivot (pivot x 0 keeps its left edge, 1 its right): a bubble that fits its
// message. The label should wrap and stretch with its parents; scales are not taken into
// account. Outside a vertical layout it does nothing.
class UIFitToText : public Component {
    OPENHOUSE_TYPE(UIFitToText)
public:
    Handle<UILabel> label;
    float extraHeight = 0;  // canvas units around the text: margins, a name line
    float minHeight = 0;
    Handle<UIRect> hug;
};

// Lays out every canvas, handles pointer presses on buttons and builds the UI draw list.
class UISystem {
public:
    // Window pixels to canvas units and back: the reference width fitted to the window's
    // pages (ScreenLayout, without insets). A column keeps the reference width and grows taller
    // than 1920 on tall windows; a window wider than 9:16 keeps the reference height and the
    // column is centred in it; two pages side by side keep 1080 units each. The canvas is the
    // whole window in those units: nothing is ever cropped.
    static float ScaleFor(Vec2 windowPixels);
    static Vec2 CanvasSizeFor(Vec2 windowPixels);
    // The window's insets (a notch, a home indicator: window pixels), kept clear from the next
    // layout on. Zero unless a window or a test says otherwise.
    static void SetSafeInsets(const SafeInsets& insets);
    static SafeInsets CurrentSafeInsets();
    // The pages of the last layout (their scale, the 3D view's place).
    static const ScreenLayout& Screen();
    static void Layout(Vec2 windowPixels);
    // The topmost active raycast target under a window-pixel position, or null: an object
    // with a raycast-target graphic or a button, not under a UIRect that blocks no raycasts,
    // visible (alpha above 0.01); the highest canvas first, the last drawn first. Lays out
    // afresh for the window size last given to HandlePointer, BuildDrawList or Layout.
    static GameObject* Raycast(Vec2 windowPos);
    static GameObject* Raycast(Vec2 windowPos, Vec2 windowPixels);
    // Raycast at Input::PointerPosition().
    static bool PointerOverAnyElement();
    // Pointer input to buttons: press on release over the same interactable button.
    static void HandlePointer(Vec2 windowPixels);
    static void BuildDrawList(UIFrame& frame, Vec2 windowPixels);
    // The buttons a player could press now, topmost first, with their centre in window pixels.
    struct Pressable {
        UIButton* button;
        Vec2 center;
    };
    static void CollectPressable(std::vector<Pressable>& out, Vec2 windowPixels);
    // What shows now, in draw order: every visible element that draws something or is a
    // button, its rectangle in window pixels (the part inside the window and its clip), and
    // whether it lies on the whole window (a backdrop, free to run under the insets).
    struct Shown {
        GameObject* go;
        UIRectF rect;
        bool backdrop;
        bool button;
    };
    static void CollectShown(std::vector<Shown>& out, Vec2 windowPixels);
    // The button a hit object belongs to: its own or its nearest ancestor's (enabled ones).
    static UIButton* ButtonOf(GameObject* hit);
    // Lays out from nothing next time: forgets the held button, the window size, the insets and
    // the kept layout, and puts checking back to the build's default (tests compare what is kept
    // with what is made afresh).
    static void ForgetKeptLayout();
    // The engine's: the UI's state, with nothing laid out yet.
    static std::unique_ptr<Service> MakeService();
    // How many times the layout was actually redone since start-up (tests, benchmarks).
    static uint64_t LayoutCount();
    // Lays out as needed and returns a number that rises whenever the layout, what Raycast hits
    // or what CollectPressable would report may have changed since: equal numbers, the same
    // answers (the bot keeps its pressable list while it stays).
    static uint64_t Revision(Vec2 windowPixels);
    // Checking: every layout call also reads every value back and logs an error naming an
    // object whose value changed without a stamp. Slow; on by default in debug builds.
    static void SetChecking(bool on);
    static bool Checking();
};

}  // namespace openhouse

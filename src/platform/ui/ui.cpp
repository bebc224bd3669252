// UI components: registration with the type registry, authored calls, labels, buttons and
// sliders. The per-frame layout, drawing and hit testing live in ui_layout.cpp.
#include "platform/core/service.h"
#include "platform/ui/ui.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "platform/core/log.h"
#include "platform/core/type_builder.h"
#include "platform/ui/rich_text.h"

namespace openhouse {

// Registers the UI types with the type registry and implements what they do outside layout and
// drawing. Fields and operations are exposed by name, so a PersistentCall can find an operation on
// a target object, convert its authored text argument and run it. UIButton::Press runs such calls
// first and the code listeners after. The setters return early on an unchanged value and otherwise
// call TouchValues, the stamp by which the kept layout learns what to place again. Canvases enter
// and leave one shared registry as they are constructed and destroyed, and the layout searches
// that list for the ones to show.
OPENHOUSE_REGISTER_ENUM(TextAlign, "TextAlign", {{"Left", 0}, {"Center", 1}, {"Right", 2}})
OPENHOUSE_REGISTER_ENUM(TextVAlign, "TextVAlign", {{"Top", 0}, {"Middle", 1}, {"Bottom", 2}})
OPENHOUSE_REGISTER_ENUM(UIArea, "UIArea",
                        {{"Parent", 0}, {"Window", 1}, {"Scene", 2}, {"Panel", 3}, {"Centre", 4}})

OPENHOUSE_REGISTER_RECORD(UIPlacement) {
    r.Field("use", &UIPlacement::use);
    r.Field("anchorMin", &UIPlacement::anchorMin);
    r.Field("anchorMax", &UIPlacement::anchorMax);
    r.Field("offsetMin", &UIPlacement::offsetMin);
    r.Field("offsetMax", &UIPlacement::offsetMax);
}

OPENHOUSE_REGISTER_RECORD(PersistentCall) {
    r.Field("target", &PersistentCall::target);
    r.Field("component", &PersistentCall::component);
    r.Field("operation", &PersistentCall::operation);
    r.Field("argument", &PersistentCall::argument);
}

OPENHOUSE_REGISTER(UICanvas, Component) {
    // The layout compares this with the order it was built with on each pass, so changing it
    // rebuilds the node list without needing a stamp.
    r.Field("sortOrder", &UICanvas::sortOrder);
}

// worldRect is not registered because it is a result: Place overwrites it whenever the node is
// laid out.
OPENHOUSE_REGISTER(UIRect, Component) {
    r.Field("anchorMin", &UIRect::anchorMin);
    r.Field("anchorMax", &UIRect::anchorMax);
    r.Field("offsetMin", &UIRect::offsetMin);
    r.Field("offsetMax", &UIRect::offsetMax);
    r.Field("area", &UIRect::area);
    r.Field("twoPages", &UIRect::twoPages);
    r.Field("pivot", &UIRect::pivot);
    r.Field("alpha", &UIRect::alpha);
    r.Field("blocksRaycasts", &UIRect::blocksRaycasts);
    r.Operation("SetAlpha", &UIRect::SetAlpha);
}

OPENHOUSE_REGISTER(UIGraphic, Component) {
    r.Field("color", &UIGraphic::color);
    r.Field("raycastTarget", &UIGraphic::raycastTarget);
}

OPENHOUSE_REGISTER(UIImage, UIGraphic) {
    r.Field("picture", &UIImage::picture).PicturePath();
    r.Field("icon", &UIImage::icon);
    r.Field("cornerRadius", &UIImage::cornerRadius);
    r.Field("shadowSize", &UIImage::shadowSize);
    r.Field("borderWidth", &UIImage::borderWidth);
    r.Field("borderColor", &UIImage::borderColor);
    r.Field("bleed", &UIImage::bleed);
}

OPENHOUSE_REGISTER(UILabel, UIGraphic) {
    r.Field("text", &UILabel::text);
    r.Field("fontSize", &UILabel::fontSize);
    r.Field("align", &UILabel::align);
    r.Field("valign", &UILabel::valign);
    r.Field("wrap", &UILabel::wrap);
    r.Field("maxVisibleCharacters", &UILabel::maxVisibleCharacters);
    r.Operation("SetText", &UILabel::SetText);
    r.Operation("SetMaxVisibleCharacters", &UILabel::SetMaxVisibleCharacters);
}

OPENHOUSE_REGISTER(UIButton, Component) {
    r.Field("interactable", &UIButton::interactable);
    // The registered name "onClick" means the authored list onClickCalls; the C++ member onClick
    // holds the code listeners and is not registered.
    r.Field("onClick", &UIButton::onClickCalls);
    r.Field("targetGraphic", &UIButton::targetGraphic);
    r.Field("normalColor", &UIButton::normalColor);
    r.Field("pressedColor", &UIButton::pressedColor);
    r.Field("disabledColor", &UIButton::disabledColor);
    r.Operation("Press", &UIButton::Press);
    r.Operation("SetInteractable", &UIButton::SetInteractable);
}

OPENHOUSE_REGISTER(UISlider, Component) {
    r.Field("minValue", &UISlider::minValue);
    r.Field("maxValue", &UISlider::maxValue);
    // Registered as a plain field, so writing it neither clamps nor moves the fill; Awake passes
    // the starting value through SetValue for that.
    r.Field("value", &UISlider::value);
    r.Field("fillRect", &UISlider::fillRect);
    r.Field("fillStart", &UISlider::fillStart);
    r.Operation("SetValue", &UISlider::SetValue);
}

OPENHOUSE_REGISTER(UIVerticalLayout, Component) {
    r.Field("spacing", &UIVerticalLayout::spacing);
    r.Field("padding", &UIVerticalLayout::padding);
    r.Field("controlChildWidth", &UIVerticalLayout::controlChildWidth);
    r.Field("childHeight", &UIVerticalLayout::childHeight);
    r.Field("scrollToEnd", &UIVerticalLayout::scrollToEnd);
    r.Field("clipChildren", &UIVerticalLayout::clipChildren);
}

OPENHOUSE_REGISTER(UIFitToText, Component) {
    r.Field("label", &UIFitToText::label).Required();
    r.Field("extraHeight", &UIFitToText::extraHeight);
    r.Field("minHeight", &UIFitToText::minHeight);
    r.Field("hug", &UIFitToText::hug);
}

namespace {

// Every live canvas of the engine's scenes; the engine makes the registry before its scenes and
// ends it after them.
struct CanvasRegistry final : ServiceState<CanvasRegistry> {
    static constexpr const char* kName = "UICanvas";
    std::vector<UICanvas*> all;
};
std::vector<UICanvas*>& Canvases() {
    return CanvasRegistry::Current().all;
}

// The authored argument text as the operation's argument; false when it does not convert.
bool ConvertArgument(const std::string& text, FieldKind kind, OpArg& out) {
    switch (kind) {
        case FieldKind::Bool:
            // Only the words ignore case; anything besides true, false, 1 and 0, such as "yes" or
            // an empty text, is refused.
            if (EqualsNoCase(text, "true") || text == "1")
                out = true;
            else if (EqualsNoCase(text, "false") || text == "0")
                out = false;
            else
                return false;
            return true;
        case FieldKind::Int: {
            // Without this an empty text would pass the end check below and convert to 0.
            if (text.empty()) return false;
            char* end = nullptr;
            // strtol sets errno on failure but does not clear it on success, so a value left by an
            // earlier call would refuse a good number.
            errno = 0;
            long v = std::strtol(text.c_str(), &end, 10);
            // The end check refuses trailing text such as "12px". Where long has 64 bits,
            // 3000000000 parses without an error, and only the range test keeps it from being cut
            // down to 32 bits.
            if (errno != 0 || *end != '\0' || v < INT32_MIN || v > INT32_MAX) return false;
            out = static_cast<int32_t>(v);
            return true;
        }
        case FieldKind::Float: {
            if (text.empty()) return false;
            char* end = nullptr;
            errno = 0;
            float v = std::strtof(text.c_str(), &end);
            // strtof also accepts "inf" and "nan" without an error, so they need the isfinite
            // test.
            if (errno != 0 || *end != '\0' || !std::isfinite(v)) return false;
            out = v;
            return true;
        }
        case FieldKind::String:
            out = text;
            return true;
        default:
            return false;
    }
}

// The first live component in component order wins, and disabled ones count too. found is written
// only on a match, together with the returned component.
Component* FindComponentWithOperation(const GameObject& go, std::string_view op,
                                      const OperationInfo*& found) {
    for (const auto& c : go.components()) {
        if (!c->IsAlive()) continue;
        if (const OperationInfo* info = c->Type().FindOperation(op)) {
            found = info;
            return c.get();
        }
    }
    return nullptr;
}

}  // namespace

void PersistentCall::Invoke() const {
    GameObject* go = target.Get();
    if (!go) {
        Log::Error("UI call " + operation + ": the target object is missing");
        return;
    }
    Component* comp = nullptr;
    const OperationInfo* op = nullptr;
    if (component.empty()) {
        comp = FindComponentWithOperation(*go, operation, op);
        if (!comp) {
            Log::Error("UI call " + operation + ": no component of " + go->name +
                       " has that operation");
            return;
        }
    } else {
        const TypeInfo* type = TypeRegistry::Find(component);
        // An unknown type name and a type the object lacks both end as null here and share one
        // message.
        comp = type ? go->GetComponent(*type) : nullptr;
        if (!comp) {
            Log::Error("UI call " + operation + ": " + go->name + " has no " + component);
            return;
        }
        op = comp->Type().FindOperation(operation);
        if (!op) {
            Log::Error("UI call " + operation + ": " + component + " has no such operation");
            return;
        }
    }
    OpArg arg;
    // An operation that takes no argument ignores any authored text and receives the empty arg.
    if (op->takesArg && !ConvertArgument(argument, op->argKind, arg)) {
        Log::Error("UI call " + operation + ": argument \"" + argument + "\" is not a " +
                   FieldKindName(op->argKind));
        return;
    }
    // Nothing of this record is read after the call, which may add bindings to the list that holds
    // it and so move it in memory.
    op->call(*comp, arg);
}

UICanvas::UICanvas() {
    Canvases().push_back(this);
}

UICanvas::~UICanvas() {
    auto& all = Canvases();
    // erase needs a valid position, which holds because the constructor added this canvas to the
    // same registry.
    all.erase(std::find(all.begin(), all.end(), this));
}

std::unique_ptr<Service> UICanvas::MakeService() {
    return std::make_unique<CanvasRegistry>();
}

const std::vector<UICanvas*>& UICanvas::All() {
    return Canvases();
}

void UIRect::SetAlpha(float a) {
    if (a == alpha) return;
    alpha = a;
    TouchValues();
}

void UILabel::SetText(std::string t) {
    if (t == text) return;
    text = std::move(t);
    TouchValues();
}

void UIButton::SetInteractable(bool on) {
    if (on == interactable) return;
    interactable = on;
    // No rectangle depends on this, but the stamp raises UISystem::Revision, which tells holders
    // of a pressable list that it may be out of date.
    TouchValues();
}

int32_t UILabel::CharacterCount() const {
    return RichTextCharacterCount(text);
}

int32_t UILabel::WordCount() const {
    std::string visible = StripRichText(text);
    int32_t words = 0;
    bool inWord = false;
    // Unsigned, because isspace is undefined for the negative values that bytes above 127 have
    // where char is signed.
    for (unsigned char ch : visible) {
        bool space = std::isspace(ch) != 0;
        // Counts a word at its first character, so repeated, leading or trailing spaces add
        // nothing: " two  words " gives 2.
        if (!space && !inWord) ++words;
        inWord = !space;
    }
    return words;
}

void UIButton::Press() {
    // Tested once: a call that disables the button does not stop the remaining calls or listeners
    // of this click.
    if (!interactable) return;
    // By index: a call may add bindings to this very button.
    for (size_t i = 0; i < onClickCalls.size(); ++i) onClickCalls[i].Invoke();
    onClick.Invoke();
}

UIGraphic* UIButton::ResolvedTargetGraphic() const {
    // A target that was set but no longer resolves gives null instead of falling back to the
    // button's own graphic, so nothing is tinted.
    if (targetGraphic.WasSet()) return targetGraphic.Get();
    return gameObject() ? gameObject()->GetComponent<UIGraphic>() : nullptr;
}

Color UIButton::CurrentTint() const {
    // Disabled wins over pressed.
    if (!interactable) return disabledColor;
    return pressedVisual ? pressedColor : normalColor;
}

float UISlider::NormalizedValue() const {
    float range = maxValue - minValue;
    // An empty or reversed range gives 0, which also avoids dividing by zero.
    return range > 0 ? (value - minValue) / range : 0.0f;
}

void UISlider::SetValue(float v) {
    // Ordering the bounds first keeps the clamp working when minValue is above maxValue.
    float lo = std::fmin(minValue, maxValue), hi = std::fmax(minValue, maxValue);
    value = std::fmin(std::fmax(v, lo), hi);
    if (UIRect* fill = fillRect.Get()) {
        const float start = std::fmin(std::fmax(fillStart, 0.0f), 1.0f);
        // With fillStart 0.25 and a range of 0 to 10, a value of 5 gives 0.25 + 0.75 * 0.5 = 0.625
        // of the track.
        const float x = start + (1 - start) * NormalizedValue();
        // The stamp goes to the fill's object, whose anchor the layout reads, and only when the
        // anchor moves, so repeating a value causes no new layout.
        if (fill->anchorMax.x != x) {
            fill->anchorMax.x = x;
            fill->TouchValues();
        }
    }
}

}  // namespace openhouse

// The Animator component: parameters, state entry, per-frame stepping, track sampling and
// clip events. Controller parsing lives in animator_loader.cpp.
//
// Sections, in order: registration and helpers (track sampling, target paths); the shared
// list of animators and UpdateAll; parameters (triggers, bools, ints); enabling and Play;
// entering states and binding tracks to targets; applying a pose; the per-frame step with
// transitions; clip events.
#include "platform/scene/animator.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "platform/core/log.h"
#include "platform/core/service.h"
#include "platform/core/type_builder.h"

namespace openhouse {

OPENHOUSE_REGISTER(AnimatorController, Asset) {}

// Operations registered here can be found by name through a component's type, which is how
// CallOperation looks them up. A clip event can therefore set or reset a trigger on an Animator
// that sits on the same object.
OPENHOUSE_REGISTER(Animator, Component) {
    r.Field("controller", &Animator::controller);
    r.Field("parametersFrom", &Animator::parametersFrom);
    r.Operation("SetTrigger", &Animator::SetTrigger);
    r.Operation("ResetTrigger", &Animator::ResetTrigger);
}

namespace {

// The engine's animators; it makes the registry before its scenes and ends it after them.
struct Animators final : ServiceState<Animators> {
    static constexpr const char* kName = "Animator";
    // Every constructed animator, in creation order; destroyed ones leave a null until the next
    // update compacts the list, so an update can walk it by index while events create
    // animators.
    std::vector<Animator*> all;
    // True while UpdateAll walks the list. An event that calls UpdateAll again returns at once, so
    // no animator steps twice and the list is not compacted under the running loop.
    bool updating = false;
    int relayDepth = 0;  // how deep a relay to followers is now
};
std::vector<Animator*>& Registry() {
    return Animators::Current().all;
}

// Bit-wise, as the world matrix cache compares transforms: a NaN written again is no change.
template <class T>
bool SameBits(const T& a, const T& b) {
    // Stricter than == for signed zero: 0.0 and -0.0 have different bits and count as a change,
    // which costs one extra write and nothing more.
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

const char* TypeName(AnimatorParameterType t) {
    switch (t) {
        case AnimatorParameterType::Trigger:
            return "trigger";
        case AnimatorParameterType::Bool:
            return "bool";
        case AnimatorParameterType::Int:
            return "int";
    }
    return "?";
}

// Colour tracks tint the object's UI graphic and alpha tracks fade its UI rect. The UI is built
// over the scenes, a room up, so its types are found as the loader finds any type: by their
// registered names. Null for the other properties.
struct LookField {
    // Either both pointers are set or both are null.
    const TypeInfo* type;
    const FieldInfo* field;
};
// The kind has to match because ApplyPose casts the field's address straight to Color* or float*.
// A field of the right name but another kind is treated as not found.
LookField FindLook(const char* typeName, const char* fieldName, FieldKind kind) {
    const TypeInfo* type = TypeRegistry::Find(typeName);
    const FieldInfo* field = type ? type->FindField(fieldName) : nullptr;
    if (!field || field->kind != kind) return {nullptr, nullptr};
    return {type, field};
}
// Both lookups run once, at the first call for any property, and their result is kept, a miss
// included. The UI types must be registered before then. After a miss the returned pointer is
// still not null but its members are, so Bind tests those too.
const LookField* LookFieldOf(AnimatedProperty p) {
    static const LookField color = FindLook("UIGraphic", "color", FieldKind::Color);
    static const LookField alpha = FindLook("UIRect", "alpha", FieldKind::Float);
    if (p == AnimatedProperty::Color) return &color;
    if (p == AnimatedProperty::Alpha) return &alpha;
    return nullptr;
}

// The number of floats a key uses for the property. Sample fills only that many entries of its
// output and leaves the rest unset, so a reader must not go past this count. Rotation has three
// because its keys are Euler angles.
int ComponentCount(AnimatedProperty p) {
    switch (p) {
        case AnimatedProperty::Position:
        case AnimatedProperty::Rotation:
        case AnimatedProperty::Scale:
            return 3;
        case AnimatedProperty::Color:
            return 4;
        case AnimatedProperty::Alpha:
        case AnimatedProperty::Shown:
        case AnimatedProperty::Field:
            return 1;
    }
    return 1;
}

// Needs at least one key, and keys in ascending time. Between two keys the value is linear: with
// 10 at time 0 and 20 at time 2, t = 0.5 gives u = 0.25 and the value 12.5. After the last key its
// value holds.
void Sample(const AnimationTrack& track, float t, float out[4]) {
    const auto& keys = track.keys;
    const int n = ComponentCount(track.property);
    // The last key at or before t; before the first key the first one holds.
    auto after = std::upper_bound(keys.begin(), keys.end(), t,
                                  [](float time, const AnimationKey& k) { return time < k.time; });
    if (after == keys.begin()) {
        std::copy(keys.front().value, keys.front().value + n, out);
        return;
    }
    const AnimationKey& a = *(after - 1);
    // Shown is never blended: ApplyPose compares it with 0.5, so a blend from 0 to 1 would switch
    // halfway between the keys instead of at the second one.
    const bool hold = track.step || track.property == AnimatedProperty::Shown;
    // The time comparison keeps the division below from a zero or negative span.
    if (after == keys.end() || hold || after->time <= a.time) {
        std::copy(a.value, a.value + n, out);
        return;
    }
    const AnimationKey& b = *after;
    const float u = (t - a.time) / (b.time - a.time);
    for (int i = 0; i < n; ++i) out[i] = Lerp(a.value[i], b.value[i], u);
}

// An empty path gives the root itself, so a track can animate the Animator's own object. A name
// that is not found at any step gives null.
GameObject* FindByPath(GameObject* root, const std::vector<std::string>& path) {
    GameObject* at = root;
    for (const auto& name : path) {
        if (!at) return nullptr;
        at = at->FindChild(name);
    }
    return at;
}

}  // namespace

// The index is also the parameter's slot in each animator's values_, which Ready sizes from this
// list. If a name occurs twice the first one wins.
int32_t AnimatorController::FindParameter(const std::string& name) const {
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == name) return static_cast<int32_t>(i);
    return -1;
}

int32_t AnimatorController::FindState(size_t layer, const std::string& name) const {
    if (layer >= layers.size()) return -1;
    const auto& states = layers[layer].states;
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == name) return static_cast<int32_t>(i);
    return -1;
}

// 0 stands for a state without a usable clip. The callers treat that as a state that has no
// length, and test for it before dividing.
float AnimatorController::StateDuration(const AnimatorState& state) const {
    if (state.clip < 0 || state.clip >= static_cast<int32_t>(clips.size())) return 0;
    return clips[state.clip].duration;
}

Animator::Animator() {
    Registry().push_back(this);
}

// The slot is nulled and not erased, because UpdateAll and Relay may be walking the list by index
// when an event destroys an animator; erasing would shift the later ones and skip one.
Animator::~Animator() {
    auto& all = Registry();
    auto it = std::find(all.begin(), all.end(), this);
    if (it != all.end()) *it = nullptr;
}

std::unique_ptr<Service> Animator::MakeService() {
    return std::make_unique<Animators>();
}

// Steps each enabled animator once. The count is taken before the loop, and each entry is read
// again by index, since an event may append to the vector and move its storage.
void Animator::UpdateAll(float deltaTime) {
    Animators& animators = Animators::Current();
    if (animators.updating) return;
    auto& all = animators.all;
    std::erase(all, nullptr);
    animators.updating = true;
    // Animators made by this frame's events start in the next update.
    for (size_t i = 0, n = all.size(); i < n; ++i) {
        Animator* a = all[i];
        // Objects still being built by the loader have not been enabled yet.
        if (a && a->enabledCalled && a->isActiveAndEnabled()) a->Tick(deltaTime);
    }
    animators.updating = false;
}

// Each public entry point comes through here, so run-time state is built on first use and rebuilt
// when the controller asset changes. A rebuild discards parameter values and current states. It
// enters the default states without posing or firing events, so even a getter that triggers it
// runs no operation and shows or hides nothing.
const AnimatorController* Animator::Ready() {
    const AnimatorController* c = controller.Get();
    if (c && c == builtFor_.Get()) return c;
    // Nothing built, nothing to drop.
    if (!c && !builtFor_.WasSet()) return nullptr;
    // Set before the two calls at the end, which read the controller through builtFor_. The three
    // vectors must also have their new sizes by then, as EnterState and Bind index into them.
    builtFor_ = c;
    values_.clear();
    layers_.clear();
    bindings_.clear();
    if (!c) return nullptr;
    values_.resize(c->parameters.size());
    layers_.resize(c->layers.size());
    bindings_.resize(c->layers.size());
    ResetParameters();
    RestartLayers();
    return c;
}

const AnimatorController* Animator::ReadyConst() const {
    // Building the run-time state on first use is invisible to callers.
    return const_cast<Animator*>(this)->Ready();
}

// Each key is logged once per animator, so a mistake repeated every frame gives one line. Problems
// that share a key also share that line: the empty key covers a missing controller in both Lookup
// and Play.
void Animator::Report(const std::string& key, const std::string& message) const {
    if (std::find(reported_.begin(), reported_.end(), key) != reported_.end()) return;
    reported_.push_back(key);
    const GameObject* go = gameObject();
    Log::Error("Animator on '" + (go ? go->name : std::string("?")) + "': " + message);
}

// Gives the slot in values_, or -1 after reporting why there is none. The setters then leave their
// own values alone and the getters return false or 0.
int32_t Animator::Lookup(const std::string& name, AnimatorParameterType type) const {
    const AnimatorController* c = ReadyConst();
    if (!c) {
        Report("", "no controller, parameter '" + name + "' ignored");
        return -1;
    }
    const int32_t i = c->FindParameter(name);
    if (i < 0) {
        Report(name, "no parameter '" + name + "' in " + c->assetId);
        return -1;
    }
    if (c->parameters[i].type != type) {
        Report(name, "parameter '" + name + "' of " + c->assetId + " is a " +
                         TypeName(c->parameters[i].type) + ", not a " + TypeName(type));
        return -1;
    }
    return i;
}

// Copies a value to the animators whose parametersFrom is this one, then on to their followers.
// The value is stored directly, so a follower that lacks the parameter, or has it with another
// type, is passed over without a report. Disabled followers receive it too, and Ready builds their
// state if needed.
void Animator::Relay(const std::string& name, AnimatorParameterType type, int32_t value) const {
    // A chain of followers is followed a few links deep; a loop of them stops there.
    int& depth = Animators::Current().relayDepth;
    // The depth is shared by all nested calls: the first runs at 0 and the last that still copies
    // at 7, so a value travels at most eight links.
    if (depth >= 8) return;
    ++depth;
    auto& all = Registry();
    for (size_t k = 0; k < all.size(); ++k) {
        Animator* a = all[k];
        if (!a || a == this || !a->IsAlive() || a->parametersFrom.Get() != this) continue;
        const AnimatorController* c = a->Ready();
        const int32_t i = c ? c->FindParameter(name) : -1;
        if (i < 0 || c->parameters[i].type != type) continue;
        a->values_[i] = value;
        a->Relay(name, type, value);
    }
    --depth;
}

// The trigger stays set until a transition that tests it is taken, ResetTrigger clears it, or the
// animator is disabled or rebuilt. It is relayed even when this controller has no such parameter,
// since a follower's controller may have it.
void Animator::SetTrigger(const std::string& name) {
    const int32_t i = Lookup(name, AnimatorParameterType::Trigger);
    if (i >= 0) values_[i] = 1;
    Relay(name, AnimatorParameterType::Trigger, 1);
}

void Animator::ResetTrigger(const std::string& name) {
    const int32_t i = Lookup(name, AnimatorParameterType::Trigger);
    if (i >= 0) values_[i] = 0;
    Relay(name, AnimatorParameterType::Trigger, 0);
}

bool Animator::IsTriggerSet(const std::string& name) const {
    const int32_t i = Lookup(name, AnimatorParameterType::Trigger);
    return i >= 0 && values_[i] != 0;
}

void Animator::SetBool(const std::string& name, bool value) {
    const int32_t i = Lookup(name, AnimatorParameterType::Bool);
    if (i >= 0) values_[i] = value ? 1 : 0;
    Relay(name, AnimatorParameterType::Bool, value ? 1 : 0);
}

bool Animator::GetBool(const std::string& name) const {
    const int32_t i = Lookup(name, AnimatorParameterType::Bool);
    return i >= 0 && values_[i] != 0;
}

void Animator::SetInteger(const std::string& name, int32_t value) {
    const int32_t i = Lookup(name, AnimatorParameterType::Int);
    if (i >= 0) values_[i] = value;
    Relay(name, AnimatorParameterType::Int, value);
}

int32_t Animator::GetInteger(const std::string& name) const {
    const int32_t i = Lookup(name, AnimatorParameterType::Int);
    return i >= 0 ? values_[i] : 0;
}

void Animator::ResetParameters() {
    // Reached from OnDisable without Ready(): the controller may have gone since it was built.
    const AnimatorController* built = builtFor_.Get();
    if (!built) return;
    for (size_t i = 0; i < values_.size(); ++i) {
        const auto& p = built->parameters[i];
        // Triggers start cleared whatever default the controller gives; bools and ints take
        // theirs.
        values_[i] = p.type == AnimatorParameterType::Trigger ? 0 : p.defaultValue;
    }
}

// Every layer's defaultState must be a valid index, because EnterState uses it unchecked. Poses
// and entry events wait for the next tick.
void Animator::RestartLayers() {
    const AnimatorController* built = builtFor_.Get();
    if (!built) return;
    for (size_t li = 0; li < layers_.size(); ++li)
        EnterState(li, built->layers[li].defaultState, 0, false);
}

// Parameters are not reset here. A value set while the animator was disabled, or before it was
// first enabled, is still there for the first transition check.
void Animator::OnEnable() {
    // Ready() restarts by itself when it builds; restart here for every later enable.
    const AnimatorController* before = builtFor_.Get();
    if (Ready() && before == builtFor_.Get()) RestartLayers();
}

// Only parameters are cleared. The layers keep their state and time until the next enable, so the
// state can still be asked for while disabled.
void Animator::OnDisable() {
    ResetParameters();
}

// The pose is applied at once, but events at the start time wait for the next tick. With a 2
// second clip, normalizedTime 1.5 becomes 3 seconds: a looping state shows the pose at 1, another
// the pose at 2. Negative values start at 0.
void Animator::Play(const std::string& stateName, int32_t layer, float normalizedTime) {
    const AnimatorController* c = Ready();
    if (!c) {
        Report("", "no controller, cannot play '" + stateName + "'");
        return;
    }
    if (layer < 0 || layer >= static_cast<int32_t>(c->layers.size())) {
        Report("layer " + std::to_string(layer),
               "no layer " + std::to_string(layer) + " in " + c->assetId);
        return;
    }
    const int32_t s = c->FindState(static_cast<size_t>(layer), stateName);
    if (s < 0) {
        Report("state " + stateName, "no state '" + stateName + "' in " + c->assetId);
        return;
    }
    const float duration = c->StateDuration(c->layers[layer].states[s]);
    EnterState(static_cast<size_t>(layer), s, std::max(0.0f, normalizedTime) * duration, false);
    // A disabled animator keeps its pose; its next enable restarts anyway.
    if (isActiveAndEnabled()) ApplyPose(static_cast<size_t>(layer));
}

// Returns a reference, hence the static string for the cases without a state. The name belongs to
// the controller, so copy it if it must outlive that.
const std::string& Animator::CurrentStateName(int32_t layer) const {
    static const std::string none;
    const AnimatorController* c = ReadyConst();
    if (!c || layer < 0 || layer >= static_cast<int32_t>(layers_.size())) return none;
    const int32_t s = layers_[layer].state;
    return s >= 0 ? c->layers[layer].states[s].name : none;
}

bool Animator::IsInState(const std::string& stateName, int32_t layer) const {
    return ReadyConst() && CurrentStateName(layer) == stateName;
}

// Measured from elapsed, which is never wrapped or capped: two and a half loops give 2.5, and a
// clip that holds its end goes on past 1. Exit times rely on this.
float Animator::NormalizedTime(int32_t layer) const {
    const AnimatorController* c = ReadyConst();
    if (!c || layer < 0 || layer >= static_cast<int32_t>(layers_.size())) return 0;
    const LayerRun& run = layers_[layer];
    if (run.state < 0) return 0;
    const float duration = c->StateDuration(c->layers[layer].states[run.state]);
    // A state without length has ended as soon as it starts.
    return duration > 0 ? run.elapsed / duration : 1.0f;
}

// Expects a built controller and a valid state index. With applyAndFire the pose and the events at
// exactly `time` happen now; otherwise entryPending leaves the events, and a pose, to the next
// TickLayer.
void Animator::EnterState(size_t layer, int32_t state, float time, bool applyAndFire) {
    const AnimatorController* built = builtFor_.Get();  // live: callers checked
    const AnimatorState& s = built->layers[layer].states[state];
    const float duration = built->StateDuration(s);
    LayerRun& run = layers_[layer];
    run.state = state;
    run.elapsed = time;
    if (duration <= 0)
        run.time = 0;
    else if (s.loop)
        run.time = std::fmod(time, duration);
    else
        run.time = std::min(time, duration);
    // Raised on every entry, also into the same state. Code that calls out remembers the old
    // number and compares it through StillRunning to see whether a callback changed the state.
    ++run.generation;
    run.entryPending = !applyAndFire;
    Bind(layer);
    if (!applyAndFire) return;
    const uint32_t generation = run.generation;
    if (ApplyPose(layer) && !StillRunning(layer, generation)) return;
    // The layer is read again here and not through `run`, because ApplyPose may have run other
    // components' code. Equal bounds with the start included select only events at exactly this
    // time.
    FireEvents(layer, layers_[layer].time, layers_[layer].time, true);
}

// Resolves each track's object and component once per state entry, so ApplyPose need not search
// every frame. Entry k of the bindings belongs to track k of the clip. An object added under a
// track's path later is not picked up until the state is entered again.
void Animator::Bind(size_t layer) {
    const AnimatorController* built = builtFor_.Get();  // live: callers checked
    const AnimatorState& s = built->layers[layer].states[layers_[layer].state];
    auto& bound = bindings_[layer];
    if (s.clip < 0) {
        bound.clear();
        return;
    }
    const AnimationClip& clip = built->clips[s.clip];
    bound.resize(clip.tracks.size());
    for (size_t k = 0; k < clip.tracks.size(); ++k) {
        const AnimationTrack& track = clip.tracks[k];
        GameObject* go = FindByPath(gameObject(), track.path);
        // resize keeps entries from the previous state's clip, so each is cleared before it is
        // filled; a track whose target is missing must not keep driving the old one.
        bound[k] = TrackBinding{};
        if (!go) {
            Report("path " + track.target, "clip '" + clip.name + "' of " + built->assetId +
                                               " animates '" + track.target +
                                               "', which is not below this object");
            continue;
        }
        bound[k].object = go;
        if (const LookField* look = LookFieldOf(track.property))
            if (look->type && look->field) bound[k].look = go->GetComponent(*look->type);
        if (track.property == AnimatedProperty::Field) {
            int32_t seen = 0;
            for (const auto& c : go->components()) {
                if (!c->IsAlive() || !c->IsA(*track.componentType)) continue;
                // componentIndex counts only live components of the track's type, in the object's
                // order: index 1 picks the second of them.
                if (seen++ == track.componentIndex) {
                    bound[k].component = c.get();
                    break;
                }
            }
            if (!bound[k].component)
                Report("field " + track.target + " " + track.componentType->name,
                       "clip '" + clip.name + "' of " + builtFor_->assetId + " animates " +
                           track.componentType->name + "." + track.field->name + " on '" +
                           track.target + "', which has " +
                           (track.componentIndex == 0
                                ? std::string("no ") + track.componentType->name
                                : "fewer than " + std::to_string(track.componentIndex + 1) +
                                      " of them"));
        }
    }
}

// Writes the clip's values at the layer's current time. True means SetActive was called, and with
// it possibly other components' code, so the caller must check StillRunning before it goes on
// using the layer.
bool Animator::ApplyPose(size_t layer) {
    const AnimatorController* built = builtFor_.Get();  // live: callers checked
    const LayerRun& run = layers_[layer];
    if (run.state < 0) return false;
    const AnimatorState& s = built->layers[layer].states[run.state];
    if (s.clip < 0) return false;
    bool ranCode = false;
    const AnimationClip& clip = built->clips[s.clip];
    const uint32_t generation = run.generation;
    const float t = run.time;
    for (size_t k = 0; k < clip.tracks.size() && k < bindings_[layer].size(); ++k) {
        const AnimationTrack& track = clip.tracks[k];
        const TrackBinding& b = bindings_[layer][k];
        GameObject* go = b.object.Get();
        // The target may have been destroyed since Bind; its track is then skipped and the others
        // still apply.
        if (!go) continue;
        float v[4];
        Sample(track, t, v);
        switch (track.property) {
            // A pose held is written again every frame: only a value that differs is written,
            // so what is kept from it (the UI layout) is not stamped as changed.
            case AnimatedProperty::Position: {
                const Vec3 p{v[0], v[1], v[2]};
                if (!SameBits(std::as_const(*go).transform().localPosition, p))
                    go->transform().localPosition = p;
                break;
            }
            case AnimatedProperty::Rotation: {
                // The three angles are blended separately in Sample and turned into a quaternion
                // only here, so a track from 0 to 360 degrees makes a full turn and not none.
                const Quat q = Quat::Euler(v[0], v[1], v[2]);
                if (!SameBits(std::as_const(*go).transform().localRotation, q))
                    go->transform().localRotation = q;
                break;
            }
            case AnimatedProperty::Scale: {
                const Vec3 p{v[0], v[1], v[2]};
                if (!SameBits(std::as_const(*go).transform().localScale, p))
                    go->transform().localScale = p;
                break;
            }
            case AnimatedProperty::Color:
                if (Component* c = b.look.Get())
                    *static_cast<Color*>(
                        LookFieldOf(track.property)->field->address(static_cast<Object*>(c))) = {
                        v[0], v[1], v[2], v[3]};
                break;
            case AnimatedProperty::Alpha:
                if (Component* c = b.look.Get()) {
                    float& alpha = *static_cast<float*>(
                        LookFieldOf(track.property)->field->address(static_cast<Object*>(c)));
                    if (!SameBits(alpha, v[0])) {
                        alpha = v[0];
                        // The field was written through its address, so the component has to be
                        // told separately that its values changed.
                        c->TouchValues();
                    }
                }
                break;
            case AnimatedProperty::Field:
                if (Component* c = b.component.Get()) {
                    float& field =
                        *static_cast<float*>(track.field->address(static_cast<Object*>(c)));
                    if (!SameBits(field, v[0])) {
                        field = v[0];
                        c->TouchValues();
                    }
                }
                break;
            case AnimatedProperty::Shown: {
                const bool shown = v[0] >= 0.5f;
                // Without this test a held pose would call SetActive every frame.
                if (go->activeSelf() == shown) break;
                go->SetActive(shown);
                ranCode = true;
                // Showing or hiding runs other components' code, which may switch us off.
                if (!StillRunning(layer, generation)) return true;
                break;
            }
        }
    }
    return ranCode;
}

// True when the layer can go on after a callback: the animator is alive and enabled, its
// controller has not been swapped, and the layer has not entered a state since `generation` was
// read.
bool Animator::StillRunning(size_t layer, uint32_t generation) const {
    const AnimatorController* built = builtFor_.Get();
    return IsAlive() && isActiveAndEnabled() && built && built == controller.Get() &&
           layer < layers_.size() && layers_[layer].generation == generation;
}

void Animator::Tick(float deltaTime) {
    if (!Ready()) return;
    for (size_t li = 0; li < layers_.size(); ++li) {
        // Checked before every layer, since events of the layer before may have disabled this
        // animator or changed its controller.
        if (!IsAlive() || !isActiveAndEnabled() || builtFor_.Get() != controller.Get()) return;
        TickLayer(li, deltaTime);
    }
}

// One step of a layer: advance the time, apply the pose, fire the events passed over, then take at
// most one transition. The pose comes before the events, so an operation they call sees the object
// as it is at the new time.
bool Animator::TickLayer(size_t layer, float deltaTime) {
    const AnimatorController* built = builtFor_.Get();  // live: callers checked
    if (layers_[layer].state < 0) return true;
    const uint32_t generation = layers_[layer].generation;
    // The first tick after an entry does not advance the time. It shows the entry pose and fires
    // the events there, so a state's start is not skipped by a long frame. Transitions are still
    // checked below.
    if (layers_[layer].entryPending) {
        layers_[layer].entryPending = false;
        if (ApplyPose(layer) && !StillRunning(layer, generation)) return false;
        const float t = layers_[layer].time;
        if (!FireEvents(layer, t, t, true)) return false;
    } else {
        LayerRun& run = layers_[layer];
        const AnimatorState& s = built->layers[layer].states[run.state];
        const float duration = built->StateDuration(s);
        // A negative speed gives 0, so the state stands still and does not play backwards.
        const float delta = std::max(0.0f, deltaTime * s.speed);
        const float from = run.time;
        run.elapsed += delta;
        int wraps = 0;
        if (duration > 0 && s.loop) {
            const float total = from + delta;
            // Example with a duration of 2, from 1.5 and a delta of 5: the total is 6.5, which
            // makes 3 wraps and a new time of 0.5. The clamp below catches rounding that would
            // land just outside the clip.
            wraps = static_cast<int>(std::floor(total / duration));
            run.time = std::clamp(total - static_cast<float>(wraps) * duration, 0.0f, duration);
        } else {
            // The time stops at the end while elapsed runs on. Later frames then have from equal
            // to `to`, and as FireEvents leaves out the start, an event at the very end fires
            // once.
            run.time = std::min(from + delta, duration);
        }
        const float to = run.time;
        // Game code may have written an animated property since the last frame; the clip wins.
        if (ApplyPose(layer) && !StillRunning(layer, generation)) return false;
        if (delta > 0 && duration > 0) {
            if (wraps == 0) {
                if (!FireEvents(layer, from, to, false)) return false;
            } else {
                // In the example above this fires events after 1.5 up to 2, the loop fires two
                // whole passes, and the last call covers 0 to 0.5. Later passes include 0, since
                // each starts the clip anew. Whole passes stop at seven.
                if (!FireEvents(layer, from, duration, false)) return false;
                // Whole loops inside one frame (a long hitch); a few are enough to keep counts.
                for (int w = 1; w < std::min(wraps, 8); ++w)
                    if (!FireEvents(layer, 0, duration, true)) return false;
                if (!FireEvents(layer, 0, to, true)) return false;
            }
        }
    }
    const int32_t t = PickTransition(layer);
    if (t < 0) return true;
    const AnimatorTransition& tr = built->layers[layer].transitions[t];
    // Triggers are used up only by the transition taken, and before the new state is entered, so
    // an event at its start can set one again. The values are shared by all layers: a later layer
    // no longer sees the trigger in this tick.
    for (const auto& c : tr.conditions)
        if (c.test == AnimatorCondition::Test::TriggerSet) values_[c.parameter] = 0;
    // The new state starts at 0; time left over from the old one is not carried into it.
    EnterState(layer, tr.to, 0, true);
    return StillRunning(layer, layers_[layer].generation);
}

// Bools are stored as 0 or 1, so they are tested with Equals or NotEquals like ints.
bool Animator::Holds(const AnimatorCondition& c) const {
    const int32_t v = values_[c.parameter];
    switch (c.test) {
        case AnimatorCondition::Test::TriggerSet:
            return v != 0;
        case AnimatorCondition::Test::Equals:
            return v == c.value;
        case AnimatorCondition::Test::NotEquals:
            return v != c.value;
        case AnimatorCondition::Test::Greater:
            return v > c.value;
        case AnimatorCondition::Test::Less:
            return v < c.value;
    }
    return false;
}

// Gives the index of the first transition that may be taken, or -1. Order in the file is priority:
// later ones are not looked at once one fits.
int32_t Animator::PickTransition(size_t layer) const {
    const AnimatorController* built = builtFor_.Get();  // live: callers checked
    const AnimatorLayer& data = built->layers[layer];
    const int32_t current = layers_[layer].state;
    const float normalized = NormalizedTime(static_cast<int32_t>(layer));
    // Transitions from any state come first, then the current state's, each in file order.
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t i = 0; i < data.transitions.size(); ++i) {
            const AnimatorTransition& tr = data.transitions[i];
            if (pass == 0 && tr.from != -1) continue;
            if (pass == 1 && tr.from != current) continue;
            // Without this, an any-state transition whose conditions stay true would restart its
            // own target every frame. The restart flag asks for exactly that.
            if (tr.from == -1 && tr.to == current && !tr.restart) continue;
            if (tr.hasExitTime && normalized < tr.exitTime) continue;
            // A transition without conditions passes here, so only its exit time, if it has one,
            // holds it back.
            bool all = true;
            for (const auto& c : tr.conditions) all = all && Holds(c);
            if (all) return static_cast<int32_t>(i);
        }
    }
    return -1;
}

// Fires events after `from` up to and including `to`; includeFrom adds those at `from` itself.
// Adjoining ranges therefore never fire the same event twice. False means a callback stopped the
// layer or changed its state, and the caller must leave it alone.
bool Animator::FireEvents(size_t layer, float from, float to, bool includeFrom) {
    const AnimatorController* built = builtFor_.Get();  // live: callers checked
    const LayerRun& run = layers_[layer];
    const AnimatorState& s = built->layers[layer].states[run.state];
    if (s.clip < 0) return true;
    const AnimationClip& clip = built->clips[s.clip];
    const uint32_t generation = run.generation;
    for (const AnimationEvent& e : clip.events) {
        // Stopping here relies on the clip's events being in ascending time.
        if (e.time > to) break;
        if (e.time < from || (e.time == from && !includeFrom)) continue;
        CallOperation(e);
        if (!StillRunning(layer, generation)) return false;
    }
    return true;
}

// The first live component on this object that has the operation receives the call, and only that
// one. Disabled components count as well.
void Animator::CallOperation(const AnimationEvent& e) {
    const AnimatorController* built = builtFor_.Get();  // live: callers checked
    GameObject* go = gameObject();
    Component* receiver = nullptr;
    const OperationInfo* op = nullptr;
    // Found first and called after: the call may add components to this object.
    for (const auto& c : go->components()) {
        if (!c->IsAlive()) continue;
        if ((op = c->Type().FindOperation(e.operation))) {
            receiver = c.get();
            break;
        }
    }
    if (!receiver) {
        Report("op " + e.operation, "no component here has the operation '" + e.operation +
                                        "' that a clip event of " + built->assetId + " calls");
        return;
    }
    static const OpArg none;
    const OpArg* arg = &none;
    if (op->takesArg) {
        // An event carries its argument in several forms, and the operation's declared kind picks
        // one. Kinds other than bool, int and float get the string.
        switch (op->argKind) {
            case FieldKind::Bool:
                arg = &e.asBool;
                break;
            case FieldKind::Int:
                arg = &e.asInt;
                break;
            case FieldKind::Float:
                arg = &e.asFloat;
                break;
            default:
                arg = &e.asString;
                break;
        }
        // An empty form means the event has no value of that kind; the call is then reported and
        // dropped.
        if (std::holds_alternative<std::monostate>(*arg)) {
            Report("arg " + e.operation, "the argument of the clip event '" + e.operation +
                                             "' does not fit that operation");
            return;
        }
    }
    op->call(*receiver, *arg);
}

}  // namespace openhouse

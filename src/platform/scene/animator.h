// Animator controllers (authored state machines with clips) and the Animator component that
// plays one on a scene object.
//
//   auto* anim = panel->GetComponent<Animator>();   // "controller": { "asset": "animations/x" }
//   anim->SetTrigger("Reveal");                     // consumed by the transition it starts
//   anim->SetInteger("Items", 3);  anim->Play("Idle Gone", 0, 0.0f);
//
// A controller is a data asset loaded from data/animations/**/*.json (format in
// docs/authored-data.md): parameters, layers of states, transitions and clips. Clips move,
// turn, scale, tint, fade and show or hide the animated object and its children, and fire
// events that call registered operations on the animated object's components; they may also
// drive a float field of a component (a blend-shape weight). The engine
// calls Animator::UpdateAll once per frame after routines and delayed calls. There is no
// cross-fading, no blend trees, no root motion and no skinning: a transition switches states
// at once, and a later layer simply overwrites what an earlier one wrote.
//
// Lifecycle: every enable (component or object) restarts each layer in its default state, and
// every disable resets the parameters to their defaults, so re-showing a panel replays its
// entry. A disabled animator keeps the pose it last applied. Controllers are owned by the
// asset database and live as long as the engine; an animator only points at one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/type_registry.h"
#include "platform/scene/asset.h"

namespace openhouse {

class Service;

enum class AnimatorParameterType : int32_t { Trigger, Bool, Int };

struct AnimatorParameter {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Trigger;
    int32_t defaultValue = 0;  // bools as 0 or 1; triggers start unset
};

// Field: a float field of a component on the target, by its registered name.
enum class AnimatedProperty : int32_t { Position, Rotation, Scale, Color, Alpha, Shown, Field };

struct AnimationKey {
    float time = 0;       // seconds from the clip's start
    float value[4] = {};  // as many components as the property has
};

struct AnimationTrack {
    std::string target;             // child path below the animated object, "" for itself
    std::vector<std::string> path;  // target split at '/'
    AnimatedProperty property = AnimatedProperty::Position;
    bool step = false;               // hold each key until the next instead of blending
    std::vector<AnimationKey> keys;  // ascending times, at least one
    // Field tracks: the component type, which of the target's components of that type (0: the
    // first) and its float field.
    const TypeInfo* componentType = nullptr;
    int32_t componentIndex = 0;
    const FieldInfo* field = nullptr;
};

struct AnimationEvent {
    float time = 0;  // seconds from the clip's start
    std::string operation;
    // The authored argument converted for each argument kind an operation may take;
    // monostate where it does not convert.
    OpArg asBool, asInt, asFloat, asString;
};

struct AnimationClip {
    std::string name;
    float duration = 0;  // seconds
    std::vector<AnimationTrack> tracks;
    std::vector<AnimationEvent> events;  // ascending times
};

struct AnimatorCondition {
    enum class Test : int32_t { TriggerSet, Equals, NotEquals, Greater, Less };
    int32_t parameter = -1;  // index into the controller's parameters
    Test test = Test::TriggerSet;
    int32_t value = 0;  // bools as 0 or 1
};

struct AnimatorTransition {
    int32_t from = -1;  // state index, -1 for any state
    int32_t to = 0;
    std::vector<AnimatorCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 1;    // normalised time of `from` at which it may leave (1: the clip's end)
    bool restart = false;  // from any state: may re-enter the state it would leave
};

struct AnimatorState {
    std::string name;
    int32_t clip = -1;  // index into the controller's clips, -1 for none
    float speed = 1;
    bool loop = false;
};

struct AnimatorLayer {
    std::string name;
    int32_t defaultState = 0;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;  // in authored order
};

class AnimatorController final : public Asset {
    OPENHOUSE_TYPE(AnimatorController)
public:
    std::string file;  // where it was read from, for messages
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorLayer> layers;
    std::vector<AnimationClip> clips;
    // The sound ids clip events pass, where each is written (a JSON pointer).
    struct NamedSound {
        std::string pointer, id;
    };
    std::vector<NamedSound> sounds;

    int32_t FindParameter(const std::string& name) const;            // -1 when absent
    int32_t FindState(size_t layer, const std::string& name) const;  // -1 when absent
    float StateDuration(const AnimatorState& state) const;           // seconds, 0 without clip
};

// Reads every data/animations/**/*.json below dataDir, validates it and adds each controller
// to the asset database as "animations/<path without .json>". Errors read
// "<file>: <JSON pointer>: expected ..."; a file with errors adds nothing. False on any error.
bool LoadAnimatorControllers(const std::string& dataDir, std::vector<std::string>& errors);

// Parses one controller from JSON text; used by the loader and by tests. Null with errors.
std::unique_ptr<AnimatorController> ParseAnimatorController(const std::string& jsonText,
                                                            const std::string& file,
                                                            std::vector<std::string>& errors);
// The sound ids that clip events of every loaded controller pass to operations taking one,
// checked against dataDir's sounds. Separate from the loading: the controllers are read
// before the rest of the data, and on the web before the sounds have arrived.
bool CheckClipEventSounds(const std::string& dataDir, std::vector<std::string>& errors);

class Animator final : public Component {
    OPENHOUSE_TYPE(Animator)
public:
    Animator();
    ~Animator() override;

    Handle<AnimatorController> controller;  // authored
    // Authored, optional: every trigger, bool and int set on that animator is set on this one
    // too, when this one's controller has a parameter of that name and type (a face that
    // follows its body's "Happy"). Unknown names are skipped here without a word.
    Handle<Animator> parametersFrom;

    // Parameters by name. An unknown name (or one of another type) logs an error once per
    // name and does nothing. A trigger stays set until a transition consumes it.
    void SetTrigger(const std::string& name);
    void ResetTrigger(const std::string& name);
    bool IsTriggerSet(const std::string& name) const;
    void SetBool(const std::string& name, bool value);
    bool GetBool(const std::string& name) const;
    void SetInteger(const std::string& name, int32_t value);
    int32_t GetInteger(const std::string& name) const;

    // Jumps to a state now, at a fraction of its length, and applies its pose at once; its
    // events at that moment fire in the next update. Unknown states log an error.
    void Play(const std::string& stateName, int32_t layer = 0, float normalizedTime = 0);
    const std::string& CurrentStateName(int32_t layer = 0) const;  // empty without a state
    bool IsInState(const std::string& stateName, int32_t layer = 0) const;
    // Elapsed time of the current state over its length; grows past 1 while a state loops.
    float NormalizedTime(int32_t layer = 0) const;

    void OnEnable() override;
    void OnDisable() override;

    // Advances every active and enabled animator by deltaTime seconds of game time: time runs,
    // tracks are applied, crossed events fire, then at most one transition per layer is taken.
    static void UpdateAll(float deltaTime);
    // The engine's: the registry of its animators, made before its scenes.
    static std::unique_ptr<Service> MakeService();
    void Tick(float deltaTime);

private:
    struct LayerRun {
        int32_t state = -1;
        float time = 0;     // seconds into the clip, wrapped when looping
        float elapsed = 0;  // seconds since entering, for normalised time
        bool entryPending = true;
        uint32_t generation = 0;  // changes on every state entry
    };
    struct TrackBinding {
        Handle<GameObject> object;
        Handle<Component> look;       // colour tracks: the UI graphic; alpha: the UI rect
        Handle<Component> component;  // field tracks
    };

    const AnimatorController* Ready();
    const AnimatorController* ReadyConst() const;
    int32_t Lookup(const std::string& name, AnimatorParameterType type) const;
    // Sets the parameter on the animators that follow this one (parametersFrom).
    void Relay(const std::string& name, AnimatorParameterType type, int32_t value) const;
    void Report(const std::string& key, const std::string& message) const;
    void ResetParameters();
    void RestartLayers();
    void EnterState(size_t layer, int32_t state, float time, bool applyAndFire);
    void Bind(size_t layer);
    // False when it only wrote values (no other code ran, so nothing else can have changed).
    bool ApplyPose(size_t layer);
    bool TickLayer(size_t layer, float deltaTime);
    int32_t PickTransition(size_t layer) const;
    bool Holds(const AnimatorCondition& c) const;
    // Fire events with times in (from, to], or [from, to] when includeFrom; false when an
    // event changed the layer's state or switched this animator off.
    bool FireEvents(size_t layer, float from, float to, bool includeFrom);
    void CallOperation(const AnimationEvent& e);
    bool StillRunning(size_t layer, uint32_t generation) const;

    // What the run-time state below was built for. Weak: a controller freed first (a test's
    // own) must read as gone, not be dereferenced from OnDisable.
    Handle<const AnimatorController> builtFor_;
    std::vector<int32_t> values_;
    std::vector<LayerRun> layers_;
    std::vector<std::vector<TrackBinding>> bindings_;  // per layer, per track of its clip
    mutable std::vector<std::string> reported_;
};

}  // namespace openhouse

// Scene objects, components and the weak handles that refer to them.
//
//   GameObject* go = scene.CreateObject("Door");
//   auto* anim = go->AddComponent<Animator>();
//   Handle<Animator> h = anim;  ...  if (Animator* a = h.Get()) a->SetTrigger("Open");
//
// A Scene owns its root objects, an object owns its children and its components. Destroy()
// takes effect at once for every question the game can ask (handles read as empty, the object
// leaves its parent and its scene's lists), but the memory is released at the end of the
// frame, so raw pointers held on the stack during a frame stay valid until then.
// Handles are weak: they never keep anything alive. Nothing here is thread-safe.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/type_registry.h"

namespace openhouse {

class Scene;
class GameObject;
class Component;
struct RoutineSlot;
class Routine;

struct LifeToken {
    bool alive = true;
};

// Base of everything a handle can point at: scene objects, components, data assets.
class Object {
public:
    Object() : life_(std::make_shared<LifeToken>()) {}
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    bool IsAlive() const { return life_->alive; }
    const std::shared_ptr<LifeToken>& Life() const { return life_; }
    // The exact run-time type, from the type registry.
    virtual const TypeInfo& Type() const = 0;
    bool IsA(const TypeInfo& t) const { return Type().IsA(t); }

protected:
    void MarkDead() { life_->alive = false; }

private:
    std::shared_ptr<LifeToken> life_;
};

// A weak reference: Get() is null once the target has been destroyed.
template <class T>
class Handle {
public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    Handle(T* p) : ptr_(p) {
        if (p) life_ = p->Life();
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Handle(const Handle<U>& o) : Handle(static_cast<T*>(o.Get())) {}

    // The token is shared, not watched: it outlives its object (whose destructor marks it
    // dead) for as long as a handle holds it, so asking costs no reference counting. A
    // moved-from handle keeps its pointer but no token.
    T* Get() const { return (ptr_ && life_ && life_->alive) ? ptr_ : nullptr; }
    T* operator->() const { return Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    // True when this handle was ever set, even if the target is gone since.
    bool WasSet() const { return ptr_ != nullptr; }
    void Reset() { *this = Handle(); }
    friend bool operator==(const Handle& a, const Handle& b) { return a.Get() == b.Get(); }
    friend bool operator==(const Handle& a, const T* b) { return a.Get() == b; }

private:
    T* ptr_ = nullptr;
    std::shared_ptr<LifeToken> life_;
};

struct Transform {
    Vec3 localPosition;
    Quat localRotation;
    Vec3 localScale = Vec3::One();
};

class GameObject final : public Object {
public:
    GameObject(std::string name, Scene* scene);
    ~GameObject() override;
    const TypeInfo& Type() const override;
    static const TypeInfo& StaticType();

    std::string name;
    std::string id;  // authored id, unique within its scene file or prefab instance

    Scene* scene() const { return scene_; }
    GameObject* parent() const { return parent_; }
    const std::vector<std::unique_ptr<GameObject>>& children() const { return children_; }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Showing and hiding. Enabling runs OnEnable of the components that become active,
    // disabling runs OnDisable; an object is active in the hierarchy only if all parents are.
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const;
    void SetActive(bool active);

    // Transform. World values combine every parent's pose. Asking for the writable transform
    // counts as a change of a watched object (see Watch); read through a const object.
    Transform& transform() {
        TouchValues();
        return transform_;
    }
    const Transform& transform() const { return transform_; }
    // Kept between calls and recomputed only when this object's transform or a parent's
    // changed since (the transform is written directly everywhere, so each call compares the
    // local values with the ones the cached matrix was made from).
    Mat4 LocalToWorld() const { return WorldMatrix(); }
    const Mat4& WorldMatrix() const;
    // Renewed whenever WorldMatrix() comes out changed; unique over the process, never 0 once
    // WorldMatrix() has been asked. For caches of values derived from the world matrix.
    uint64_t WorldStamp() const {
        WorldMatrix();
        return worldStamp_;
    }
    Vec3 Position() const;  // world
    Quat Rotation() const;  // world
    void SetPosition(Vec3 world);
    void SetRotation(Quat world);
    Vec3 TransformPoint(Vec3 local) const;
    void LookAt(Vec3 worldTarget, Vec3 worldUp = Vec3::Up());
    // Moves this object under newParent (null: the scene root), keeping the world pose when
    // worldPositionStays, otherwise keeping the local values.
    void SetParent(GameObject* newParent, bool worldPositionStays = true);
    GameObject* FindChild(std::string_view childName) const;  // direct children only

    // Change stamps for results kept between frames (the UI layout): a keeper watches the
    // objects its result is made from, and every later write of a watched object's transform
    // (the writable transform(), the setters) or of its components' values (through their
    // setters, or followed by TouchValues) stamps the object with a new WatchedValuesVersion().
    // A keeper compares stamps with the version it was made at instead of reading the values
    // back. Unwatched objects cost one test per write. Watching lasts for the object's life.
    void Watch() { watched_ = true; }
    bool Watched() const { return watched_; }
    void TouchValues();
    // The version at this object's last stamped change; 0: none since it was first watched.
    uint64_t ValuesStamp() const { return valuesStamp_; }

    template <class T>
    T* AddComponent() {
        return static_cast<T*>(AddComponent(T::StaticType()));
    }
    Component* AddComponent(const TypeInfo& type);  // null for abstract types
    template <class T>
    T* GetComponent() const {
        return static_cast<T*>(GetComponent(T::StaticType()));
    }
    Component* GetComponent(const TypeInfo& type) const;
    // This object first, then its descendants depth-first; inactive ones only on request.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        return static_cast<T*>(GetComponentInChildren(T::StaticType(), includeInactive));
    }
    Component* GetComponentInChildren(const TypeInfo& type, bool includeInactive) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectComponents(T::StaticType(), includeInactive,
                          [&](Component* c) { out.push_back(static_cast<T*>(c)); });
        return out;
    }

    // Kept when scenes are loaded in single mode: moves the object to the persistent scene.
    void DontDestroyOnLoad();

    // Internal: the engine and the scene loader use these.
    void AttachComponent(std::unique_ptr<Component> c);
    GameObject* AdoptChild(std::unique_ptr<GameObject> child);
    std::unique_ptr<GameObject> ReleaseChild(GameObject* child);
    void SetSceneRecursive(Scene* s);
    void SetActiveSilently(bool active) { activeSelf_ = active; }
    template <class F>
    void CollectComponents(const TypeInfo& type, bool includeInactive, F&& f) const;
    void MarkDestroyed();  // handles read as empty from now on
    std::unique_ptr<Component> DetachComponent(Component* c);
    // False while the loader is still filling a freshly built object: lifecycle calls wait
    // until AwakenObjects. Objects made by code are woken at once.
    bool woken = false;

private:
    friend class Scene;
    void PropagateActive(bool becameActive);

    Scene* scene_ = nullptr;
    GameObject* parent_ = nullptr;
    bool activeSelf_ = true;
    bool watched_ = false;
    uint64_t valuesStamp_ = 0;
    Transform transform_;
    // The world matrix cache: the local values and the parent's stamp it was made from, and
    // its own stamp, unique over the process, which a change of the matrix renews.
    mutable Transform worldFrom_;
    mutable Mat4 world_;
    mutable uint64_t worldStamp_ = 0;  // 0: never computed
    mutable uint64_t parentStampSeen_ = 0;
    std::vector<std::unique_ptr<GameObject>> children_;
    std::vector<std::unique_ptr<Component>> components_;
};

class Component : public Object {
public:
    ~Component() override;
    static const TypeInfo& StaticType();

    GameObject* gameObject() const { return gameObject_; }
    Transform& transform() { return gameObject_->transform(); }
    bool enabled() const { return enabled_; }
    void SetEnabled(bool e);
    bool isActiveAndEnabled() const {
        return IsAlive() && enabled_ && gameObject_ && gameObject_->activeInHierarchy();
    }
    template <class T>
    T* GetComponent() const {
        return gameObject_->GetComponent<T>();
    }
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        return gameObject_->GetComponentInChildren<T>(includeInactive);
    }
    // After writing a value a kept result may be made from (a UI field, for one) directly:
    // stamps the object when it is watched. The components' own setters call it.
    void TouchValues() {
        if (gameObject_) gameObject_->TouchValues();
    }

    // Lifecycle, called by the engine. Awake and OnEnable run when the object is created
    // (active ones only), Start before the component's first Update.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

    // Timed routines owned by this component: destroyed with it, never outliving it.
    uint64_t StartRoutine(Routine routine);
    void StopRoutine(uint64_t routineId);
    void StopAllRoutines();
    // Calls the named registered operation of this component after `seconds` of game time.
    void Invoke(std::string_view operation, float seconds);
    bool IsInvoking(std::string_view operation) const;
    void CancelInvoke();

    // Internal bookkeeping for the engine.
    void BindTo(GameObject* go) { gameObject_ = go; }
    bool awoken = false, started = false, enabledCalled = false;
    void MarkDestroyed() { MarkDead(); }

private:
    GameObject* gameObject_ = nullptr;
    bool enabled_ = true;
};

template <class F>
void GameObject::CollectComponents(const TypeInfo& type, bool includeInactive, F&& f) const {
    if (!includeInactive && !activeInHierarchy()) return;
    for (auto& c : components_)
        if (c->IsAlive() && c->IsA(type)) f(c.get());
    for (auto& ch : children_)
        if (ch->IsAlive()) ch->CollectComponents(type, includeInactive, f);
}

// Declares the registry hooks of a component or asset class; pair with OPENHOUSE_REGISTER.
#define OPENHOUSE_TYPE(Class)                            \
public:                                                  \
    static const ::openhouse::TypeInfo& StaticType();    \
    const ::openhouse::TypeInfo& Type() const override { \
        return StaticType();                             \
    }

// Rises whenever objects or components are added, removed, moved, shown, hidden, enabled or
// disabled, so per-frame lists built from the hierarchy know when to be rebuilt.
uint64_t HierarchyVersion();
void TouchHierarchy();

namespace detail {
extern uint64_t g_watchedValuesVersion;
}

// Rises whenever a watched object is stamped (GameObject::Watch): a keeper whose version is
// still this one knows that none of its objects changed.
inline uint64_t WatchedValuesVersion() {
    return detail::g_watchedValuesVersion;
}

inline void GameObject::TouchValues() {
    if (watched_) valuesStamp_ = ++detail::g_watchedValuesVersion;
}

// Destroys an object (and its children) or a component. Safe on null and on the dead.
void Destroy(GameObject* go);
void Destroy(Component* c);

}  // namespace openhouse

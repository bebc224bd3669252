// Objects and components: hierarchy, transforms, activation and the lifecycle calls.
#include "platform/core/object.h"

#include <algorithm>
#include <cstring>

#include "platform/core/log.h"
#include "platform/core/object_home.h"
#include "platform/core/routine.h"
#include "platform/core/type_builder.h"

namespace openhouse {

// Runs the life of game objects and their components: tree links, cached world matrices,
// activation and destruction. A parent owns its children and the ObjectHome takes the roots;
// SetParent and Destroy move that ownership as unique_ptrs. The flags woken, awoken and
// enabledCalled decide which callbacks are due, so that OnEnable and OnDisable alternate.
// Callbacks may change the tree while it is being walked, hence the repeated alive and active
// checks after them.
Object::~Object() {
    life_->alive = false;
}

namespace {
uint64_t g_hierarchyVersion = 1;
ObjectHome* g_home = nullptr;
}  // namespace

ObjectHome* ObjectHome::Current() {
    return g_home;
}
ObjectHome::ObjectHome() {
    g_home = this;
}
ObjectHome::~ObjectHome() {
    // A newer home may have taken the place already; clearing it regardless would leave that one
    // unreachable.
    if (g_home == this) g_home = nullptr;
}

namespace detail {
uint64_t g_watchedValuesVersion = 1;
}  // namespace detail

uint64_t HierarchyVersion() {
    return g_hierarchyVersion;
}
void TouchHierarchy() {
    ++g_hierarchyVersion;
}

// The roots of the type tree are described by hand: they have no base.
const TypeInfo& Component::StaticType() {
    static const TypeInfo& t = TypeBuilder<Component>::Build(
        "Component", nullptr, TypeCategory::Component, [](TypeBuilder<Component>&) {});
    return t;
}

const TypeInfo& GameObject::StaticType() {
    static const TypeInfo& t = TypeBuilder<GameObject>::Build(
        "GameObject", nullptr, TypeCategory::GameObject, [](TypeBuilder<GameObject>&) {});
    return t;
}

const TypeInfo& GameObject::Type() const {
    return StaticType();
}

GameObject::GameObject(std::string n, Scene* scene) : name(std::move(n)), scene_(scene) {}

GameObject::~GameObject() {
    // Children before components, so a child's destructor never sees a half-gone parent.
    children_.clear();
    components_.clear();
}

bool GameObject::activeInHierarchy() const {
    // One switched-off or dead object anywhere up the chain, this one included, makes the answer
    // false.
    for (const GameObject* g = this; g; g = g->parent_)
        if (!g->activeSelf_ || !g->IsAlive()) return false;
    return true;
}

void GameObject::SetActive(bool active) {
    if (active == activeSelf_ || !IsAlive()) return;
    TouchHierarchy();
    // Measured before and after the flag changes: under an inactive parent both are false, so the
    // flag is only remembered and no callback runs.
    bool was = activeInHierarchy();
    activeSelf_ = active;
    bool now = activeInHierarchy();
    if (was != now) PropagateActive(now);
}

void GameObject::PropagateActive(bool becameActive) {
    // Until the object is woken no callback may run, and its children are not visited either.
    if (!woken) return;
    // Index loops: a callback may add components or children.
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        if (!c->IsAlive()) continue;
        if (becameActive) {
            // Awake comes once and before the first OnEnable, and a disabled component gets it
            // too.
            if (!c->awoken) {
                c->awoken = true;
                c->Awake();
            }
            // Awake may have destroyed or disabled the component or switched the object off, so
            // everything is asked again. The flag is set before the call, so a nested switch does
            // not call OnEnable twice.
            if (c->enabled() && !c->enabledCalled && c->IsAlive() && activeInHierarchy()) {
                c->enabledCalled = true;
                c->OnEnable();
            }
        } else if (c->enabledCalled) {
            c->enabledCalled = false;
            c->OnDisable();
        }
        if (becameActive != activeInHierarchy()) return;  // a callback toggled us again
    }
    for (size_t i = 0; i < children_.size(); ++i) {
        GameObject* ch = children_[i].get();
        // A child switched off by itself was inactive before and stays so; it has nothing to be
        // told.
        if (ch->IsAlive() && ch->activeSelf_) ch->PropagateActive(becameActive);
    }
}

namespace {
uint64_t g_worldStamp = 0;

// Bit-wise, so a NaN written twice still counts as unchanged and -0 vs 0 merely recomputes.
bool SameTransform(const Transform& a, const Transform& b) {
    // memcmp compares every byte, and padding bytes could differ between equal values. The ten
    // floats are three for position, four for rotation and three for scale.
    static_assert(sizeof(Transform) == 10 * sizeof(float), "Transform must stay unpadded");
    return std::memcmp(&a, &b, sizeof(Transform)) == 0;
}
}  // namespace

const Mat4& GameObject::WorldMatrix() const {
    // This call must precede the reading of the parent's stamp, because it may renew it. Read
    // earlier, the stamp would be out of date and a moved parent would go unnoticed.
    const Mat4* parentWorld = parent_ ? &parent_->WorldMatrix() : nullptr;
    // Stamps are unique over the process, so a new parent never matches the old one's stamp.
    const uint64_t parentStamp = parent_ ? parent_->worldStamp_ : 0;
    // Stamp 0 means the matrix was never computed. Otherwise the cache holds while neither the
    // parent's stamp nor the own transform has changed.
    if (worldStamp_ != 0 && parentStamp == parentStampSeen_ &&
        SameTransform(transform_, worldFrom_))
        return world_;
    Mat4 local =
        Mat4::TRS(transform_.localPosition, transform_.localRotation, transform_.localScale);
    world_ = parentWorld ? *parentWorld * local : local;
    worldFrom_ = transform_;
    parentStampSeen_ = parentStamp;
    // The new stamp is what makes the children recompute: a child that saw stamp 5 finds 9 here
    // and rebuilds its own matrix on its next call.
    worldStamp_ = ++g_worldStamp;
    return world_;
}

Vec3 GameObject::Position() const {
    return parent_ ? parent_->WorldMatrix().TransformPoint(transform_.localPosition)
                   : transform_.localPosition;
}

Quat GameObject::Rotation() const {
    // Composed from the rotations alone, so scales in the chain do not enter; normalising keeps
    // rounding errors from growing with depth.
    return parent_ ? (parent_->Rotation() * transform_.localRotation).Normalized()
                   : transform_.localRotation;
}

void GameObject::SetPosition(Vec3 world) {
    TouchValues();
    // The world point is taken into the parent's space: under an unrotated, unscaled parent at
    // (10, 0, 0), world (12, 0, 0) is stored as (2, 0, 0).
    transform_.localPosition =
        parent_ ? parent_->WorldMatrix().AffineInverse().TransformPoint(world) : world;
}

void GameObject::SetRotation(Quat world) {
    TouchValues();
    transform_.localRotation =
        parent_ ? (parent_->Rotation().Inverse() * world).Normalized() : world.Normalized();
}

Vec3 GameObject::TransformPoint(Vec3 local) const {
    return WorldMatrix().TransformPoint(local);
}

void GameObject::LookAt(Vec3 target, Vec3 up) {
    Vec3 d = target - Position();
    // A target at the object's own position gives no direction, so the rotation stays as it is.
    if (d.Length() < 1e-6f) return;
    SetRotation(Quat::LookRotation(d, up));
}

static Vec3 LossyScale(const GameObject* g) {
    // Multiplies the scales axis by axis up the chain and ignores rotations: local 2 under a
    // parent of 3 gives 6.
    Vec3 s = Vec3::One();
    for (; g; g = g->parent()) s = Scale(s, g->transform().localScale);
    return s;
}

void GameObject::SetParent(GameObject* newParent, bool worldPositionStays) {
    if (newParent == parent_ || !IsAlive()) return;
    for (GameObject* g = newParent; g; g = g->parent_)
        if (g == this) return;  // would make a cycle
    // The world pose and the activity must be read before the move, as they depend on the old
    // parent.
    Vec3 wp = Position();
    Quat wr = Rotation();
    Vec3 ws = LossyScale(this);
    bool was = activeInHierarchy();

    ObjectHome* home = ObjectHome::Current();
    if (!newParent && !home) return;  // no scene manager to take a root
    std::unique_ptr<GameObject> self =
        parent_ ? parent_->ReleaseChild(this)
                : (scene_ && home ? home->ReleaseRoot(*scene_, this) : nullptr);
    // No owner gave the object up, so the tree is left as it was.
    if (!self) return;
    if (newParent) {
        newParent->AdoptChild(std::move(self));
    } else {
        // ReleaseChild leaves scene_ set, so a former child becomes a root of the scene it was
        // already in. home is not null here, thanks to the check above.
        Scene* target = scene_ ? scene_ : home->ActiveScene();
        home->AdoptRoot(*target, std::move(self));
    }
    if (worldPositionStays) {
        SetPosition(wp);
        SetRotation(wr);
        Vec3 ps = parent_ ? LossyScale(parent_) : Vec3::One();
        TouchValues();
        // Divides the old world scale by the new parent's: 6 under a parent of 3 becomes 2. On an
        // axis where the parent's scale is 0 the world value is kept, avoiding a division by zero.
        transform_.localScale = {ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y,
                                 ps.z != 0 ? ws.z / ps.z : ws.z};
    }
    bool now = activeInHierarchy();
    if (was != now) PropagateActive(now);
}

GameObject* GameObject::FindChild(std::string_view childName) const {
    for (auto& c : children_)
        if (c->IsAlive() && c->name == childName) return c.get();
    return nullptr;
}

Component* GameObject::AddComponent(const TypeInfo& type) {
    // Abstract types have no factory. The category test is also what makes the static_cast below
    // valid.
    if (!type.factory || type.category != TypeCategory::Component) return nullptr;
    std::unique_ptr<Object> o = type.factory();
    auto* c = static_cast<Component*>(o.release());
    AttachComponent(std::unique_ptr<Component>(c));
    // On an object that is inactive or not yet woken the flags stay clear, and Awake is left for a
    // later activation.
    if (woken && activeInHierarchy()) {
        c->awoken = true;
        c->Awake();
        if (c->IsAlive() && c->enabled() && activeInHierarchy()) {
            c->enabledCalled = true;
            c->OnEnable();
        }
    }
    return c;
}

void GameObject::AttachComponent(std::unique_ptr<Component> c) {
    TouchHierarchy();
    c->BindTo(this);
    components_.push_back(std::move(c));
}

Component* GameObject::GetComponent(const TypeInfo& type) const {
    for (auto& c : components_)
        if (c->IsAlive() && c->IsA(type)) return c.get();
    return nullptr;
}

Component* GameObject::GetComponentInChildren(const TypeInfo& type, bool includeInactive) const {
    // The recursion repeats this test for each child, so an inactive branch is skipped whole. The
    // object itself is searched first, then its children depth first.
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    if (Component* c = GetComponent(type)) return c;
    for (auto& ch : children_) {
        if (!ch->IsAlive()) continue;
        if (Component* c = ch->GetComponentInChildren(type, includeInactive)) return c;
    }
    return nullptr;
}

void GameObject::DontDestroyOnLoad() {
    ObjectHome* home = ObjectHome::Current();
    // Only a root can move by itself; for a child, or a root that is already persistent, the call
    // does nothing.
    if (parent_ || !scene_ || !home || scene_ == &home->PersistentScene()) return;
    std::unique_ptr<GameObject> self = home->ReleaseRoot(*scene_, this);
    if (self) home->AdoptRoot(home->PersistentScene(), std::move(self));
}

GameObject* GameObject::AdoptChild(std::unique_ptr<GameObject> child) {
    TouchHierarchy();
    GameObject* c = child.get();
    c->parent_ = this;
    c->SetSceneRecursive(scene_);
    children_.push_back(std::move(child));
    return c;
}

std::unique_ptr<GameObject> GameObject::ReleaseChild(GameObject* child) {
    TouchHierarchy();
    for (auto it = children_.begin(); it != children_.end(); ++it) {
        if (it->get() == child) {
            // Ownership is taken out before the erase, which would otherwise delete the child.
            std::unique_ptr<GameObject> out = std::move(*it);
            children_.erase(it);
            out->parent_ = nullptr;
            return out;
        }
    }
    return nullptr;
}

void GameObject::SetSceneRecursive(Scene* s) {
    scene_ = s;
    for (auto& c : children_) c->SetSceneRecursive(s);
}

void GameObject::MarkDestroyed() {
    TouchHierarchy();
    // Marks the whole branch dead without calling back or freeing anything; Destroy has made the
    // callbacks by then.
    for (auto& c : components_) c->MarkDestroyed();
    for (auto& ch : children_) ch->MarkDestroyed();
    MarkDead();
}

Component::~Component() = default;

void Component::SetEnabled(bool e) {
    if (e == enabled_ || !IsAlive()) return;
    TouchHierarchy();
    enabled_ = e;
    // On an inactive or unwoken object only the flag is stored, and PropagateActive reads it once
    // the object becomes active.
    if (!gameObject_ || !gameObject_->woken || !gameObject_->activeInHierarchy()) return;
    if (e) {
        if (!awoken) {
            awoken = true;
            Awake();
        }
        if (IsAlive() && enabled_ && !enabledCalled) {
            enabledCalled = true;
            OnEnable();
        }
    } else if (enabledCalled) {
        enabledCalled = false;
        OnDisable();
    }
}

uint64_t Component::StartRoutine(Routine routine) {
    RoutineScheduler* s = RoutineScheduler::Current();
    // Without a scheduler or on a dead component nothing starts, and the id returned is 0.
    if (!s || !IsAlive()) return 0;
    return s->Start(*this, std::move(routine));
}

void Component::StopRoutine(uint64_t id) {
    if (RoutineScheduler* s = RoutineScheduler::Current()) s->Stop(id);
}

void Component::StopAllRoutines() {
    if (RoutineScheduler* s = RoutineScheduler::Current()) s->StopAllOf(*this);
}

void Component::Invoke(std::string_view operation, float seconds) {
    RoutineScheduler* s = RoutineScheduler::Current();
    if (!s || !IsAlive()) return;
    // The name is checked now, so an unknown one is logged at the call that gave it and not after
    // the delay.
    if (!Type().FindOperation(operation)) {
        Log::Error("Cannot schedule unknown operation " + std::string(operation) + " on " +
                   Type().name);
        return;
    }
    s->AddDelayedCall(*this, std::string(operation), seconds);
}

bool Component::IsInvoking(std::string_view operation) const {
    RoutineScheduler* s = RoutineScheduler::Current();
    return s && s->HasDelayedCall(*this, std::string(operation));
}

void Component::CancelInvoke() {
    if (RoutineScheduler* s = RoutineScheduler::Current()) s->CancelDelayedCalls(*this);
}

namespace {
void DisableTree(GameObject* go) {
    for (size_t i = 0; i < go->components().size(); ++i) {
        Component* c = go->components()[i].get();
        if (c->enabledCalled) {
            // Cleared before the call, so that a callback which disables or destroys its own
            // component does not get OnDisable a second time.
            c->enabledCalled = false;
            c->OnDisable();
        }
    }
    for (size_t i = 0; i < go->children().size(); ++i) DisableTree(go->children()[i].get());
}
void DestroyTree(GameObject* go) {
    // Children go before their parent's components, so a parent's OnDestroy runs after those below
    // it.
    for (size_t i = 0; i < go->children().size(); ++i) DestroyTree(go->children()[i].get());
    for (size_t i = 0; i < go->components().size(); ++i) {
        Component* c = go->components()[i].get();
        // A component that never had Awake gets no OnDestroy, and one already destroyed by another
        // callback is passed over.
        if (c->awoken && c->IsAlive()) {
            c->StopAllRoutines();
            c->CancelInvoke();
            c->OnDestroy();
        }
    }
}
}  // namespace

void Destroy(GameObject* go) {
    if (!go || !go->IsAlive()) return;
    // OnDisable goes through the whole branch before the first OnDestroy; an inactive branch has
    // no such calls due.
    if (go->woken && go->activeInHierarchy()) DisableTree(go);
    if (!go->IsAlive()) return;  // a callback destroyed it already
    DestroyTree(go);
    if (!go->IsAlive()) return;
    go->MarkDestroyed();
    ObjectHome* home = ObjectHome::Current();
    std::unique_ptr<GameObject> owned =
        go->parent() ? go->parent()->ReleaseChild(go)
                     : (go->scene() && home ? home->ReleaseRoot(*go->scene(), go) : nullptr);
    // The home takes the object over instead of it being deleted here, since Destroy may be
    // running inside one of its own callbacks.
    if (owned && home) home->Bury(std::move(owned));
}

void Destroy(Component* c) {
    if (!c || !c->IsAlive()) return;
    if (c->enabledCalled) {
        c->enabledCalled = false;
        c->OnDisable();
    }
    // OnDisable may itself have destroyed the component; going on would call OnDestroy twice.
    if (!c->IsAlive()) return;
    c->StopAllRoutines();
    c->CancelInvoke();
    if (c->awoken) c->OnDestroy();
    c->MarkDestroyed();
    GameObject* go = c->gameObject();
    ObjectHome* home = ObjectHome::Current();
    // Without a home the component stays in its object's list, marked dead, and GetComponent
    // passes over it.
    if (!go || !home) return;
    home->BuryComponent(go->DetachComponent(c));
}

std::unique_ptr<Component> GameObject::DetachComponent(Component* c) {
    TouchHierarchy();
    for (auto it = components_.begin(); it != components_.end(); ++it) {
        if (it->get() == c) {
            std::unique_ptr<Component> out = std::move(*it);
            components_.erase(it);
            return out;
        }
    }
    return nullptr;
}

}  // namespace openhouse

// Field formatting and picking for the developer overlay.
#include "platform/engine/debug_view.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/core/service.h"
#include "platform/scene/mesh_renderer.h"
#include "platform/scene/scene.h"
#include "platform/ui/ui.h"

namespace openhouse {

namespace {

// "%g" keeps six significant digits and drops trailing zeros: 0.1f prints as 0.1 and 1234567 as
// 1.23457e+06. The longest float text fits well inside the 32 bytes.
std::string Num(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// Each IsA test guards the static_cast below it. A component is named by its object's id plus its
// type name, with "?" as the id when it has no game object.
std::string RefName(Object* o) {
    if (!o) return "null";
    if (o->IsA(GameObject::StaticType()))
        return "{\"object\": \"" + static_cast<GameObject*>(o)->id + "\"}";
    if (o->IsA(Component::StaticType())) {
        auto* c = static_cast<Component*>(o);
        return "{\"object\": \"" + (c->gameObject() ? c->gameObject()->id : std::string("?")) +
               "\", \"component\": \"" + c->Type().name + "\"}";
    }
    if (o->IsA(Asset::StaticType()))
        return "{\"asset\": \"" + static_cast<Asset*>(o)->assetId + "\"}";
    return "?";
}

// Declared ahead because the two functions call each other: a record's fields may be lists, and a
// list's elements may be records.
std::string ValueAt(const FieldInfo& f, void* storage);

std::string RecordValue(const TypeInfo& type, void* rec) {
    std::string out = "{";
    bool first = true;
    type.ForEachField([&](const FieldInfo& f) {
        if (!first) out += ", ";
        first = false;
        // A record field's address function takes the struct itself as owner, so rec is passed on
        // unchanged.
        out += "\"" + f.name + "\": " + ValueAt(f, f.address(rec));
    });
    return out + "}";
}

// s must point at storage of exactly the type that f.kind names, since every case casts without
// checking. Lists and records recurse until they reach plain values.
std::string ValueAt(const FieldInfo& f, void* s) {
    switch (f.kind) {
        case FieldKind::Bool:
            return *static_cast<bool*>(s) ? "true" : "false";
        case FieldKind::Int:
            return std::to_string(*static_cast<int32_t*>(s));
        case FieldKind::Float:
            return Num(*static_cast<float*>(s));
        case FieldKind::String:
            return "\"" + *static_cast<std::string*>(s) + "\"";
        case FieldKind::Vec2: {
            auto* v = static_cast<Vec2*>(s);
            return "[" + Num(v->x) + ", " + Num(v->y) + "]";
        }
        case FieldKind::Vec3: {
            auto* v = static_cast<Vec3*>(s);
            return "[" + Num(v->x) + ", " + Num(v->y) + ", " + Num(v->z) + "]";
        }
        case FieldKind::Rotation: {
            // Shown as three angles rather than the four stored quaternion components.
            Vec3 e = static_cast<Quat*>(s)->EulerAngles();
            return "[" + Num(e.x) + ", " + Num(e.y) + ", " + Num(e.z) + "]";
        }
        case FieldKind::Color: {
            auto* c = static_cast<Color*>(s);
            return "[" + Num(c->r) + ", " + Num(c->g) + ", " + Num(c->b) + ", " + Num(c->a) + "]";
        }
        case FieldKind::Enum: {
            int32_t v = 0;
            // The storage holds some enum type, not an int32_t, so its bytes are copied rather
            // than read through a cast pointer. Registration asserts that the enum is 32 bits
            // wide.
            std::memcpy(&v, s, sizeof v);
            const char* n = f.enumInfo ? f.enumInfo->NameOf(v) : nullptr;
            // A value without a name appears as a bare number, which tells it apart from the
            // quoted names.
            return n ? "\"" + std::string(n) + "\"" : std::to_string(v);
        }
        case FieldKind::ObjectRef:
        case FieldKind::ComponentRef:
        case FieldKind::AssetRef:
            return RefName(f.getRef ? f.getRef(s) : nullptr);
        case FieldKind::Record:
            return RecordValue(f.refType(), s);
        case FieldKind::List: {
            std::string out = "[";
            size_t n = f.listSize(s);
            for (size_t i = 0; i < n; ++i) {
                if (i) out += ", ";
                // The shared element description has no address of its own to use here; listAt
                // supplies each entry's storage. An empty list gives "[]".
                out += ValueAt(*f.element, f.listAt(s, i));
            }
            return out + "]";
        }
    }
    return "?";
}

// Where a ray (origin o, direction d, in the primitive's unit space) first meets the shape's
// bounds: the unit cube, or the unit square for planes. Good enough to tell props apart.
bool HitUnitShape(PrimitiveShape shape, Vec3 o, Vec3 d, float& tHit) {
    if (shape == PrimitiveShape::Plane) {
        // A ray nearly parallel to the plane would divide by almost zero below, so it counts as a
        // miss.
        if (std::fabs(d.y) < 1e-9f) return false;
        // The plane lies at y = 0: from o.y = 2 with d.y = -1, t is 2. Either face can be hit, but
        // nothing at or behind the origin.
        float t = -o.y / d.y;
        Vec3 p = o + d * t;
        if (t <= 0 || std::fabs(p.x) > 0.5f || std::fabs(p.z) > 0.5f) return false;
        tHit = t;
        return true;
    }
    // The interval [tMin, tMax] is where the ray lies inside every slab tested so far. Starting at
    // 0 leaves out what is behind the origin.
    float tMin = 0, tMax = 1e30f;
    const float oc[3] = {o.x, o.y, o.z}, dc[3] = {d.x, d.y, d.z};
    for (int i = 0; i < 3; ++i) {
        // Parallel to this pair of faces: the ray is either between them for its whole length,
        // which leaves the interval alone, or never.
        if (std::fabs(dc[i]) < 1e-12f) {
            if (std::fabs(oc[i]) > 0.5f) return false;
            continue;
        }
        // With o.z = -2 and d.z = 1 the faces are met at 1.5 and 2.5, so the box is entered at
        // 1.5. A negative direction meets them in the other order, hence the swap.
        float t1 = (-0.5f - oc[i]) / dc[i], t2 = (0.5f - oc[i]) / dc[i];
        if (t1 > t2) std::swap(t1, t2);
        tMin = std::max(tMin, t1);
        tMax = std::min(tMax, t2);
        if (tMin > tMax) return false;
    }
    // tMin still 0 means that the ray starts inside the box or on its surface. That is no hit, so
    // a shape enclosing the camera does not hide what lies beyond it.
    if (tMin <= 0) return false;
    tHit = tMin;
    return true;
}

}  // namespace

std::string DebugView::FieldValue(const FieldInfo& field, void* owner) {
    return ValueAt(field, field.address(owner));
}

std::string DebugView::Describe(const GameObject* go) {
    if (!go || !go->IsAlive()) return "(nothing picked)\n";
    std::string out =
        go->name + "  [" + go->id + "]" + (go->activeInHierarchy() ? "" : " (hidden)") + "\n";
    Vec3 p = go->Position();
    out += "  position " + Num(p.x) + ", " + Num(p.y) + ", " + Num(p.z) + "\n";
    for (auto& c : go->components()) {
        if (!c->IsAlive()) continue;
        out += c->Type().name + (c->enabled() ? "" : " (off)") + "\n";
        // The address functions cast the void* back to Object* before going down to the
        // component's type, so the pointer must be converted to Object* first.
        Object* self = c.get();
        c->Type().ForEachField([&](const FieldInfo& f) {
            out += "  " + f.name + ": " + FieldValue(f, static_cast<void*>(self)) + "\n";
        });
    }
    return out;
}

GameObject* DebugView::Pick(Vec2 pointer, Vec2 window, const RenderView& view) {
    return Pick(pointer, UIRectF{0, 0, window.x, window.y}, 1, view);
}

GameObject* DebugView::Pick(Vec2 pointer, const UIRectF& viewport, float topShare,
                            const RenderView& view) {
    // UI comes before any scene object, and is tested with the pointer as given, even when the
    // viewport is empty.
    if (GameObject* ui = UISystem::Raycast(pointer)) return ui;
    if (viewport.w <= 0 || viewport.h <= 0) return nullptr;
    // The pointer's ray in world space, from the camera's vertical field of view, in the whole
    // (taller) view that the viewport shows the top of.
    const float share = topShare > 0 && topShare < 1 ? topShare : 1;
    // With share 0.5 and a viewport 400 high, the whole view is 800 high, so a pointer at the
    // viewport's bottom edge gets ndcY 0, the middle of the camera's view.
    const Vec2 whole{viewport.w, viewport.h / share};
    const float px = pointer.x - viewport.x, py = pointer.y - viewport.y;
    float ndcX = px / whole.x * 2 - 1, ndcY = 1 - py / whole.y * 2;
    float t = std::tan(view.fieldOfViewDeg * kDegToRad * 0.5f);
    // The field of view is vertical, so x is widened by the whole view's aspect ratio. The camera
    // looks along +z.
    Vec3 dirCam{ndcX * t * whole.x / whole.y, ndcY * t, 1};
    Vec3 dir = (view.rotation * dirCam).Normalized();
    GameObject* best = nullptr;
    float bestT = 1e30f;
    auto consider = [&](const Scene& scene) {
        for (auto& root : scene.roots()) {
            for (MeshRenderer* r : root->GetComponentsInChildren<MeshRenderer>()) {
                if (!r->isActiveAndEnabled()) continue;
                // The ray in the primitive's unit space: the same parameter t as in the world.
                Mat4 toLocal =
                    (r->gameObject()->LocalToWorld() * Mat4::TRS(r->offset, r->rotation, r->size))
                        .AffineInverse();
                // d must stay unnormalised: its length carries the renderer's scale, and that
                // keeps t comparable between renderers of different sizes.
                Vec3 o = toLocal.TransformPoint(view.position), d = toLocal.TransformVector(dir);
                float t = 0;
                // On equal distances the renderer found first stays picked, so the persistent
                // scene, searched first, wins ties.
                if (!HitUnitShape(r->shape, o, d, t) || t >= bestT) continue;
                bestT = t;
                best = r->gameObject();
            }
        }
    };
    consider(SceneManager::PersistentScene());
    for (auto& s : SceneManager::LoadedScenes()) consider(*s);
    return best;
}

namespace {
// Constructing this makes it the current state through ServiceState, so the flag lasts as long as
// the service and starts closed with each new one.
struct Overlay final : ServiceState<Overlay> {
    static constexpr const char* kName = "DebugView";
    bool open = false;
};
}  // namespace

std::unique_ptr<Service> DebugView::MakeService() {
    return std::make_unique<Overlay>();
}

bool DebugView::OverlayOpen() {
    // Current() stops the program when no service has been made, so neither this call nor the
    // setter may run before then.
    return Overlay::Current().open;
}
void DebugView::SetOverlayOpen(bool open) {
    Overlay::Current().open = open;
}

}  // namespace openhouse

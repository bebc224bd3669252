// Virtual camera poses, live-camera choice and the brain's blends.
#include "platform/scene/camera.h"

#include <algorithm>

#include "platform/core/service.h"

namespace openhouse {

// Cameras and brains enter a shared registry when constructed and leave it when destroyed, so the
// registry must outlive both. Tick picks the live camera from it, compares it with the one taken
// before, and either copies its pose or mixes it with the view kept from the moment of the change.
// View then packs the stored pose for drawing, so it shows the result of the last Tick.
OPENHOUSE_REGISTER_ENUM(BlendStyle, "BlendStyle", {{"Cut", 0}, {"EaseInOut", 1}})

OPENHOUSE_REGISTER(VirtualCamera, Component) {
    r.Field("priority", &VirtualCamera::priority);
    r.Field("fieldOfView", &VirtualCamera::fieldOfView);
    r.Field("follow", &VirtualCamera::follow);
    r.Field("lookAt", &VirtualCamera::lookAt);
    r.Field("followOffset", &VirtualCamera::followOffset);
}

OPENHOUSE_REGISTER(CameraBrain, Component) {
    r.Field("defaultBlendStyle", &CameraBrain::defaultBlendStyle);
    r.Field("defaultBlendDuration", &CameraBrain::defaultBlendDuration);
    r.Field("nearClip", &CameraBrain::nearClip);
    r.Field("farClip", &CameraBrain::farClip);
    r.Field("skyTop", &CameraBrain::skyTop);
    r.Field("skyHorizon", &CameraBrain::skyHorizon);
    r.Field("cutFrom", &CameraBrain::cutFrom);
}

namespace {

// Every live camera and brain of the engine's scenes; the engine makes the registry before the
// scenes and ends it after them.
struct Registry final : ServiceState<Registry> {
    static constexpr const char* kName = "Cameras";
    std::vector<VirtualCamera*> cameras;
    std::vector<CameraBrain*> brains;
    uint64_t enableCounter = 0;  // the newest enabled camera wins a tie
};
std::vector<VirtualCamera*>& Cameras() {
    return Registry::Current().cameras;
}
std::vector<CameraBrain*>& Brains() {
    return Registry::Current().brains;
}

float SmoothStep(float u) {
    u = std::clamp(u, 0.0f, 1.0f);
    return u * u * (3 - 2 * u);
}

}  // namespace

std::unique_ptr<Service> VirtualCamera::MakeService() {
    return std::make_unique<Registry>();
}

VirtualCamera::VirtualCamera() {
    Cameras().push_back(this);
}
VirtualCamera::~VirtualCamera() {
    std::erase(Cameras(), this);
}

const std::vector<VirtualCamera*>& VirtualCamera::All() {
    return Cameras();
}

void VirtualCamera::OnEnable() {
    // Counts from 1, and enabling a camera again gives it a new, larger number, which moves it
    // ahead of others of equal priority.
    enableOrder_ = ++Registry::Current().enableCounter;
}

CameraPose VirtualCamera::Pose() const {
    CameraPose p;
    p.fieldOfViewDeg = fieldOfView;
    const GameObject* go = gameObject();
    if (const GameObject* f = follow.Get())
        p.position = f->Position() + followOffset;
    else if (go)
        p.position = go->Position();
    if (const GameObject* t = lookAt.Get()) {
        // Measured from the position chosen above, so follow and its offset must be applied first.
        // A target at practically the same point gives no direction to look in, and the object's
        // own rotation is used instead.
        const Vec3 towards = t->Position() - p.position;
        p.rotation = towards.Length() > 1e-6f ? Quat::LookRotation(towards)
                                              : (go ? go->Rotation() : Quat::Identity());
    } else if (go) {
        p.rotation = go->Rotation();
    }
    return p;
}

CameraBrain::CameraBrain() {
    Brains().push_back(this);
}
CameraBrain::~CameraBrain() {
    std::erase(Brains(), this);
}

CameraBrain* CameraBrain::Main() {
    // With several usable brains, the one constructed first wins.
    for (CameraBrain* b : Brains())
        if (b->isActiveAndEnabled()) return b;
    return nullptr;
}

VirtualCamera* CameraBrain::LiveCamera() {
    VirtualCamera* best = nullptr;
    for (VirtualCamera* c : Cameras()) {
        if (!c->IsCandidate()) continue;
        // For priorities 10, 20, 20 with enable orders 5, 2, 3, the second camera beats the first
        // on priority and the third beats the second on order; the 5 never counts.
        if (!best || c->priority > best->priority ||
            (c->priority == best->priority && c->EnableOrder() > best->EnableOrder()))
            best = c;
    }
    return best;
}

void CameraBrain::Tick(float deltaTime) {
    VirtualCamera* live = LiveCamera();
    // The first Tick takes its pose directly, since there is no earlier view to blend from.
    if (!hasPose_) {
        // Nothing shown yet: start where the live camera is, or at the brain's own object.
        hasPose_ = true;
        if (live) {
            pose_ = live->Pose();
        } else if (const GameObject* go = gameObject()) {
            pose_.position = go->Position();
            pose_.rotation = go->Rotation();
        }
        active_ = live;
        return;
    }
    if (live != active_.Get()) {
        const VirtualCamera* previous = active_.Get();
        bool leavesWithCut = false;
        for (const auto& c : cutFrom)
            leavesWithCut = leavesWithCut || (previous && c.Get() == previous);
        // Also reached when the live camera is lost: active_ becomes null and blending stops,
        // while pose_ keeps the last view.
        active_ = live;
        // The style and duration are read now, so a cut asked for in this frame applies.
        blending_ = live && !leavesWithCut && defaultBlendStyle == BlendStyle::EaseInOut &&
                    defaultBlendDuration > 0;
        if (blending_) {
            // pose_ is what was last shown, perhaps halfway through another blend, so interrupting
            // a blend causes no jump. The duration is copied, so later changes to the default
            // leave this blend alone.
            from_ = pose_;
            blendElapsed_ = 0;
            blendDuration_ = defaultBlendDuration;
        }
    } else if (blending_) {
        // A negative step counts as zero, so a blend cannot run backwards.
        blendElapsed_ += std::max(0.0f, deltaTime);
    }
    // Without a live camera the last view stays.
    if (!live) return;
    // Read afresh each Tick, so a blend heads for where a moving camera is now.
    const CameraPose target = live->Pose();
    if (blending_ && blendElapsed_ >= blendDuration_) blending_ = false;
    if (!blending_) {
        pose_ = target;
        return;
    }
    // blendDuration_ is above zero here, as a blend starts only with a positive duration. At 0.5
    // of 2 seconds, u is 0.25 and s is 0.15625, so a field of view going from 50 to 60 stands at
    // 51.5625.
    const float s = SmoothStep(blendElapsed_ / blendDuration_);
    pose_.position = Lerp(from_.position, target.position, s);
    pose_.rotation = Slerp(from_.rotation, target.rotation, s);
    pose_.fieldOfViewDeg = Lerp(from_.fieldOfViewDeg, target.fieldOfViewDeg, s);
}

RenderView CameraBrain::View() const {
    RenderView v;
    // Before the first Tick the brain's own object supplies the position and rotation, and the
    // field of view stays at RenderView's default.
    if (hasPose_) {
        v.position = pose_.position;
        v.rotation = pose_.rotation;
        v.fieldOfViewDeg = pose_.fieldOfViewDeg;
    } else if (const GameObject* go = gameObject()) {
        v.position = go->Position();
        v.rotation = go->Rotation();
    }
    v.nearClip = nearClip;
    v.farClip = farClip;
    v.skyTop = skyTop;
    v.skyHorizon = skyHorizon;
    return v;
}

}  // namespace openhouse

// blendshapes: the renderer found before the first frame, the weight set every frame.
#include "presentation/blendshapes.h"

#include "platform/core/log.h"
#include "platform/core/type_builder.h"

namespace openhouse {

OPENHOUSE_REGISTER(blendshapes, Component) {
    r.Field("intTarget", &blendshapes::intTarget);
    r.Field("value", &blendshapes::value);
}

void blendshapes::Start() {
    skinMR = GetComponent<SkinnedMeshRenderer>();
    if (!skinMR) Log::Error("blendshapes on '" + gameObject()->name + "': no SkinnedMeshRenderer");
}

void blendshapes::Update() {
    if (SkinnedMeshRenderer* r = skinMR.Get()) r->SetBlendShapeWeight(intTarget, value);
}

}  // namespace openhouse

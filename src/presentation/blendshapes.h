// Drives one blend-shape weight of its object's skinned mesh renderer, every frame.
//
//   { "type": "blendshapes", "fields": { "intTarget": 0, "value": 0 } }
//   // an animation clip writes `value`: { "property": "field", "component": "blendshapes",
//   //                                     "field": "value", "keys": [...] }
//
// `value` is in the renderer's percent (0 to 100). One component drives one shape; a face with
// a smile and a frown carries two. The renderer is taken before the first frame; without one
// the component reports it once and does nothing.
#pragma once

#include <cstdint>

#include "platform/core/object.h"
#include "platform/scene/skinned_mesh_renderer.h"

namespace openhouse {

class blendshapes final : public Component {
    OPENHOUSE_TYPE(blendshapes)
public:
    Handle<SkinnedMeshRenderer> skinMR;
    int32_t intTarget = 0;  // the blend shape's number in the mesh
    float value = 0;        // its weight, percent

    void Start() override;
    void Update() override;
};

}  // namespace openhouse

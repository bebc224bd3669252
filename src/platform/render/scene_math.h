// Small pieces of geometry the scene pass and its shadows share: matrix columns, boxes, the
// light's frame. Internal to platform/render; no GL.
#pragma once

#include <algorithm>
#include <cmath>

#include <glm/glm.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/core/math.h"

namespace openhouse::scene_math {

inline glm::mat4 ToGlm(const Mat4& m) {
    return glm::make_mat4(m.m);
}
inline glm::vec3 Column(const Mat4& m, int c) {
    return {m.m[c * 4 + 0], m.m[c * 4 + 1], m.m[c * 4 + 2]};
}
inline glm::vec3 Column(const float* m, int c) {
    return {m[c * 4 + 0], m[c * 4 + 1], m[c * 4 + 2]};
}

// The eight corners of a box.
inline void Corners(const glm::vec3& lo, const glm::vec3& hi, glm::vec3 out[8]) {
    for (int i = 0; i < 8; ++i)
        out[i] = {(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
}

// A box in another frame given by a rigid matrix: the box around the transformed corners.
inline void TransformBox(const glm::mat4& m, const glm::vec3& lo, const glm::vec3& hi,
                         glm::vec3& outLo, glm::vec3& outHi) {
    const glm::vec3 centre = (lo + hi) * 0.5f, half = (hi - lo) * 0.5f;
    const glm::vec3 c = glm::vec3(m * glm::vec4(centre, 1));
    const glm::mat3 r(m);
    const glm::vec3 reach =
        glm::abs(r[0]) * half.x + glm::abs(r[1]) * half.y + glm::abs(r[2]) * half.z;
    outLo = c - reach;
    outHi = c + reach;
}

// The light's view: looking along the light from `toLight`'s side of `centre`, with a world up
// that is not parallel to it.
inline glm::mat4 LightView(glm::vec3 toLight, glm::vec3 centre) {
    const glm::vec3 up = std::fabs(toLight.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    const glm::vec3 f = -toLight;
    const glm::vec3 s = glm::normalize(glm::cross(f, up));
    const glm::vec3 u = glm::cross(s, f);
    glm::mat4 v(1);
    v[0][0] = s.x, v[1][0] = s.y, v[2][0] = s.z;
    v[0][1] = u.x, v[1][1] = u.y, v[2][1] = u.z;
    v[0][2] = -f.x, v[1][2] = -f.y, v[2][2] = -f.z;
    v[3][0] = -glm::dot(s, centre);
    v[3][1] = -glm::dot(u, centre);
    v[3][2] = glm::dot(f, centre);
    return v;
}

}  // namespace openhouse::scene_math

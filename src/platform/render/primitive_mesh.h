// Triangle meshes of the unit primitive shapes, built on the CPU once at start-up (no GL).
//
//   MeshData box = BuildPrimitiveMesh(PrimitiveShape::Box);
//   upload(box.vertices, box.indices);        // the renderer keeps one GPU copy per shape
//
// Shapes follow PrimitiveShape's sizes. Flat faces (box, roof, plane, caps, cone base) get
// their own vertices so edges stay crisp; round sides share smooth normals. Every triangle
// is wound so that Cross(b - a, c - a) points out of the shape (the renderer accounts for the
// left-handed view). Segment counts are low on purpose: the game's look is low-poly. The far
// detail halves the round shapes' segments, for things small on screen and for shadows.
#pragma once

// Only the window programs (src/app, the drawing tests, the benchmarks) see the back-ends: the
// game and the engine services build without them, and this stops a stray include at once.
#ifndef OPENHOUSE_BACKEND
#error "GL and SDL back-end headers are for the window programs only, not for game code"
#endif

#include <cstdint>
#include <vector>

#include "platform/core/math.h"
#include "platform/scene/render_frame.h"

namespace openhouse {

struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<uint16_t> indices;  // triangle list
};

inline constexpr int kPrimitiveShapeCount = static_cast<int>(PrimitiveShape::Cone) + 1;

enum class MeshDetail : int32_t { Full, Far };

MeshData BuildPrimitiveMesh(PrimitiveShape shape, MeshDetail detail = MeshDetail::Full);

}  // namespace openhouse

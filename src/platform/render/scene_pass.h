// The 3D part of a frame: sky gradient, then the frame's primitives lit by its one light,
// with a soft shadow map around what the camera looks at.
//
//   ScenePass scene;  scene.Init(&textures, &error);   // with a current GL context
//   scene.Draw(frame, widthPx, heightPx, targetFbo);    // colour and depth of targetFbo
//
// World and view conventions are RenderFrame's: left-handed, +Y up, cameras look along +Z.
// Opaque items are drawn in the frame's order, see-through ones (colour alpha below 1)
// after them from far to near without writing depth. Owns its GL programs, meshes and the
// shadow map; pictures come from the TextureCache it is given.
#pragma once

#include <epoxy/gl.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "platform/render/primitive_mesh.h"
#include "platform/render_frame.h"

namespace openhouse {

class TextureCache;

class ScenePass {
public:
    bool Init(TextureCache* textures, std::string* error);
    void Draw(const RenderFrame& frame, int widthPx, int heightPx, GLuint targetFbo);
    void Shutdown();

    void SetShadows(bool on) { shadowsWanted_ = on; }
    bool Shadows() const { return shadowsWanted_ && shadowFbo_ != 0; }

private:
    struct GpuMesh {
        GLuint vao = 0, vbo = 0, ibo = 0;
        GLsizei indexCount = 0;
    };
    struct Camera {
        glm::mat4 view, projection, viewProjection;
        glm::vec3 position, forward;
        float nearClip, farClip;
    };

    Camera MakeCamera(const RenderView& v, int w, int h) const;
    // The light's view of the shadow casters the camera can see; false when there are none.
    bool FitShadow(const RenderFrame& frame, const Camera& cam, glm::vec3 toLight,
                   glm::mat4& lightViewProjection, float& texelWorld) const;
    void DrawShadowMap(const RenderFrame& frame, const glm::mat4& lightViewProjection);
    void DrawSky(const RenderFrame& frame, const Camera& cam);
    void DrawItems(const RenderFrame& frame, const Camera& cam, bool shadows,
                   const glm::mat4& lightViewProjection, float texelWorld);
    void DrawOne(const DrawItem& item);

    TextureCache* textures_ = nullptr;
    GLuint sceneProgram_ = 0, skyProgram_ = 0, depthProgram_ = 0, emptyVao_ = 0;
    struct {
        GLint model, normalMatrix, viewProjection, color, picture, unlit, toLight, lightColor,
            ambient, skyFill, groundFill, cameraPosition, fogColor, fogRange, shadowMap,
            lightViewProjection, shadowOn, shadowTexel;
    } u_{};
    struct {
        GLint inverse, top, horizon;
    } sky_{};
    struct {
        GLint model, lightViewProjection;
    } depth_{};
    std::array<GpuMesh, kPrimitiveShapeCount> meshes_{};
    GLuint shadowFbo_ = 0, shadowTexture_ = 0;
    bool shadowsWanted_ = true;
    // Per-frame scratch, kept so steady frames do not allocate.
    std::vector<std::pair<float, size_t>> transparent_;
};

}  // namespace openhouse

// Draws Dear ImGui's draw lists (the UI, the developer overlay) with one GL program of ours,
// and owns the font atlas texture as a single channel.
//
//   DrawDataRenderer ui;  ui.Init(&error);                 // with a current GL context
//   ui.UploadFontAtlas(&atlas);                           // after the atlas is built
//   ... ui.Draw(lists.End(), widthPx, heightPx);          // see UiLists
//
// In place of ImGui's OpenGL backend: the program is built in Init (not on the first
// frame), the atlas takes a quarter of the memory (red channel only, read as white with
// coverage in alpha through the texture swizzle), and nothing is saved and restored around
// the draw: it leaves blending on and scissoring off, with the last texture bound.
// A vertex and an index buffer serve the whole frame; three such pairs take turns, keeping
// their storage.
// Textures named by draw commands are GL texture names.
#pragma once

// Only the window programs (src/app, the drawing tests, the benchmarks) see the back-ends: the
// game and the engine services build without them, and this stops a stray include at once.
#ifndef OPENHOUSE_BACKEND
#error "GL and SDL back-end headers are for the window programs only, not for game code"
#endif

#include "platform/render/gl_api.h"

#include <cstddef>
#include <string>

struct ImDrawData;
struct ImFontAtlas;

namespace openhouse {

// Makes the bound single-channel texture read as white with the channel as alpha
// (RGBA = 1,1,1,R): by swizzle where the GL has it, else the UI shader reads it so.
void SwizzleCoverageToAlpha();

class DrawDataRenderer {
public:
    bool Init(std::string* error);
    // Uploads the built atlas, points it at the texture and frees the atlas's CPU pixels.
    void UploadFontAtlas(ImFontAtlas* atlas);
    void Draw(const ImDrawData* data, int widthPx, int heightPx);
    void Shutdown();
    GLuint FontTexture() const { return fontTexture_; }

private:
    struct Buffers {
        GLuint vao = 0, vbo = 0, ibo = 0;
        size_t vertexCapacity = 0, indexCapacity = 0;  // bytes
    };
    static constexpr int kBuffers = 3;
    Buffers buffers_[kBuffers];
    int ring_ = 0;
    GLuint program_ = 0, fontTexture_ = 0;
    GLint scaleLoc_ = -1, textureLoc_ = -1, coverageLoc_ = -1;
};

}  // namespace openhouse

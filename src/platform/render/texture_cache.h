// Pictures for materials and UI images, loaded once per path and kept until Clear().
//
//   TextureCache cache;  cache.SetRoot(dataDir);
//   const GpuTexture& t = cache.Get("pictures/brick.png");   // relative to the data folder
//   glBindTexture(GL_TEXTURE_2D, t.id);
//
// A picture that cannot be read is reported once in the log and drawn as plain white, so the
// material's colour still shows. Needs a current GL context; owns the GL textures it made.
#pragma once

// Only the window programs (src/app, the drawing tests, the benchmarks) see the back-ends: the
// game and the engine services build without them, and this stops a stray include at once.
#ifndef OPENHOUSE_BACKEND
#error "GL and SDL back-end headers are for the window programs only, not for game code"
#endif

#include "platform/render/gl_api.h"

#include <string>
#include <unordered_map>

namespace openhouse {

struct GpuTexture {
    GLuint id = 0;
    int width = 1, height = 1;
};

class TextureCache {
public:
    TextureCache() = default;
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;
    ~TextureCache() = default;  // GL objects go in Clear(), while the context is current

    void SetRoot(const std::string& dataDir) { root_ = dataDir; }
    const GpuTexture& Get(const std::string& path);
    const GpuTexture& White();
    void Clear();
    size_t Size() const { return textures_.size(); }

private:
    std::string root_;
    GpuTexture white_;
    std::unordered_map<std::string, GpuTexture> textures_;
};

}  // namespace openhouse

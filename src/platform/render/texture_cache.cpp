// Picture loading with stb_image and upload with mipmaps.
#include "platform/render/texture_cache.h"

#include <stb_image.h>

#include <cstring>
#include <vector>

#include "platform/core/log.h"

namespace openhouse {
namespace {

GLuint Upload(const unsigned char* rgba, int w, int h, bool mipmaps) {
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    if (mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
    return id;
}

}  // namespace

const GpuTexture& TextureCache::White() {
    if (!white_.id) {
        // Sampled like a picture (mipmapped, repeating), so shaders need no variant for it.
        const unsigned char px[4] = {255, 255, 255, 255};
        white_.id = Upload(px, 1, 1, true);
    }
    return white_;
}

const GpuTexture& TextureCache::Get(const std::string& path) {
    auto it = textures_.find(path);
    if (it != textures_.end()) return it->second.id ? it->second : White();

    std::string full = path;
    if (!path.empty() && path[0] != '/')
        full = (root_.empty() ? std::string(".") : root_) + "/" + path;
    int w = 0, h = 0, channels = 0;
    unsigned char* pixels = stbi_load(full.c_str(), &w, &h, &channels, 4);
    GpuTexture tex;
    if (pixels) {
        // GL's first row is the bottom one. Flipped here rather than with stb's switch, which
        // is global and would flip every other image the process reads.
        const size_t row = static_cast<size_t>(w) * 4;
        std::vector<unsigned char> swap(row);
        for (int y = 0; y < h / 2; ++y) {
            unsigned char* a = pixels + static_cast<size_t>(y) * row;
            unsigned char* b = pixels + static_cast<size_t>(h - 1 - y) * row;
            std::memcpy(swap.data(), a, row);
            std::memcpy(a, b, row);
            std::memcpy(b, swap.data(), row);
        }
        tex.id = Upload(pixels, w, h, true);
        tex.width = w;
        tex.height = h;
        stbi_image_free(pixels);
    } else {
        Log::Error("Cannot read picture " + full + " (" + stbi_failure_reason() +
                   "); drawing it plain");
    }
    // A failed path is remembered too, so it is reported once and not retried every frame.
    auto& slot = textures_.emplace(path, tex).first->second;
    return slot.id ? slot : White();
}

void TextureCache::Clear() {
    for (auto& [path, tex] : textures_)
        if (tex.id) glDeleteTextures(1, &tex.id);
    textures_.clear();
    if (white_.id) glDeleteTextures(1, &white_.id);
    white_ = {};
}

}  // namespace openhouse

// Picture loading (libspng, through platform/scene/media_files.h) and upload with mipmaps.
#include "platform/render/texture_cache.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/scene/media_files.h"

namespace openhouse {
namespace {

// Expects w * h * 4 tightly packed bytes, bottom row first. The new texture stays bound to
// GL_TEXTURE_2D and the unpack alignment stays at 1, so a caller that had another texture bound
// must bind it again.
GLuint Upload(const unsigned char* rgba, int w, int h, bool mipmaps) {
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // A mipmap filter on a texture with only level 0 would leave it incomplete, so the filter
    // follows `mipmaps`.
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

// The key is the path as passed, before the root is added, so a later SetRoot() does not reload
// entries already held. References stay valid as the map grows, until Clear().
const GpuTexture& TextureCache::Get(const std::string& path) {
    auto it = textures_.find(path);
    if (it != textures_.end()) return it->second.id ? it->second : White();

    std::string full = path;
    // With root "data", "pictures/brick.png" becomes "data/pictures/brick.png"; a path starting
    // with '/' is used unchanged.
    if (!path.empty() && path[0] != '/')
        full = (root_.empty() ? std::string(".") : root_) + "/" + path;
    Picture picture;
    std::string why;
    GpuTexture tex;
    if (LoadPicture(full, picture, why)) {
        // GL's first row is the bottom one.
        const size_t row = static_cast<size_t>(picture.width) * 4;
        unsigned char* pixels = picture.rgba.data();
        // Swaps rows in place from both ends: with height 5, rows 0 and 4, then 1 and 3, while row
        // 2 stays.
        for (int y = 0; y < picture.height / 2; ++y)
            std::swap_ranges(pixels + static_cast<size_t>(y) * row,
                             pixels + static_cast<size_t>(y + 1) * row,
                             pixels + static_cast<size_t>(picture.height - 1 - y) * row);
        tex.id = Upload(pixels, picture.width, picture.height, true);
        tex.width = picture.width;
        tex.height = picture.height;
    } else {
        Log::Error("Cannot read picture " + full + " (" + why + "); drawing it plain");
    }
    // A failed path is remembered too, so it is reported once and not retried every frame.
    auto& slot = textures_.emplace(path, tex).first->second;
    return slot.id ? slot : White();
}

// Needs the GL context current, and ends every reference handed out. Resetting white_ brings its
// id back to 0, so White() uploads it anew on next use.
void TextureCache::Clear() {
    for (auto& [path, tex] : textures_)
        if (tex.id) glDeleteTextures(1, &tex.id);
    textures_.clear();
    if (white_.id) glDeleteTextures(1, &white_.id);
    white_ = {};
}

}  // namespace openhouse

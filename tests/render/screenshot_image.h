// A saved screenshot read back as RGB, for drawing checks.
//
//   Image img = Image::Load(path);   // img.px is null when the file could not be read
//   Color c = img.At(x, y);
#pragma once

#include <stb/stb_image.h>

#include <algorithm>
#include <memory>
#include <string>

#include "platform/core/math.h"
#include "platform/scene/render_frame.h"

namespace openhouse {

struct Image {
    int w = 0, h = 0;
    std::unique_ptr<unsigned char, void (*)(void*)> px{nullptr, stbi_image_free};
    static Image Load(const std::string& path) {
        Image img;
        int channels = 0;
        img.px.reset(stbi_load(path.c_str(), &img.w, &img.h, &channels, 3));
        return img;
    }
    Color At(int x, int y) const {
        const unsigned char* p = px.get() + (static_cast<size_t>(y) * w + x) * 3;
        return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, 1};
    }
    // Canvas units to pixels, with the fit of the 1080 x 1920 reference canvas.
    float Scale() const { return std::min(w / 1080.0f, h / 1920.0f); }
    int CountIn(UIRectF r, bool (*match)(Color)) const {
        const float s = Scale();
        int n = 0;
        for (int y = static_cast<int>(r.y * s); y < static_cast<int>((r.y + r.h) * s); ++y)
            for (int x = static_cast<int>(r.x * s); x < static_cast<int>((r.x + r.w) * s); ++x)
                n += match(At(x, y)) ? 1 : 0;
        return n;
    }
};

}  // namespace openhouse

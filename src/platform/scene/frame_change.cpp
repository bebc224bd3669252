// The frame's digest, word by word, and the drawn-or-kept decision built on it.
#include "platform/scene/frame_change.h"

#include <cstring>
#include <string>

namespace openhouse {
namespace {

// A new field in these records changes their size: it must join the digest below, or a frame
// that differs only in it would keep the old picture. (Sizes with 64-bit pointers and the
// GNU library's strings; the web build's library lays strings out otherwise.)
#if UINTPTR_MAX == UINT64_MAX && defined(__GLIBCXX__)
static_assert(sizeof(RenderView) == 72 && sizeof(RenderLight) == 48, "digest the new field");
static_assert(sizeof(DrawItem) == 80 && sizeof(MeshItem) == 80, "digest the new field");
static_assert(sizeof(Material) == 88 && sizeof(MeshGeometry) == 72, "digest the new field");
static_assert(sizeof(UIDrawCmd) == 152 && sizeof(UIFrame) == 40, "digest the new field");
static_assert(sizeof(RenderFrame) == 256 && sizeof(StillItems) == 32, "digest the new field");
#endif

// Words are dealt round to four lanes, so the multiplications of neighbouring words overlap.
// Each lane's step is a bijection of its state for a given word (xor, an odd multiplier, an
// xorshift), and so is each step of folding the lanes together: two streams that differ in
// one word at the same place always end apart.
class Digest {
public:
    void Word(uint64_t w) {
        uint64_t& h = lanes_[next_++ & 3];
        h = (h ^ w) * kOdd;
        h ^= h >> 32;
    }
    void Int(int64_t v) { Word(static_cast<uint64_t>(v)); }
    // Floats two to a word, by their bits: -0 and 0 differ, which only costs a draw.
    void Floats(const float* f, size_t n) {
        size_t i = 0;
        for (; i + 1 < n; i += 2) {
            uint64_t w;
            std::memcpy(&w, f + i, sizeof w);
            Word(w);
        }
        if (i < n) {
            uint32_t last;
            std::memcpy(&last, f + i, sizeof last);
            Word(last);
        }
    }
    void Of(Vec2 v) { Floats(&v.x, 2); }
    void Of(Vec3 v) { Floats(&v.x, 3); }
    void Of(Quat q) { Floats(&q.x, 4); }
    void Of(Color c) { Floats(&c.r, 4); }
    void Of(const Mat4& m) { Floats(m.m, 16); }
    void Of(const UIRectF& r) { Floats(&r.x, 4); }
    void Of(float f) { Floats(&f, 1); }
    // The length first, so "ab" + "c" and "a" + "bc" differ.
    void Text(std::string_view s) {
        Word(s.size());
        size_t i = 0;
        for (; i + 8 <= s.size(); i += 8) {
            uint64_t w;
            std::memcpy(&w, s.data() + i, sizeof w);
            Word(w);
        }
        if (i < s.size()) {
            uint64_t w = 0;
            std::memcpy(&w, s.data() + i, s.size() - i);
            Word(w);
        }
    }
    // A null pointer and an empty text draw alike (nothing), but a count of one keeps them apart.
    void Text(const std::string* s) {
        Word(s ? 1 : 0);
        if (s) Text(std::string_view(*s));
    }
    uint64_t Value() const {
        uint64_t h = next_;
        for (uint64_t lane : lanes_) {
            h = (h ^ lane) * kOdd;
            h ^= h >> 29;
        }
        return h;
    }

private:
    static constexpr uint64_t kOdd = 0x9E3779B97F4A7C15ull;
    uint64_t lanes_[4] = {0x6A09E667F3BCC908ull, 0xBB67AE8584CAA73Bull, 0x3C6EF372FE94F82Bull,
                          0xA54FF53A5F1D36F1ull};
    uint64_t next_ = 0;
};

void AddMaterial(Digest& d, const Material* m) {
    // Not the id: the renderer never reads it, and it is the longest part.
    d.Word(m ? 1 : 0);
    if (!m) return;
    d.Of(m->color);
    d.Text(std::string_view(m->picture));
    d.Word(m->unlit);
}

void AddUi(Digest& d, const UIFrame& ui) {
    d.Of(ui.scale);
    d.Of(ui.canvasSize);
    d.Word(ui.cmds.size());
    for (const UIDrawCmd& c : ui.cmds) {
        d.Int(static_cast<int32_t>(c.kind));
        d.Of(c.rect);
        d.Of(c.color);
        d.Of(c.cornerRadius);
        d.Word(c.squareTop);
        d.Word(c.squareBottom);
        d.Of(c.shadowSize);
        d.Of(c.borderWidth);
        d.Of(c.borderColor);
        d.Of(c.gradientBottom);
        d.Text(c.text);
        d.Of(c.fontSize);
        d.Int(static_cast<int32_t>(c.align));
        d.Int(static_cast<int32_t>(c.valign));
        d.Int(c.maxVisibleCharacters);
        d.Word(c.wrap);
        d.Word(c.iconCodepoint);
        d.Text(c.picture);
        d.Word(c.clipped);
        d.Of(c.clip);
    }
}

}  // namespace

uint64_t FrameDigest(const RenderFrame& frame, const FrameSurround& around) {
    Digest d;
    d.Int(around.widthPx);
    d.Int(around.heightPx);
    d.Int(around.samples);
    d.Of(around.renderScale);
    d.Word(around.overlayOpen);
    if (around.overlayOpen) d.Text(around.overlayText);

    const RenderView& v = frame.view;
    d.Of(v.position);
    d.Of(v.rotation);
    d.Of(v.fieldOfViewDeg);
    d.Of(v.nearClip);
    d.Of(v.farClip);
    d.Of(v.skyTop);
    d.Of(v.skyHorizon);
    const RenderLight& l = frame.light;
    d.Of(l.direction);
    d.Of(l.color);
    d.Of(l.intensity);
    d.Of(l.ambient);

    d.Word(frame.items.size());
    for (const DrawItem& item : frame.items) {
        d.Int(static_cast<int32_t>(item.shape));
        d.Of(item.world);
        AddMaterial(d, item.material);
    }
    // The kept list by its version alone: it is renewed whenever anything in the list changes,
    // which is what keeps a street of thousands of still items out of every frame's digest.
    d.Word(frame.still ? frame.still->version : 0);
    d.Word(frame.still ? frame.still->items.size() : 0);
    d.Word(frame.meshes.size());
    for (const MeshItem& mesh : frame.meshes) {
        // The vertices are the geometry's revision: it changes whenever they do.
        const MeshGeometry* g = mesh.geometry;
        d.Word(g ? g->id : 0);
        d.Word(g ? g->revision : 0);
        d.Word(g ? g->indices.size() : 0);
        d.Of(g ? g->radius : 0.0f);
        d.Of(mesh.world);
        AddMaterial(d, mesh.material);
    }
    AddUi(d, frame.ui);
    d.Of(frame.sceneViewport);
    d.Of(frame.sceneTopShare);
    d.Of(frame.fadeOverlay);
    return d.Value();
}

bool FrameChange::NeedsDraw(const RenderFrame& frame, const FrameSurround& around,
                            bool inputArrived) {
    const uint64_t digest = FrameDigest(frame, around);
    if (known_ && !inputArrived && digest == last_) {
        ++kept_;
        return false;
    }
    last_ = digest;
    known_ = true;
    ++drawn_;
    return true;
}

}  // namespace openhouse

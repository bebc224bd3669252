// TrueType horizontal metrics with every read bounded by the file.
#include "platform/ui/font_metrics.h"

#include <cstring>

namespace openhouse {
namespace {

// Big-endian reads that fail, rather than read on, past the end.
class Bytes {
public:
    Bytes(const uint8_t* p, size_t n) : p_(p), n_(n) {}
    // The offset is checked first, so the subtraction cannot wrap, whereas adding the two could
    // overflow on a huge offset. With 10 bytes, a read of 2 at 8 passes and one at 9 fails.
    bool Has(size_t at, size_t count) const { return at <= n_ && count <= n_ - at; }
    // On failure v keeps its old value. GlyphOf relies on this: it ignores some results and lets
    // its glyph stay 0.
    bool U16(size_t at, uint32_t& v) const {
        if (!Has(at, 2)) return false;
        v = static_cast<uint32_t>(p_[at]) << 8 | p_[at + 1];
        return true;
    }
    bool I16(size_t at, int32_t& v) const {
        uint32_t u = 0;
        if (!U16(at, u)) return false;
        // The narrowing to 16 bits brings the sign back: 0xFF38 reads as -200, not 65336.
        v = static_cast<int16_t>(static_cast<uint16_t>(u));
        return true;
    }
    bool U32(size_t at, uint32_t& v) const {
        uint32_t hi = 0, lo = 0;
        if (!U16(at, hi) || !U16(at + 2, lo)) return false;
        v = hi << 16 | lo;
        return true;
    }
    // Unchecked, unlike the reads above: call Has for the whole range before using the pointer.
    const uint8_t* At(size_t at) const { return p_ + at; }
    size_t size() const { return n_; }

private:
    const uint8_t* p_;
    size_t n_;
};

struct Table {
    size_t offset = 0, length = 0;
};

// Scans the table directory for the tag; the first match decides, so a match that reaches outside
// the file fails instead of searching on.
bool FindTable(const Bytes& f, const char tag[4], Table& out) {
    uint32_t count = 0;
    if (!f.U16(4, count)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        // A 12-byte header, then 16-byte records with the tag at 0, the offset at 8 and the length
        // at 12; record 2 starts at byte 44.
        const size_t record = 12 + 16 * static_cast<size_t>(i);
        uint32_t offset = 0, length = 0;
        if (!f.Has(record, 16) || !f.U32(record + 8, offset) || !f.U32(record + 12, length))
            return false;
        if (std::memcmp(f.At(record), tag, 4) != 0) continue;
        if (!f.Has(offset, length)) return false;
        out = {offset, length};
        return true;
    }
    return false;
}

}  // namespace

bool FontMetrics::Read(std::string_view text) {
    // Dropping the old font before any check means that each early return leaves Loaded false and
    // GlyphOf answering 0.
    map_.clear();
    advances_.clear();
    format_ = 0;
    const Bytes f(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    uint32_t version = 0;
    // The versions stb_truetype takes: TrueType 1.0, "true", "typ1", "OTTO" and "1\0\0\0".
    if (!f.U32(0, version) ||
        (version != 0x00010000u && version != 0x74727565u && version != 0x74797031u &&
         version != 0x4F54544Fu && version != 0x31000000u))
        return false;
    Table head, hhea, hmtx, maxp, cmap;
    // "head" only has to be present; nothing is read from it.
    if (!FindTable(f, "head", head) || !FindTable(f, "hhea", hhea) || !FindTable(f, "hmtx", hmtx) ||
        !FindTable(f, "maxp", maxp) || !FindTable(f, "cmap", cmap))
        return false;
    int32_t ascent = 0, descent = 0;
    uint32_t longMetrics = 0, glyphs = 0;
    // The minimum lengths cover the last field read in each table: two bytes at 34 in "hhea" and
    // two at 4 in "maxp".
    if (hhea.length < 36 || maxp.length < 6 || !f.I16(hhea.offset + 4, ascent) ||
        !f.I16(hhea.offset + 6, descent) || !f.U16(hhea.offset + 34, longMetrics) ||
        !f.U16(maxp.offset + 4, glyphs))
        return false;
    // Descent is normally negative, so 800 and -200 give a height of 1000.
    const int32_t height = ascent - descent;
    // At least one long metric means glyph 0 sets an advance for later glyphs to inherit, and that
    // advances_ ends up non-empty, which is what Loaded tests. Each long metric takes 4 bytes.
    if (height <= 0 || longMetrics == 0 || longMetrics > glyphs ||
        hmtx.length < 4 * static_cast<size_t>(longMetrics))
        return false;

    // The character map stb_truetype picks: the last Unicode one, Microsoft's BMP or full
    // repertoire or any of the Unicode platform's.
    uint32_t maps = 0;
    if (!f.U16(cmap.offset + 2, maps)) return false;
    // Zero stands for no usable map found.
    size_t chosen = 0;
    for (uint32_t i = 0; i < maps; ++i) {
        const size_t record = cmap.offset + 4 + 8 * static_cast<size_t>(i);
        uint32_t platform = 0, encoding = 0, offset = 0;
        if (!f.U16(record, platform) || !f.U16(record + 2, encoding) || !f.U32(record + 4, offset))
            return false;
        if ((platform == 3 && (encoding == 1 || encoding == 10)) || platform == 0)
            chosen = cmap.offset + offset;
    }
    uint32_t format = 0, length = 0;
    if (chosen == 0 || !f.U16(chosen, format)) return false;
    // Formats 12 and 13 hold a 32-bit length at byte 4; the older formats hold a 16-bit one at
    // byte 2.
    if (format == 12 || format == 13) {
        if (!f.U32(chosen + 4, length)) return false;
    } else if (format == 0 || format == 4 || format == 6) {
        if (!f.U16(chosen + 2, length)) return false;
    } else {
        return false;
    }
    if (length < 6 || !f.Has(chosen, length)) return false;
    // Copied from the subtable's first byte, so the positions used in GlyphOf count from its
    // header.
    map_.assign(f.At(chosen), f.At(chosen) + length);
    format_ = static_cast<uint16_t>(format);

    advances_.resize(glyphs);
    int32_t advance = 0;
    for (uint32_t g = 0; g < glyphs; ++g) {
        // Glyphs past the long metrics share the last one's advance.
        if (g < longMetrics && !f.I16(hmtx.offset + 4 * static_cast<size_t>(g), advance)) {
            // advances_ already has its full size here, so without clearing it a failed read would
            // still look loaded.
            advances_.clear();
            map_.clear();
            return false;
        }
        // An advance of 600 in a font 1000 high is stored as 0.6.
        advances_[g] = static_cast<float>(advance) / static_cast<float>(height);
    }
    return true;
}

// Looks the code point up in the copied map. Every failed read or missed range leaves glyph at 0,
// the answer for "not in the font".
uint32_t FontMetrics::GlyphOf(uint32_t cp) const {
    if (map_.empty()) return 0;
    const Bytes m(map_.data(), map_.size());
    uint32_t glyph = 0;
    switch (format_) {
        case 0:
            if (cp < 256 && m.Has(6 + cp, 1)) glyph = *m.At(6 + cp);
            break;
        case 6: {
            uint32_t first = 0, count = 0;
            // The test against first comes before the unsigned subtraction. With first 32, code
            // point 65 is entry 33, at byte 76.
            if (m.U16(6, first) && m.U16(8, count) && cp >= first && cp - first < count)
                m.U16(10 + 2 * static_cast<size_t>(cp - first), glyph);
            break;
        }
        case 4: {
            // Segments sorted by their last code point; read as stb_truetype reads them (a
            // glyph from the id array is taken as it stands).
            uint32_t segX2 = 0;
            if (cp > 0xFFFF || !m.U16(6, segX2)) break;
            // Four parallel arrays of segX2 bytes each, with 2 bytes of padding after the ends.
            // Three segments (segX2 6) put starts at 22, deltas at 28 and ranges at 34.
            const size_t segs = segX2 / 2, ends = 14, starts = ends + segX2 + 2,
                         deltas = starts + segX2, ranges = deltas + segX2;
            for (size_t i = 0; i < segs; ++i) {
                uint32_t end = 0, start = 0, offset = 0;
                int32_t delta = 0;
                if (!m.U16(ends + 2 * i, end)) break;
                if (cp > end) continue;
                // The first segment whose end reaches cp is the only candidate, so a start above
                // cp means a gap between segments.
                if (!m.U16(starts + 2 * i, start) || cp < start) break;
                if (!m.I16(deltas + 2 * i, delta) || !m.U16(ranges + 2 * i, offset)) break;
                if (offset == 0) {
                    // The sum wraps at 16 bits: 65 with delta -29 is glyph 36, and 0xFFFF with
                    // delta 1 is glyph 0.
                    glyph = static_cast<uint32_t>(static_cast<int32_t>(cp) + delta) & 0xFFFFu;
                } else {
                    // The offset counts bytes from its own entry in the ranges array, hence the
                    // entry's position in the sum.
                    m.U16(ranges + 2 * i + offset + 2 * static_cast<size_t>(cp - start), glyph);
                }
                break;
            }
            break;
        }
        case 12:
        case 13: {
            uint32_t groups = 0;
            if (!m.U32(12, groups)) break;
            for (uint32_t i = 0; i < groups; ++i) {
                const size_t at = 16 + 12 * static_cast<size_t>(i);
                uint32_t first = 0, last = 0, start = 0;
                // An inflated group count does no harm to the bounds: the loop stops at the first
                // group past the end of the map.
                if (!m.U32(at, first) || !m.U32(at + 4, last) || !m.U32(at + 8, start)) break;
                if (cp < first || cp > last) continue;
                // Format 12 numbers glyphs onwards from start (first 65, start 36: code point 67
                // is glyph 38); format 13 gives the whole group one glyph.
                glyph = format_ == 12 ? start + (cp - first) : start;
                break;
            }
            break;
        }
    }
    // The map may name glyphs beyond the font's count; those become 0, so a non-zero result can
    // index advances_.
    return glyph < advances_.size() ? glyph : 0;
}

float FontMetrics::AdvanceOf(uint32_t glyph) const {
    // Glyph 0 has a stored advance, but it stands for a missing glyph here and measures 0.
    return glyph < advances_.size() && glyph != 0 ? advances_[glyph] : 0.0f;
}

}  // namespace openhouse

// Out-of-line math: look rotation, Euler extraction, slerp, matrices and hex colours.
#include "platform/core/math.h"

#include <cstring>

namespace openhouse {

Quat Quat::LookRotation(Vec3 forward, Vec3 up) {
    Vec3 f = forward.Normalized();
    // Normalized() gives zero for a vector too short to have a direction, and that ends here as no
    // rotation.
    if (f.Length() < 1e-6f) return Identity();
    Vec3 r = Cross(up, f);
    if (r.Length() < 1e-6f) r = Cross(Vec3{0, 0, 1} == f ? Vec3{1, 0, 0} : Vec3{0, 0, 1}, f);
    r = r.Normalized();
    Vec3 u = Cross(f, r);
    // Columns r, u, f form the rotation matrix.
    float m00 = r.x, m01 = u.x, m02 = f.x;
    float m10 = r.y, m11 = u.y, m12 = f.y;
    float m20 = r.z, m21 = u.z, m22 = f.z;
    float trace = m00 + m11 + m22;
    Quat q;
    // Each branch divides by four times one quaternion component, chosen to be well away from
    // zero. For forward (1, 0, 0) the trace is 1 and s is 2.828, so y = 2 / 2.828 and w = 0.25 *
    // 2.828, both 0.707: a quarter turn about Y.
    if (trace > 0) {
        float s = std::sqrt(trace + 1.0f) * 2;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.Normalized();
}

// fmod keeps the sign of its first argument, so -450 becomes -90 and then 270.
static float Wrap360(float deg) {
    float d = std::fmod(deg, 360.0f);
    return d < 0 ? d + 360.0f : d;
}

Vec3 Quat::EulerAngles() const {
    // Inverse of y * x * z: read the rotated axes.
    Vec3 f = *this * Vec3::Forward();
    Vec3 u = *this * Vec3::Up();
    // The forward axis has y = -sin(x angle). Rounding can push it just past 1, where asin would
    // return NaN, hence the clamp.
    float sx = std::clamp(-f.y, -1.0f, 1.0f);
    float ex = std::asin(sx) * kRadToDeg;
    float ey, ez;
    // Beyond about 89.2 degrees of pitch, y and z turn about nearly the same axis and can't be
    // told apart. The other branch puts the whole turn into y and leaves z at 0.
    if (std::fabs(sx) < 0.9999f) {
        ey = std::atan2(f.x, f.z) * kRadToDeg;
        Vec3 r = *this * Vec3::Right();
        ez = std::atan2(r.y, u.y) * kRadToDeg;
    } else {
        Vec3 r = *this * Vec3::Right();
        ey = std::atan2(-r.z, r.x) * kRadToDeg;
        ez = 0;
    }
    return {Wrap360(ex), Wrap360(ey), Wrap360(ez)};
}

Quat Slerp(Quat a, Quat b, float t) {
    float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    // q and -q are the same rotation; flipping one end makes the blend take the shorter way round.
    if (d < 0) b = {-b.x, -b.y, -b.z, -b.w}, d = -d;
    // Under about 1.8 degrees sin(th) nears zero and the division below would lose precision. This
    // branch also catches a dot product rounded above 1, which acos can't take.
    if (d > 0.9995f) {
        return Quat{Lerp(a.x, b.x, t), Lerp(a.y, b.y, t), Lerp(a.z, b.z, t), Lerp(a.w, b.w, t)}
            .Normalized();
    }
    float th = std::acos(d), s = std::sin(th);
    float wa = std::sin((1 - t) * th) / s, wb = std::sin(t * th) / s;
    return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
}

static int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool Color::FromHex(const char* text, Color& out) {
    if (!text || text[0] != '#') return false;
    size_t n = std::strlen(text + 1);
    if (n != 6 && n != 8) return false;
    // Alpha stays 1 when only six digits are given.
    float ch[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < n / 2; ++i) {
        int hi = HexDigit(text[1 + i * 2]), lo = HexDigit(text[2 + i * 2]);
        if (hi < 0 || lo < 0) return false;
        // "80" is 8 * 16 + 0 = 128, which becomes about 0.502.
        ch[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    out = {ch[0], ch[1], ch[2], ch[3]};
    return true;
}

Mat4 Mat4::TRS(Vec3 t, Quat q, Vec3 s) {
    // The columns are the rotated, scaled axes, so a point is scaled first, then rotated, then
    // moved.
    Vec3 x = q * Vec3{s.x, 0, 0}, y = q * Vec3{0, s.y, 0}, z = q * Vec3{0, 0, s.z};
    Mat4 r;
    float v[16] = {x.x, x.y, x.z, 0, y.x, y.y, y.z, 0, z.x, z.y, z.z, 0, t.x, t.y, t.z, 1};
    std::memcpy(r.m, v, sizeof v);
    return r;
}

// Applied to a point, the product does b first and then a. An element sits at column * 4 + row.
Mat4 operator*(const Mat4& a, const Mat4& b) {
    Mat4 r;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += a.m[k * 4 + row] * b.m[c * 4 + k];
            r.m[c * 4 + row] = s;
        }
    return r;
}

Vec3 Mat4::TransformPoint(Vec3 p) const {
    return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
            m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

// Leaves out the translation column, so directions and offsets turn and scale but don't move.
Vec3 Mat4::TransformVector(Vec3 v) const {
    return {m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
            m[2] * v.x + m[6] * v.y + m[10] * v.z};
}

Mat4 Mat4::AffineInverse() const {
    // Invert the upper 3x3 by cofactors, then the translation.
    float a = m[0], b = m[4], c = m[8], d = m[1], e = m[5], f = m[9], g = m[2], h = m[6], i = m[10];
    // Cofactors of the first row. They give the determinant and serve again as the first column of
    // the inverse.
    float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
    float det = a * A + b * B + c * C;
    // A scale of zero on some axis can't be undone; the identity is returned instead of dividing
    // by zero.
    if (std::fabs(det) < 1e-20f) return Mat4{};
    float inv = 1.0f / det;
    float r00 = A * inv, r01 = -(b * i - c * h) * inv, r02 = (b * f - c * e) * inv;
    float r10 = B * inv, r11 = (a * i - c * g) * inv, r12 = -(a * f - c * d) * inv;
    float r20 = C * inv, r21 = -(a * h - b * g) * inv, r22 = (a * e - b * d) * inv;
    Vec3 t{m[12], m[13], m[14]};
    Mat4 r;
    // Written column by column. The last column is the moved origin taken back through the inverse
    // 3x3: with scale 2 and translation (4, 0, 0) it is -2 in x, so the point 6 returns to 0.5 * 6
    // - 2 = 1.
    float v[16] = {r00,
                   r10,
                   r20,
                   0,
                   r01,
                   r11,
                   r21,
                   0,
                   r02,
                   r12,
                   r22,
                   0,
                   -(r00 * t.x + r01 * t.y + r02 * t.z),
                   -(r10 * t.x + r11 * t.y + r12 * t.z),
                   -(r20 * t.x + r21 * t.y + r22 * t.z),
                   1};
    std::memcpy(r.m, v, sizeof v);
    return r;
}

}  // namespace openhouse

in vec4 vColor;
in vec3 vSun;
in vec3 vEye;
in vec3 vShadow;
in vec2 vUv;
flat in float vUnlit;
uniform sampler2D uPicture;
uniform float uHasPicture;
uniform vec3 uFogColor;
uniform vec2 uFogRange;
uniform highp sampler2DShadow uShadowMap;
uniform float uShadowOn;
uniform vec2 uShadowTexel;
out vec4 outColor;

const float kShadowStrength = 0.8;  // shadows keep a little sun: softer, not black

// Rolls brightness above 0.9 off towards 1 by scaling the whole colour, so a bright lit
// face keeps its hue and saturation instead of washing out to white.
vec3 Shoulder(vec3 c) {
    float peak = max(c.r, max(c.g, c.b));
    if (peak <= 0.9) return c;
    float over = peak - 0.9;
    return c * ((0.9 + over / (1.0 + over * 10.0)) / peak);
}

// Four taps a texel off the centre diagonally, each filtered by the hardware comparison:
// together a smooth tent three texels wide, so the map's texel steps do not show.
float SunVisibility() {
    vec3 c = vShadow;
    if (c.z >= 1.0 || c.x <= 0.0 || c.y <= 0.0 || c.x >= 1.0 || c.y >= 1.0) return 1.0;
    float t = uShadowTexel.x;
    float lit = texture(uShadowMap, vec3(c.x - t, c.y - t, c.z));
    lit += texture(uShadowMap, vec3(c.x + t, c.y - t, c.z));
    lit += texture(uShadowMap, vec3(c.x - t, c.y + t, c.z));
    lit += texture(uShadowMap, vec3(c.x + t, c.y + t, c.z));
    lit *= 0.25;
    // Fade out towards the edge of the map instead of stopping at a line.
    vec2 d = abs(c.xy * 2.0 - 1.0);
    return mix(lit, 1.0, smoothstep(0.9, 1.0, max(d.x, d.y)));
}

void main() {
    vec3 sun = vSun;
    if (uShadowOn > 0.5 && max(sun.r, max(sun.g, sun.b)) > 0.002)
        sun *= mix(1.0 - kShadowStrength, 1.0, SunVisibility());
    vec4 color = vec4(vColor.rgb + sun, vColor.a);
    if (uHasPicture > 0.5) color *= texture(uPicture, vUv);
    if (vUnlit < 0.5) color.rgb = Shoulder(color.rgb);
    float fog = smoothstep(uFogRange.x, uFogRange.y, length(vEye));
    outColor = vec4(mix(color.rgb, uFogColor, fog), color.a);
}

in vec4 vColor;
in vec3 vSun;
in vec3 vEye;
in vec3 vShadow;
#ifdef MOVER_SHADOW
in vec3 vMoverShadow;
#endif
#ifdef CLOSE_SHADOW
in vec3 vCloseShadow;
#endif
in vec2 vUv;
flat in float vUnlit;
uniform sampler2D uPicture;
uniform float uHasPicture;
uniform vec3 uFogColor;
uniform vec2 uFogRange;
// The variants as in scene.vert: MOVER_SHADOW, CLOSE_SHADOW.
uniform highp sampler2DShadow uShadowMap;  // the set's, fixed in the world
uniform float uShadowOn;                   // the set's map is drawn
uniform vec4 uShadowTexel;                 // texture units of a texel: x the set's, z the movers'
#ifdef MOVER_SHADOW
uniform highp sampler2DShadow uMoverMap;   // around the movers
#endif
#ifdef CLOSE_SHADOW
uniform highp sampler2DShadow uCloseMap;   // the set's close-up while the camera holds still
uniform vec2 uCloseTexel;                  // x: the close-up's texel in texture units
#endif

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

// Four taps half a texel off the centre diagonally, each filtered by the hardware comparison
// over the two texels it falls between: together an even slope three texels wide, so the map's
// texel steps do not show. (A texel apart the four slopes would leave a dip between them, and
// the shadow's rim would ripple.) `t` is one texel in texture units.
float Taps(highp sampler2DShadow map, vec3 c, float t) {
    float h = t * 0.5;
    float lit = texture(map, vec3(c.x - h, c.y - h, c.z));
    lit += texture(map, vec3(c.x + h, c.y - h, c.z));
    lit += texture(map, vec3(c.x - h, c.y + h, c.z));
    lit += texture(map, vec3(c.x + h, c.y + h, c.z));
    return lit * 0.25;
}

float AreaVisibility(vec3 c) {
    if (c.z >= 1.0 || c.x <= 0.0 || c.y <= 0.0 || c.x >= 1.0 || c.y >= 1.0) return 1.0;
    // Fade out towards the edge of the map instead of stopping at a line.
    vec2 d = abs(c.xy * 2.0 - 1.0);
    return mix(Taps(uShadowMap, c, uShadowTexel.x), 1.0, smoothstep(0.9, 1.0, max(d.x, d.y)));
}

// The close-up where it reaches, handing over to the set's map across its outer rim.
float SetVisibility() {
#ifdef CLOSE_SHADOW
    vec3 k = vCloseShadow;
    vec2 d = abs(k.xy * 2.0 - 1.0);
    float rim = max(d.x, d.y);
    if (rim < 1.0 && k.z < 1.0) {
        float away = smoothstep(0.85, 1.0, rim);
        return mix(Taps(uCloseMap, k, uCloseTexel.x), AreaVisibility(vShadow), away);
    }
#endif
    return AreaVisibility(vShadow);
}

#ifdef MOVER_SHADOW
// The movers' map holds every mover that casts: outside it nothing of theirs falls.
float MoverVisibility() {
    vec3 c = vMoverShadow;
    if (c.z >= 1.0 || c.x <= 0.0 || c.y <= 0.0 || c.x >= 1.0 || c.y >= 1.0) return 1.0;
    return Taps(uMoverMap, c, uShadowTexel.z);
}
#endif

void main() {
    vec3 sun = vSun;
    if (max(sun.r, max(sun.g, sun.b)) > 0.002) {
        float visible = uShadowOn > 0.5 ? SetVisibility() : 1.0;
#ifdef MOVER_SHADOW
        visible = min(visible, MoverVisibility());
#endif
        sun *= mix(1.0 - kShadowStrength, 1.0, visible);
    }
    vec4 color = vec4(vColor.rgb + sun, vColor.a);
    if (uHasPicture > 0.5) color *= texture(uPicture, vUv);
    if (vUnlit < 0.5) color.rgb = Shoulder(color.rgb);
    float fog = smoothstep(uFogRange.x, uFogRange.y, length(vEye));
    outColor = vec4(mix(color.rgb, uFogColor, fog), color.a);
}

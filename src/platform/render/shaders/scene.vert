// Variants (defined in front when the renderer builds them): MOVER_SHADOW adds the movers' map,
// CLOSE_SHADOW the set's close-up; a software rasteriser runs both sides of every branch, so a
// map that is not in use must not be in the program at all.
//
// Lighting is worked out per vertex: the shapes are low-poly with flat faces, so it looks the
// same, and a software rasteriser shading every multisampled fragment pays far less per pixel.
// Lambert with a slight wrap, a flat ambient and a sky/ground hemisphere fill, so faces
// turned away from the sun keep their colour instead of going flat grey. Shadows only take
// the sun away; ambient and fill still reach into them, which keeps them soft and coloured.
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 iModel0;
layout(location = 4) in vec4 iModel1;
layout(location = 5) in vec4 iModel2;
layout(location = 6) in vec4 iModel3;
layout(location = 7) in vec4 iColor;
layout(location = 8) in vec4 iNormal0;  // w: 1 for unlit
layout(location = 9) in vec4 iNormal1;
layout(location = 10) in vec4 iNormal2;
uniform mat4 uViewProjection;
uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uSkyFill;
uniform vec3 uGroundFill;
uniform vec3 uCameraPosition;
uniform mat4 uLightViewProjection;  // the set's shadow map
#ifdef MOVER_SHADOW
uniform mat4 uMoverViewProjection;  // the movers' shadow map
#endif
#ifdef CLOSE_SHADOW
uniform mat4 uCloseViewProjection;  // the set's close-up
uniform vec2 uCloseTexel;           // its texel in texture units and metres
#endif
uniform vec4 uShadowTexel;  // one texel of each map, in texture units and metres: set xy, movers zw
out vec4 vColor;        // rgb: the colour under ambient and fill; a: alpha
out vec3 vSun;          // what the sun adds where nothing shades it
out vec3 vEye;          // from the camera, for the haze
out vec3 vShadow;       // the set's shadow map coordinates
#ifdef MOVER_SHADOW
out vec3 vMoverShadow;  // the movers' shadow map coordinates
#endif
#ifdef CLOSE_SHADOW
out vec3 vCloseShadow;  // the close-up's
#endif
out vec2 vUv;
flat out float vUnlit;
void main() {
    vec4 world = mat4(iModel0, iModel1, iModel2, iModel3) * vec4(aPosition, 1.0);
    vec3 n = normalize(mat3(iNormal0.xyz, iNormal1.xyz, iNormal2.xyz) * aNormal);
    vUnlit = iNormal0.w;
    if (vUnlit > 0.5) {
        vColor = iColor;
        vSun = vec3(0.0);
    } else {
        float diffuse = clamp((dot(n, uToLight) + 0.1) / 1.1, 0.0, 1.0);
        vec3 fill = mix(uGroundFill, uSkyFill, n.y * 0.5 + 0.5);
        vColor = vec4(iColor.rgb * (uAmbient + fill), iColor.a);
        vSun = iColor.rgb * uLightColor * diffuse;
    }
    // Pushed out along the normal by a texel or so, which keeps lit faces free of acne.
    vec4 ls = uLightViewProjection * vec4(world.xyz + n * (uShadowTexel.y * 1.5), 1.0);
    vShadow = ls.xyz * 0.5 + 0.5;
#ifdef MOVER_SHADOW
    vec4 ms = uMoverViewProjection * vec4(world.xyz + n * (uShadowTexel.w * 1.5), 1.0);
    vMoverShadow = ms.xyz * 0.5 + 0.5;
#endif
#ifdef CLOSE_SHADOW
    vec4 cs = uCloseViewProjection * vec4(world.xyz + n * (uCloseTexel.y * 1.5), 1.0);
    vCloseShadow = cs.xyz * 0.5 + 0.5;
#endif
    vEye = world.xyz - uCameraPosition;
    vUv = aUv;
    gl_Position = uViewProjection * world;
}

in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
// Set for single-channel coverage textures where the GL cannot swizzle them (WebGL 2).
uniform bool uCoverage;
out vec4 outColor;
void main() {
    vec4 t = texture(uTexture, vUv);
    if (uCoverage) t = vec4(1.0, 1.0, 1.0, t.r);
    outColor = vColor * t;
}

in vec3 vColor;
out vec4 outColor;
void main() {
    // A little noise keeps the wide, slow gradient from banding on 8-bit screens.
    float n = fract(52.9829189 * fract(dot(gl_FragCoord.xy, vec2(0.06711056, 0.00583715))));
    outColor = vec4(vColor + (n - 0.5) / 255.0, 1.0);
}

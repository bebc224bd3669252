// desktop GLSL only: ES 3.00 has no multisampled samplers.
uniform sampler2DMS uImage;
uniform int uSamples;
uniform vec2 uOrigin;  // the view's lower left corner in the window, pixels
out vec4 outColor;
void main() {
    ivec2 p = ivec2(gl_FragCoord.xy - uOrigin);
    vec4 sum = vec4(0.0);
    for (int i = 0; i < uSamples; ++i) sum += texelFetch(uImage, p, i);
    outColor = sum / float(uSamples);
}

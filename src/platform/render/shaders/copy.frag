uniform sampler2D uImage;
out vec4 outColor;
void main() { outColor = texelFetch(uImage, ivec2(gl_FragCoord.xy), 0); }

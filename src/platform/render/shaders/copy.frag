uniform sampler2D uImage;
uniform vec2 uOrigin;  // the view's lower left corner in the window, pixels
out vec4 outColor;
void main() { outColor = texelFetch(uImage, ivec2(gl_FragCoord.xy - uOrigin), 0); }

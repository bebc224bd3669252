// The 3D picture drawn at a reduced scale, stretched over the window with bilinear filtering.
uniform sampler2D uImage;
uniform vec2 uWindowSize;  // the view's size, pixels
uniform vec2 uOrigin;      // its lower left corner in the window, pixels
out vec4 outColor;
void main() { outColor = texture(uImage, (gl_FragCoord.xy - uOrigin) / uWindowSize); }

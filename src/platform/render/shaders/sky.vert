uniform mat4 uInverseViewRotationProjection;
uniform vec3 uSkyTop;
uniform vec3 uSkyHorizon;
uniform vec2 uGrid;  // columns, rows
out vec3 vColor;
void main() {
    int cell = gl_VertexID / 6, corner = gl_VertexID - cell * 6;
    int column = cell - (cell / int(uGrid.x)) * int(uGrid.x), row = cell / int(uGrid.x);
    // Two triangles per cell: corners (0,0) (1,0) (1,1) and (0,0) (1,1) (0,1).
    float dx = (corner == 1 || corner == 2 || corner == 4) ? 1.0 : 0.0;
    float dy = (corner == 2 || corner == 4 || corner == 5) ? 1.0 : 0.0;
    vec2 ndc = vec2(float(column) + dx, float(row) + dy) / uGrid * 2.0 - 1.0;
    vec4 p = uInverseViewRotationProjection * vec4(ndc, 1.0, 1.0);
    vec3 dir = normalize(p.xyz / p.w);
    vec3 c = mix(uSkyHorizon, uSkyTop, pow(clamp(dir.y, 0.0, 1.0), 0.6));
    if (dir.y < 0.0) c = mix(uSkyHorizon, uSkyHorizon * 0.9, clamp(-dir.y * 3.0, 0.0, 1.0));
    vColor = c;
    gl_Position = vec4(ndc, 1.0, 1.0);
}

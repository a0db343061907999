#version 120
// Per-vertex lighting of the lens body with light 0, both sides lit.
void main() {
    vec3 n = normalize(gl_NormalMatrix * gl_Normal);
    vec3 p = vec3(gl_ModelViewMatrix * gl_Vertex);
    vec3 l = gl_LightSource[0].position.w == 0.0
                 ? normalize(gl_LightSource[0].position.xyz)
                 : normalize(gl_LightSource[0].position.xyz - p);
    float front = max(dot(n, l), 0.0);
    float back = max(dot(-n, l), 0.0);
    gl_FrontColor = vec4(gl_Color.rgb * (0.25 + 0.75 * front), gl_Color.a);
    gl_BackColor = vec4(gl_Color.rgb * (0.25 + 0.75 * back), gl_Color.a);
    gl_Position = ftransform();
}

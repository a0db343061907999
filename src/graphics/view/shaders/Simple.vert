#version 120
// Per-pixel lighting of the lens body: the vertex stage hands the eye-space normal and position
// and the vertex colour on.
varying vec3 vNormal;
varying vec3 vPosition;

void main() {
    vNormal = gl_NormalMatrix * gl_Normal;
    vPosition = vec3(gl_ModelViewMatrix * gl_Vertex);
    gl_FrontColor = gl_Color;
    gl_BackColor = gl_Color;
    gl_Position = ftransform();
}

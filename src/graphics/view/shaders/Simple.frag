#version 120
// Light 0 with the material the view sets (colour material tracks ambient and diffuse), both
// sides lit; the alpha of the vertex colour is kept so the body stays see-through.
varying vec3 vNormal;
varying vec3 vPosition;

void main() {
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) {
        n = -n;
    }
    vec3 l = gl_LightSource[0].position.w == 0.0
                 ? normalize(gl_LightSource[0].position.xyz)
                 : normalize(gl_LightSource[0].position.xyz - vPosition);
    vec3 v = normalize(-vPosition);
    vec3 h = normalize(l + v);
    float diffuse = max(dot(n, l), 0.0);
    float specular = diffuse > 0.0 ? pow(max(dot(n, h), 0.0), gl_FrontMaterial.shininess) : 0.0;
    vec3 colour = gl_Color.rgb * (0.25 + 0.75 * diffuse) +
                  gl_LightSource[0].specular.rgb * gl_FrontMaterial.specular.rgb * specular;
    gl_FragColor = vec4(clamp(colour, 0.0, 1.0), gl_Color.a);
}

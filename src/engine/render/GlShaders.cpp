/*
 * Turns one vertex and one fragment source into a GL program for each Kind, with and without
 * bones, by putting different #define lines in front of the same text. Build compiles and links
 * them all, stores each program with its uniform locations in programs_, and on a failure leaves
 * none behind. KindOf maps a material's shader name to the Kind whose program draws it. Build and
 * Release need the GL context current, so Release should run before the context goes; the
 * destructor then finds nothing to delete.
 */
#include "engine/render/GlShaders.h"

#include <vector>

#include "engine/base/Log.h"

namespace engine {

namespace {

const char* kVertex = R"(
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_color;
layout(location = 4) in ivec4 a_boneIndex;
layout(location = 5) in vec4 a_boneWeight;
layout(location = 8) in mat4 a_model;

uniform mat4 u_viewProj;
uniform vec4 u_texST;
uniform vec4 u_viewport; // pixel width, height of the target
uniform float u_flareSize;
#ifdef SKINNED
uniform samplerBuffer u_bones;
uniform int u_boneCount;
mat4 Bone(int i)
{
    i = clamp(i, 0, u_boneCount - 1) * 4;
    return mat4(texelFetch(u_bones, i), texelFetch(u_bones, i + 1), texelFetch(u_bones, i + 2), texelFetch(u_bones, i + 3));
}
#endif

out vec3 v_world;
out vec3 v_normal;
out vec2 v_uv;
out vec4 v_color;
out vec3 v_dir;

void main()
{
#ifdef SKYBOX
    v_dir = a_pos;
    vec4 p = u_viewProj * vec4(a_pos, 1.0);
    gl_Position = p.xyww;
    v_world = vec3(0.0);
    v_normal = vec3(0.0, 1.0, 0.0);
    v_uv = vec2(0.0);
    v_color = vec4(1.0);
#elif defined(FLARE)
    // A square of u_flareSize (fraction of the target's height) around the
    // projected centre of the object, facing the screen.
    vec4 c = u_viewProj * vec4(a_model[3].xyz, 1.0);
    vec2 size = vec2(u_flareSize * u_viewport.y / max(u_viewport.x, 1.0), u_flareSize) * c.w;
    gl_Position = vec4(c.xy + a_pos.xy * size, c.z, c.w);
    v_world = a_model[3].xyz;
    v_normal = vec3(0.0, 0.0, -1.0);
    v_uv = a_uv * u_texST.xy + u_texST.zw;
    v_color = a_color;
    v_dir = vec3(0.0);
#else
    vec4 p = vec4(a_pos, 1.0);
    vec3 n = a_normal;
#ifdef SKINNED
    mat4 s = Bone(a_boneIndex.x) * a_boneWeight.x + Bone(a_boneIndex.y) * a_boneWeight.y
           + Bone(a_boneIndex.z) * a_boneWeight.z + Bone(a_boneIndex.w) * a_boneWeight.w;
    p = s * p;
    n = mat3(s) * n;
#endif
    vec4 w = a_model * p;
    v_world = w.xyz;
    v_normal = mat3(a_model) * n;
    v_uv = a_uv * u_texST.xy + u_texST.zw;
    v_color = a_color;
    v_dir = vec3(0.0);
    gl_Position = u_viewProj * w;
#endif
}
)";

// Ambient light blends by the normal's height: n.y of 0.5 gives half equator and half sky, -1
// gives all ground. u_lightDir is negated because it points away from the light. Linear fog from
// 10 to 50 at distance 20 keeps (50 - 20) / 40 = 0.75 of the colour; the 1e-4 floor avoids
// dividing by zero when start equals end. Additive draws need u_fogToBlack, since mixing towards
// the fog colour would add that colour to the screen. Fog leaves alpha alone, and the sky takes no
// fog.
const char* kFragment = R"(
in vec3 v_world;
in vec3 v_normal;
in vec2 v_uv;
in vec4 v_color;
in vec3 v_dir;

uniform vec4 u_color;       // material colour × global colour
uniform sampler2D u_mainTex;
uniform samplerCube u_cube;
uniform vec3 u_cameraPos;
uniform vec3 u_lightDir;    // the way the light travels
uniform vec3 u_lightColor;  // colour × intensity
uniform vec3 u_ambientSky;
uniform vec3 u_ambientEquator;
uniform vec3 u_ambientGround;
uniform int u_fogMode;      // 0 off, 1 linear, 2 exponential, 3 exponential squared
uniform vec3 u_fogColor;
uniform vec3 u_fogParams;   // start, end, density
uniform int u_fogToBlack;   // added colours fade to nothing

out vec4 o_color;

float FogFactor(float d)
{
    if (u_fogMode == 1)
        return clamp((u_fogParams.y - d) / max(u_fogParams.y - u_fogParams.x, 1e-4), 0.0, 1.0);
    if (u_fogMode == 2)
        return clamp(exp(-u_fogParams.z * d), 0.0, 1.0);
    if (u_fogMode == 3) {
        float k = u_fogParams.z * d;
        return clamp(exp(-k * k), 0.0, 1.0);
    }
    return 1.0;
}

void main()
{
#ifdef SKYBOX
    vec4 c = texture(u_cube, normalize(v_dir)) * u_color;
    o_color = vec4(c.rgb, 1.0);
#else
    vec4 c = texture(u_mainTex, v_uv) * u_color * v_color;
#ifdef LIT
    vec3 n = normalize(v_normal);
    float up = clamp(n.y, -1.0, 1.0);
    vec3 ambient = up >= 0.0 ? mix(u_ambientEquator, u_ambientSky, up) : mix(u_ambientEquator, u_ambientGround, -up);
    float lambert = max(dot(n, -u_lightDir), 0.0);
    c.rgb *= ambient + u_lightColor * lambert;
#endif
    if (u_fogMode != 0) {
        float f = FogFactor(distance(v_world, u_cameraPos));
        c.rgb = u_fogToBlack != 0 ? c.rgb * f : mix(u_fogColor, c.rgb, f);
    }
    o_color = c;
#endif
}
)";

// Returns the shader, which the caller must delete, or 0 with the driver's log in error when error
// is not null.
GLuint Compile(GLenum type, const std::string& source, std::string* error)
{
    GLuint s = glCreateShader(type);
    const char* src = source.c_str();
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
        // At least one zeroed byte, so a driver that gives no log still yields an empty,
        // terminated string.
        std::vector<char> log(static_cast<size_t>(len > 1 ? len : 1));
        glGetShaderInfoLog(s, len, nullptr, log.data());
        if (error)
            *error = std::string(type == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log.data();
        glDeleteShader(s);
        return 0;
    }
    return s;
}

} // namespace

GlShaders::~GlShaders() { Release(); }

// The match is exact and case-sensitive; an unknown or empty name falls back to Lit. The two
// particle names share the unlit program because their difference lies in blend state and fog
// uniforms, not in shader code.
GlShaders::Kind GlShaders::KindOf(const std::string& s)
{
    if (s == "Unlit" || s == "Particles/Additive" || s == "Particles/AlphaBlended")
        return Kind::Unlit;
    if (s == "VertexLit")
        return Kind::VertexLit;
    if (s == "Custom/Skybox")
        return Kind::Skybox;
    if (s == "LensFlare")
        return Kind::Flare;
    return Kind::Lit;
}

bool GlShaders::Build(std::string* error)
{
    Release();
    // Indexed by the numeric value of Kind, so the order must follow the enum, and a new Kind
    // before Count needs its own entry here.
    static const char* defines[] = {"", "", "#define LIT\n", "#define SKYBOX\n", "#define FLARE\n"};
    for (size_t k = 0; k < static_cast<size_t>(Kind::Count); ++k) {
        for (int skinned = 0; skinned < 2; ++skinned) {
            // The version line must come before any other code, so the defines follow it and the
            // shared source comes last.
            const std::string head = std::string("#version 330 core\n") + defines[k] + (skinned ? "#define SKINNED\n" : "");
            std::string why;
            GLuint vs = Compile(GL_VERTEX_SHADER, head + kVertex, &why);
            GLuint fs = vs ? Compile(GL_FRAGMENT_SHADER, head + kFragment, &why) : 0;
            if (!vs || !fs) {
                if (vs)
                    glDeleteShader(vs);
                if (error)
                    *error = why;
                Release();
                return false;
            }
            GLuint p = glCreateProgram();
            glAttachShader(p, vs);
            glAttachShader(p, fs);
            glLinkProgram(p);
            // Deleting only marks the shaders while they are attached; they go when the program is
            // deleted.
            glDeleteShader(vs);
            glDeleteShader(fs);
            GLint ok = 0;
            glGetProgramiv(p, GL_LINK_STATUS, &ok);
            if (!ok) {
                char log[1024] = {};
                glGetProgramInfoLog(p, sizeof log, nullptr, log);
                if (error)
                    *error = std::string("link: ") + log;
                // This program is not in programs_ yet, so Release would miss it.
                glDeleteProgram(p);
                Release();
                return false;
            }
            Program& prog = programs_[Index(static_cast<Kind>(k), skinned != 0)];
            prog.id = p;
            // A uniform the linked variant doesn't use gives -1, and GL ignores values set at that
            // location.
            prog.viewProj = glGetUniformLocation(p, "u_viewProj");
            prog.cameraPos = glGetUniformLocation(p, "u_cameraPos");
            prog.color = glGetUniformLocation(p, "u_color");
            prog.mainTex = glGetUniformLocation(p, "u_mainTex");
            prog.texST = glGetUniformLocation(p, "u_texST");
            prog.lightDir = glGetUniformLocation(p, "u_lightDir");
            prog.lightColor = glGetUniformLocation(p, "u_lightColor");
            prog.ambientSky = glGetUniformLocation(p, "u_ambientSky");
            prog.ambientEquator = glGetUniformLocation(p, "u_ambientEquator");
            prog.ambientGround = glGetUniformLocation(p, "u_ambientGround");
            prog.fogMode = glGetUniformLocation(p, "u_fogMode");
            prog.fogColor = glGetUniformLocation(p, "u_fogColor");
            prog.fogParams = glGetUniformLocation(p, "u_fogParams");
            prog.fogToBlack = glGetUniformLocation(p, "u_fogToBlack");
            prog.bones = glGetUniformLocation(p, "u_bones");
            prog.boneCount = glGetUniformLocation(p, "u_boneCount");
            prog.cube = glGetUniformLocation(p, "u_cube");
            prog.flareSize = glGetUniformLocation(p, "u_flareSize");
            prog.viewport = glGetUniformLocation(p, "u_viewport");
            // glUniform1i writes to the current program, so it must be bound first. Samplers start
            // at unit 0, and a draw fails when two of different types share a unit, as the main
            // texture and the bones would in a skinned program. The values stay with the program,
            // so draws only need to bind textures to these units.
            glUseProgram(p);
            // Texture units: 0 main texture, 1 cube map, 2 bones.
            if (prog.mainTex >= 0)
                glUniform1i(prog.mainTex, 0);
            if (prog.cube >= 0)
                glUniform1i(prog.cube, 1);
            if (prog.bones >= 0)
                glUniform1i(prog.bones, 2);
        }
    }
    glUseProgram(0);
    return true;
}

// Resetting each entry clears its id and stale locations, so a second call does nothing and Build
// can start afresh.
void GlShaders::Release()
{
    for (auto& p : programs_) {
        if (p.id)
            glDeleteProgram(p.id);
        p = Program{};
    }
}

} // namespace engine

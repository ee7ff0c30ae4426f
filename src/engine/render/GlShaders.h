#pragma once

#include <array>
#include <map>
#include <string>

#include <epoxy/gl.h>

namespace engine {

// The shader programs the GL renderer draws with, built once per context.
// A program is one kind of shading, with or without bones.
class GlShaders {
public:
    enum class Kind { Unlit = 0, VertexLit, Lit, Skybox, Flare, Count };

    struct Program {
        GLuint id = 0;
        GLint viewProj = -1;
        GLint cameraPos = -1;
        GLint color = -1;
        GLint mainTex = -1;
        GLint texST = -1;
        GLint lightDir = -1;
        GLint lightColor = -1;
        GLint ambientSky = -1;
        GLint ambientEquator = -1;
        GLint ambientGround = -1;
        GLint fogMode = -1;
        GLint fogColor = -1;
        GLint fogParams = -1;
        GLint fogToBlack = -1;
        GLint bones = -1;
        GLint boneCount = -1;
        GLint cube = -1;
        GLint flareSize = -1;
        GLint viewport = -1;
    };

    GlShaders() = default;
    ~GlShaders();
    GlShaders(const GlShaders&) = delete;
    GlShaders& operator=(const GlShaders&) = delete;

    // Builds every program; false with the compiler's words in *error.
    bool Build(std::string* error);
    void Release();
    const Program& Get(Kind kind, bool skinned) const { return programs_[Index(kind, skinned)]; }

    // The kind a material's shader name draws with.
    static Kind KindOf(const std::string& shaderName);

private:
    static size_t Index(Kind k, bool skinned) { return static_cast<size_t>(k) * 2 + (skinned ? 1 : 0); }
    std::array<Program, static_cast<size_t>(Kind::Count) * 2> programs_{};
};

} // namespace engine

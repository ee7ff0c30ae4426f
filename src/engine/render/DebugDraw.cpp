/*
 * Keeps a shared list of coloured lines and draws it in a camera pass. Line and Box append to the
 * list; the pass registered by AttachTo drops expired lines, marks the rest as drawn and sends
 * them through one vertex buffer. The GL objects are made at the first draw that has lines and are
 * remade if their context has gone. Nothing here locks, so calls must not overlap across threads.
 */
#include "engine/render/DebugDraw.h"

#include <vector>

#include <epoxy/gl.h>
#include <glm/gtc/type_ptr.hpp>

#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/render/GlContext.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/RenderView.h"

namespace engine {

namespace {

struct DebugLine {
    glm::vec3 from;
    glm::vec3 to;
    Color color;
    float until;     // game time
    uint64_t frame;  // frame it was added in
    bool depthTest;
    // 0 reads as not drawn yet, which selects the longer grace period in Expire.
    uint64_t drawn = 0; // last frame a camera drew it
};

// One set of GL names with the context they belong to. A non-zero program marks the set as
// created.
struct Gpu {
    uint64_t context = 0;
    GLuint program = 0;
    GLuint vao = 0;
    GLuint vbo = 0;
    GLint viewProjection = -1;
};

std::vector<DebugLine>& Lines()
{
    static std::vector<DebugLine> lines;
    return lines;
}

Gpu& Objects()
{
    static Gpu gpu;
    return gpu;
}

const char* kVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProjection;
out vec4 vColor;
void main() { vColor = aColor; gl_Position = uViewProjection * vec4(aPosition, 1.0); }
)";
const char* kFragment = R"(#version 330 core
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";

GLuint CompileProgram()
{
    auto compile = [](GLenum kind, const char* source) {
        GLuint s = glCreateShader(kind);
        glShaderSource(s, 1, &source, nullptr);
        glCompileShader(s);
        GLint ok = 0;
        glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            char log[512] = {};
            glGetShaderInfoLog(s, sizeof log, nullptr, log);
            Log::Error(std::string("debug line shader: ") + log);
        }
        return s;
    };
    const GLuint vs = compile(GL_VERTEX_SHADER, kVertex);
    const GLuint fs = compile(GL_FRAGMENT_SHADER, kFragment);
    const GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    // Deleting an attached shader only flags it; GL frees it when the program goes.
    glDeleteShader(vs);
    glDeleteShader(fs);
    return p;
}

// A line whose time is up goes once a camera drew it in an earlier frame
// (a line added between frames is drawn by the next one), or after two
// frames when nothing draws lines.
void Expire()
{
    const uint64_t frame = Time::FrameCount();
    const float now = Time::GameTime();
    std::erase_if(Lines(), [&](const DebugLine& l) {
        // A line of duration 0 added and drawn in frame 10 stays for that frame's other cameras
        // and goes in frame 11. If no camera draws it, it lasts through frame 11 and goes in frame
        // 12.
        return l.until <= now && (l.drawn != 0 ? l.drawn < frame : l.frame + 1 < frame);
    });
}

void DrawLines(const RenderView& view)
{
    Expire();
    // Returns before any GL call, so a program that adds no lines creates no GL objects.
    if (Lines().empty())
        return;
    Gpu& gpu = Objects();
    // The old names ended with their context, so they are forgotten, not deleted; deleting them
    // now could hit unrelated objects in the current context.
    if (gpu.program && !GlContext::IsLive(gpu.context))
        gpu = Gpu{};
    if (!gpu.program) {
        gpu.context = GlContext::current();
        gpu.program = CompileProgram();
        gpu.viewProjection = glGetUniformLocation(gpu.program, "uViewProjection");
        glGenVertexArrays(1, &gpu.vao);
        glGenBuffers(1, &gpu.vbo);
        glBindVertexArray(gpu.vao);
        glBindBuffer(GL_ARRAY_BUFFER, gpu.vbo);
        glEnableVertexAttribArray(0);
        // Seven floats per vertex, three of position and four of colour. The stride and offsets
        // must match the order in which the data is filled below.
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 7 * sizeof(float), nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 7 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
        glBindVertexArray(0);
    }
    // Marked for every camera, so Expire can tell when a later frame has begun.
    for (DebugLine& l : Lines())
        l.drawn = Time::FrameCount();
    // Depth-tested lines first, then the ones drawn over everything.
    std::vector<float> data;
    size_t tested = 0;
    // Two passes over the list put each group in one unbroken range, so each needs a single draw
    // call. The count is in vertices, two per line: 3 tested lines and 2 others give tested = 6
    // and a total of 10.
    for (int pass = 0; pass < 2; ++pass)
        for (const DebugLine& l : Lines()) {
            if (l.depthTest != (pass == 0))
                continue;
            for (const glm::vec3& p : {l.from, l.to})
                data.insert(data.end(), {p.x, p.y, p.z, l.color.r, l.color.g, l.color.b, l.color.a});
            if (pass == 0)
                tested += 2;
        }
    // Remembered so that the depth test, depth writes and blend switch can be put back after
    // drawing.
    const GLboolean depth = glIsEnabled(GL_DEPTH_TEST);
    const GLboolean blend = glIsEnabled(GL_BLEND);
    GLboolean depthWrite = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
    // Lines are tested against the scene's depth but leave none of their own, so they can't hide
    // what is drawn later.
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(gpu.program);
    glUniformMatrix4fv(gpu.viewProjection, 1, GL_FALSE, glm::value_ptr(view.viewProjection));
    glBindVertexArray(gpu.vao);
    glBindBuffer(GL_ARRAY_BUFFER, gpu.vbo);
    // Respecifies the whole buffer each time, so the number of lines may change freely between
    // draws.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(), GL_STREAM_DRAW);
    const GLsizei total = static_cast<GLsizei>(data.size() / 7);
    if (tested > 0) {
        glEnable(GL_DEPTH_TEST);
        glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(tested));
    }
    if (static_cast<size_t>(total) > tested) {
        glDisable(GL_DEPTH_TEST);
        glDrawArrays(GL_LINES, static_cast<GLint>(tested), total - static_cast<GLsizei>(tested));
    }
    glBindVertexArray(0);
    glUseProgram(0);
    glDepthMask(depthWrite);
    if (depth)
        glEnable(GL_DEPTH_TEST);
    else
        glDisable(GL_DEPTH_TEST);
    if (!blend)
        glDisable(GL_BLEND);
}

} // namespace

void DebugDraw::Line(const glm::vec3& from, const glm::vec3& to, const Color& color, float duration, bool depthTest)
{
    // Decided at compile time: with kEnabled false, nothing is ever stored.
    if constexpr (!kEnabled)
        return;
    if (Lines().size() > 100000) // a runaway caller must not eat the memory
        return;
    // A negative duration counts as 0, and the time is stored as an end point in game time.
    Lines().push_back({from, to, color, Time::GameTime() + std::max(duration, 0.0f), Time::FrameCount(), depthTest});
}

void DebugDraw::Box(const Bounds& box, const Color& color, float duration, bool depthTest)
{
    if constexpr (!kEnabled)
        return;
    const glm::vec3 lo = box.min();
    const glm::vec3 hi = box.max();
    // The bits of i choose the side on x, y and z: corner 5 (binary 101) is high x, low y, high z.
    auto corner = [&](int i) { return glm::vec3(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z); };
    // Corners differing in one bit share an edge.
    for (int i = 0; i < 8; ++i)
        for (int bit : {1, 2, 4})
            if (!(i & bit))
                Line(corner(i), corner(i | bit), color, duration, depthTest);
}

size_t DebugDraw::lineCount()
{
    // Expires first, so the count is right even when no camera has drawn lately.
    Expire();
    return Lines().size();
}

void DebugDraw::Clear() { Lines().clear(); }

void DebugDraw::AttachTo(GlRenderer& renderer)
{
    if constexpr (!kEnabled)
        return;
    renderer.AddCameraPass([](const RenderView& view) { DrawLines(view); });
}

void DebugDraw::ReleaseGpu()
{
    Gpu& gpu = Objects();
    // If the owning context is gone there is nothing left to delete. Either way the record is
    // reset, so a later draw can build the objects again.
    if (gpu.program && GlContext::IsLive(gpu.context)) {
        glDeleteBuffers(1, &gpu.vbo);
        glDeleteVertexArrays(1, &gpu.vao);
        glDeleteProgram(gpu.program);
    }
    gpu = Gpu{};
}

} // namespace engine

/*
 * Batches the queued UI items into one vertex and one index buffer and paints them with a draw
 * call per visible item. Draw first squares its GL objects with the live context, then drops
 * textures of expired pictures, sorts the items, fills the buffers and walks the spans it noted
 * while filling. PictureFor turns an item into a texture name through two caches of weak pointers
 * and calls Upload when a version has moved on. Items stay queued until EndFrame, so a second Draw
 * before it paints them again.
 */
#include "engine/render/GLUICanvas.h"

#include <algorithm>
#include <numeric>

#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/base/Log.h"
#include "engine/render/GlContext.h"
#include "engine/render/GlStreamBuffer.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/Texture.h"
#include "engine/scene/Screen.h"

namespace engine {

namespace {

// Positions arrive already moved by the item's transform, so the projection is all that is left to
// apply. Locations 0, 1 and 2 must match the attribute pointers set in MakeGpu.
const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aUv;
uniform mat4 uProjection;
out vec4 vColor;
out vec2 vUv;
void main()
{
    vColor = aColor;
    vUv = aUv;
    gl_Position = uProjection * vec4(aPosition, 1.0);
}
)";

const char* kFragmentShader = R"(#version 330 core
in vec4 vColor;
in vec2 vUv;
uniform sampler2D uTexture;
out vec4 fragColor;
void main()
{
    fragColor = vColor * texture(uTexture, vUv);
}
)";

// Nine packed floats, 36 bytes: position at byte 0, colour at 12, texture coordinates at 28.
// Changing a member's type or count needs the matching change in MakeGpu's pointers and in Draw's
// push_back.
struct Vertex {
    float x, y, z;
    float r, g, b, a;
    float u, v;
};

// A failed compile is logged and the shader name is still returned; MakeGpu goes on to link and
// reports that failure as well.
unsigned int Compile(GLenum kind, const char* source)
{
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        Log::Error(std::string("UI canvas shader: ") + log);
    }
    return shader;
}

} // namespace

GLUICanvas::GLUICanvas() = default;

GLUICanvas::~GLUICanvas()
{
    ReleaseGpu();
}

glm::vec2 GLUICanvas::size() const
{
    // Both sides must be set for a fixed size: SetSize(800, 0) still follows the screen.
    if (width_ > 0 && height_ > 0)
        return {static_cast<float>(width_), static_cast<float>(height_)};
    return {static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
}

void GLUICanvas::SetSize(int width, int height)
{
    // Negative sides become 0, which size() takes as not set.
    width_ = std::max(0, width);
    height_ = std::max(0, height);
}

void GLUICanvas::EndFrame()
{
    // The items hold shared references to their images, so an image nobody else keeps dies here,
    // and the next Draw deletes its texture.
    items_.clear();
}

void GLUICanvas::Submit(const UIDrawItem& item)
{
    // An item without geometry is not queued, so pendingCount() leaves it out too.
    if (item.vertices.empty() || item.indices.empty())
        return;
    items_.push_back(item);
}

void GLUICanvas::MakeGpu()
{
    // Remembered so that later calls can tell whether the names made below still belong to the
    // live context.
    context_ = GlContext::current();
    const GLuint vs = Compile(GL_VERTEX_SHADER, kVertexShader);
    const GLuint fs = Compile(GL_FRAGMENT_SHADER, kFragmentShader);
    program_ = glCreateProgram();
    glAttachShader(program_, vs);
    glAttachShader(program_, fs);
    glLinkProgram(program_);
    // A shader attached to a program is only marked for deletion here and goes when the program
    // does.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program_, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(program_, sizeof log, nullptr, log);
        Log::Error(std::string("UI canvas shader: ") + log);
    }
    projectionLocation_ = glGetUniformLocation(program_, "uProjection");
    textureLocation_ = glGetUniformLocation(program_, "uTexture");

    glGenVertexArrays(1, &vao_);
    vbo_ = std::make_unique<GlStreamBuffer>(GL_STREAM_DRAW, true);
    ibo_ = std::make_unique<GlStreamBuffer>(GL_STREAM_DRAW, true);
    // The vertex array has to be bound before the fills, since it records the index buffer
    // binding, and the fills have to come before the pointers, since glVertexAttribPointer
    // captures the array buffer bound at that moment.
    glBindVertexArray(vao_);
    vbo_->Fill(GL_ARRAY_BUFFER, nullptr, 0);
    ibo_->Fill(GL_ELEMENT_ARRAY_BUFFER, nullptr, 0);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, r)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, u)));
    glBindVertexArray(0);

    const uint8_t white[4] = {255, 255, 255, 255};
    GpuPicture slot;
    // One white texel that repeats gives 1 at any coordinate, so an item without a picture shows
    // its plain vertex colour. Just the name is kept; the slot itself is dropped.
    white_ = Upload(slot, 1, 1, white, false, false, true);
    // Set even when the shaders failed, so the error is logged once and not on each Draw.
    gpuReady_ = true;
}

void GLUICanvas::ReleaseGpu()
{
    if (!gpuReady_)
        return;
    // Names of a dead context must not be deleted: the same numbers may already stand for objects
    // of a new one.
    if (!GlContext::IsLive(context_)) {
        // The context took its objects with it.
        images_.clear();
        textures_.clear();
        vbo_.reset();
        ibo_.reset();
        white_ = vao_ = program_ = 0;
        gpuReady_ = false;
        context_ = 0;
        return;
    }
    for (auto& [key, entry] : images_)
        glDeleteTextures(1, &entry.second.id);
    for (auto& [key, entry] : textures_)
        glDeleteTextures(1, &entry.second.id);
    images_.clear();
    textures_.clear();
    glDeleteTextures(1, &white_);
    vbo_.reset();
    ibo_.reset();
    glDeleteVertexArrays(1, &vao_);
    glDeleteProgram(program_);
    // With the names at 0 and gpuReady_ false, the next Draw builds everything afresh, so
    // releasing is not final.
    white_ = vao_ = program_ = 0;
    gpuReady_ = false;
    context_ = 0;
}

// Makes the texture on first use and otherwise redefines it under the same name, so a picture may
// change size while its id stays. Expects width × height × 4 bytes and leaves the texture bound on
// the active unit.
unsigned int GLUICanvas::Upload(GpuPicture& slot, int width, int height, const uint8_t* rgba, bool flipRows,
                                bool filtered, bool repeat)
{
    if (slot.id == 0)
        glGenTextures(1, &slot.id);
    glBindTexture(GL_TEXTURE_2D, slot.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Unpack settings are shared by the whole context; a row length left by other code would skew
    // the tightly packed rows.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    if (flipRows) {
        // GL's first row is the bottom one.
        std::vector<uint8_t> flipped(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
        const size_t row = static_cast<size_t>(width) * 4;
        // For a height of 3, target rows 0, 1 and 2 take source rows 2, 1 and 0.
        for (int y = 0; y < height; ++y)
            std::copy_n(rgba + static_cast<size_t>(height - 1 - y) * row, row, flipped.data() + static_cast<size_t>(y) * row);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, flipped.data());
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    }
    const GLint filter = filtered ? GL_LINEAR : GL_NEAREST;
    // No smaller levels are sent, so the filter must be one without mipmaps; GL's default one
    // would leave the texture incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    const GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    return slot.id;
}

// Picks the item's picture and brings its GPU copy up to date. When `drawable` comes back false
// the returned 0 is no picture, and the caller has to skip the item.
unsigned int GLUICanvas::PictureFor(const UIDrawItem& item, bool& drawable)
{
    drawable = true;
    if (item.image) {
        const UITexture& image = *item.image;
        // Clamping before the cast keeps a negative side from turning into a huge size. A 2 × 3
        // image needs 24 bytes; one with fewer is hidden, as Upload would read past its end.
        const size_t needed = static_cast<size_t>(std::max(image.width, 0)) * static_cast<size_t>(std::max(image.height, 0)) * 4;
        if (image.width <= 0 || image.height <= 0 || image.rgba.size() < needed) {
            drawable = false;
            return 0;
        }
        auto& entry = images_[item.image.get()];
        // The key is an address, and a new image can land where a dead one was. The weak pointer
        // tells them apart, and the impossible version forces an upload into the texture name
        // already held.
        if (entry.first.expired() || entry.first.lock() != item.image) {
            entry.first = item.image;
            entry.second.version = ~uint64_t{0};
        }
        if (entry.second.id == 0 || entry.second.version != image.version) {
            Upload(entry.second, image.width, image.height, image.rgba.data(), true, image.filtered, false);
            entry.second.version = image.version;
        }
        return entry.second.id;
    }
    if (item.texture.empty())
        return white_;
    // The cache keeps a weak reference, so it does not hold the Texture alive after this call.
    std::shared_ptr<Texture> texture = Texture::Load(item.texture);
    if (!texture || !texture->valid()) {
        drawable = false;
        return 0;
    }
    auto& entry = textures_[texture.get()];
    if (entry.first.expired() || entry.first.lock() != texture) {
        entry.first = texture;
        entry.second.version = ~uint64_t{0};
    }
    if (entry.second.id == 0 || entry.second.version != texture->version()) {
        // Copied channel by channel so the bytes are R, G, B, A whatever the layout of Color32:
        // pixel 2 fills bytes 8 to 11.
        std::vector<uint8_t> rgba(texture->pixels().size() * 4);
        for (size_t i = 0; i < texture->pixels().size(); ++i) {
            const Color32 c = texture->pixels()[i];
            rgba[4 * i] = c.r;
            rgba[4 * i + 1] = c.g;
            rgba[4 * i + 2] = c.b;
            rgba[4 * i + 3] = c.a;
        }
        // Rows go up unflipped, since a Texture keeps them bottom first. Modes other than Point
        // filter linearly, and wrap modes other than Repeat clamp to the edge.
        Upload(entry.second, texture->width(), texture->height(), rgba.data(), false,
               texture->filterMode != FilterMode::Point, texture->wrapMode == TextureWrapMode::Repeat);
        entry.second.version = texture->version();
    }
    return entry.second.id;
}

void GLUICanvas::AttachTo(GlRenderer& renderer)
{
    // Each call adds one more overlay, so attaching twice paints the items twice a frame.
    renderer.AddOverlay([this](int width, int height) { Draw(width, height); });
}

void GLUICanvas::Draw(int framebufferWidth, int framebufferHeight)
{
    if (framebufferWidth <= 0 || framebufferHeight <= 0)
        return;
    // The window got a new context: the old names are forgotten here and made again just below.
    if (gpuReady_ && !GlContext::IsLive(context_))
        ReleaseGpu();
    if (!gpuReady_)
        MakeGpu();

    // Pictures of dropped images go with them.
    for (auto it = images_.begin(); it != images_.end();) {
        // Done before the check for an empty queue, so textures are freed in frames without any UI
        // as well.
        if (it->second.first.expired()) {
            glDeleteTextures(1, &it->second.second.id);
            it = images_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (it->second.first.expired()) {
            glDeleteTextures(1, &it->second.second.id);
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
    if (items_.empty())
        return;

    // Sorts positions and leaves the items in place. Orders 5, 0, 5 give the sequence 1, 0, 2: the
    // stable sort keeps the two equal ones as submitted.
    std::vector<size_t> order(items_.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return items_[a].sortingOrder < items_[b].sortingOrder; });

    // One vertex and one index buffer for the frame.
    struct Span {
        // Position in items_, not in the sorted order.
        size_t item;
        size_t firstIndex;
        size_t indexCount;
    };
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;
    std::vector<Span> spans;
    for (size_t i : order) {
        const UIDrawItem& item = items_[i];
        // Item indices count from 0, so they are moved past the vertices already stored: after a
        // quad of four, index 2 becomes 6.
        const uint32_t base = static_cast<uint32_t>(vertices.size());
        for (const UIVertex& v : item.vertices) {
            // Moving the vertices here lets all items share one buffer and one projection. The w
            // of the result is dropped, so the transform is taken to be affine.
            const glm::vec4 p = item.transform * glm::vec4(v.position, 1.0f);
            vertices.push_back({p.x, p.y, p.z, v.color.r, v.color.g, v.color.b, v.color.a, v.uv0.x, v.uv0.y});
        }
        const size_t first = indices.size();
        for (uint32_t index : item.indices)
            if (index < item.vertices.size())
                indices.push_back(base + index);
        // Whole triangles only.
        indices.resize(first + (indices.size() - first) / 3 * 3);
        // Of 8 kept indices 6 remain after the resize. The count can be 0, and the draw loop
        // passes over such a span.
        spans.push_back({i, first, indices.size() - first});
    }

    const glm::vec2 canvas = size();
    // With no usable canvas size one canvas unit is one pixel, which also keeps the divisions
    // below from dividing by zero.
    const float cw = canvas.x > 0 ? canvas.x : static_cast<float>(framebufferWidth);
    const float ch = canvas.y > 0 ? canvas.y : static_cast<float>(framebufferHeight);
    const glm::mat4 projection = glm::ortho(0.0f, cw, 0.0f, ch, -1000.0f, 1000.0f);
    // Used for the scissor alone, which GL takes in framebuffer pixels: an 800 wide canvas on 1600
    // pixels gives 2. Vertices are stretched by the projection and viewport.
    const float sx = static_cast<float>(framebufferWidth) / cw;
    const float sy = static_cast<float>(framebufferHeight) / ch;

    // These four switches are put back at the end. The blend function, the viewport and the active
    // texture unit stay as this method leaves them.
    const GLboolean depth = glIsEnabled(GL_DEPTH_TEST);
    const GLboolean cull = glIsEnabled(GL_CULL_FACE);
    const GLboolean blend = glIsEnabled(GL_BLEND);
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    // Paint order decides what is on top, so depth must not interfere, and a mirroring transform
    // would flip the winding, so faces are not culled.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Alpha has its own factors so that it adds up as coverage: 0.5 over 0.5 gives 0.5 + 0.5 × 0.5
    // = 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glBlendEquation(GL_FUNC_ADD);
    glViewport(0, 0, framebufferWidth, framebufferHeight);

    glUseProgram(program_);
    glUniformMatrix4fv(projectionLocation_, 1, GL_FALSE, glm::value_ptr(projection));
    glUniform1i(textureLocation_, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(vao_);
    vbo_->Fill(GL_ARRAY_BUFFER, vertices.data(), vertices.size() * sizeof(Vertex));
    ibo_->Fill(GL_ELEMENT_ARRAY_BUFFER, indices.data(), indices.size() * sizeof(uint32_t));

    for (const Span& span : spans) {
        if (span.indexCount == 0)
            continue;
        const UIDrawItem& item = items_[span.item];
        bool drawable = true;
        const GLuint picture = PictureFor(item, drawable);
        if (!drawable)
            continue;
        // A width or height of 0 means no clipping, not an empty clip.
        if (item.clipRect.z > 0.0f && item.clipRect.w > 0.0f) {
            // Edges are rounded, not sizes, so neighbouring rectangles meet on one pixel. At a
            // scale of 1.5, x 1 with width 1 covers pixels 2 to 3, and its neighbour at x 2 starts
            // at 3.
            const float x0 = std::floor(item.clipRect.x * sx + 0.5f);
            const float y0 = std::floor(item.clipRect.y * sy + 0.5f);
            const float x1 = std::floor((item.clipRect.x + item.clipRect.z) * sx + 0.5f);
            const float y1 = std::floor((item.clipRect.y + item.clipRect.w) * sy + 0.5f);
            // A rectangle that rounds to no pixels hides its item instead of letting it draw
            // unclipped.
            if (x1 <= x0 || y1 <= y0)
                continue;
            glEnable(GL_SCISSOR_TEST);
            glScissor(static_cast<GLint>(x0), static_cast<GLint>(y0), static_cast<GLsizei>(x1 - x0),
                      static_cast<GLsizei>(y1 - y0));
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        // Bound here in each case, because PictureFor binds a texture only when it uploads one.
        glBindTexture(GL_TEXTURE_2D, picture);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(span.indexCount), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(span.firstIndex * sizeof(uint32_t)));
    }

    glBindVertexArray(0);
    glUseProgram(0);
    glBindTexture(GL_TEXTURE_2D, 0);
    if (depth)
        glEnable(GL_DEPTH_TEST);
    if (cull)
        glEnable(GL_CULL_FACE);
    if (!blend)
        glDisable(GL_BLEND);
    // Items switch the scissor both on and off, so it has to be restored either way, unlike depth
    // and culling.
    if (scissor)
        glEnable(GL_SCISSOR_TEST);
    else
        glDisable(GL_SCISSOR_TEST);
}

} // namespace engine

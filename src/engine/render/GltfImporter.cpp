/*
 * Turns glTF bytes into engine textures, materials, meshes, skins and nodes, and hands them out by
 * path. LoadModel looks in a cache of weak references, else loads the bytes and calls Read, which
 * parses them with tinygltf and converts the parts in an order where later ones can look up
 * earlier ones. Helpers throw ReadError on bad data; Read turns that into an error text and a null
 * result. Geometry, node transforms and bind matrices are mirrored in x on the way, and triangle
 * winding is reversed to match. Install hooks the importer into the mesh and template loaders.
 */
#include "engine/render/GltfImporter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <fstream>
#include <mutex>

// The document reader only: pictures are kept as their encoded bytes and
// decoded by Texture (which owns the one image decoder of the engine), and
// files are read through the packaged resources, never the file system.
#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#define TINYGLTF_NO_FS
#define TINYGLTF_NO_INCLUDE_JSON
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#include <tiny_gltf.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#include "engine/base/Log.h"
#include "engine/io/Resources.h"
#include "engine/render/TemplatePrefetch.h"
#include "engine/scene/Templates.h"

namespace engine {

namespace {

using Json = nlohmann::ordered_json;

// --- file access ---------------------------------------------------------

// A .gltf may only embed its data (data: addresses); a .glb carries it.
bool RefuseFileExists(const std::string&, void*) { return false; }
// Hands the path back untouched, with no expansion of home folders or variables.
std::string KeepPath(const std::string& path, void*) { return path; }
bool RefuseRead(std::vector<unsigned char>*, std::string* err, const std::string& path, void*)
{
    // Appends, so messages the loader has already gathered stay; `err` may be null.
    if (err)
        *err += "refers to outside data \"" + path + "\" (only embedded data is read)\n";
    return false;
}
bool RefuseWrite(std::string* err, const std::string&, const std::vector<unsigned char>&, void*)
{
    if (err)
        *err += "writing is not supported\n";
    return false;
}

// Keeps a picture's encoded bytes (width and height -1 mark them encoded).
bool KeepEncodedImage(tinygltf::Image* image, const int, std::string*, std::string*, int, int,
                      const unsigned char* bytes, int size, void*)
{
    // Copies the bytes, which belong to the loader. Nothing is decoded here, so a damaged picture
    // passes this step and first meets the decoder in BuildTexture.
    image->image.assign(bytes, bytes + size);
    image->width = -1;
    image->height = -1;
    image->as_is = true;
    return true;
}

// --- accessors -----------------------------------------------------------

struct ReadError {
    // The reason without the file's path, which Read puts in front. The type is not a
    // std::exception, so a handler must name it; a helper called outside Read's try block would
    // let it escape.
    std::string what;
};

// 0 stands for a shape that is not read, such as a 2x2 or 3x3 matrix; View turns it into an error.
int ComponentCount(int type)
{
    switch (type) {
    case TINYGLTF_TYPE_SCALAR: return 1;
    case TINYGLTF_TYPE_VEC2: return 2;
    case TINYGLTF_TYPE_VEC3: return 3;
    case TINYGLTF_TYPE_VEC4: return 4;
    case TINYGLTF_TYPE_MAT4: return 16;
    default: return 0;
    }
}

// Bytes per component, or 0 for a type that is not read, which View refuses as well.
int ComponentSize(int componentType)
{
    switch (componentType) {
    case TINYGLTF_COMPONENT_TYPE_BYTE:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return 1;
    case TINYGLTF_COMPONENT_TYPE_SHORT:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: return 2;
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
    case TINYGLTF_COMPONENT_TYPE_FLOAT: return 4;
    default: return 0;
    }
}

// One component as a float; normalised integers map to 0..1 (or -1..1).
float ReadComponent(const unsigned char* p, int componentType, bool normalized)
{
    switch (componentType) {
    case TINYGLTF_COMPONENT_TYPE_FLOAT: {
        float f;
        // Copied rather than cast, because file offsets need not be aligned for a float; the wider
        // integers below do the same.
        std::memcpy(&f, p, 4);
        return f;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return normalized ? p[0] / 255.0f : p[0];
    case TINYGLTF_COMPONENT_TYPE_BYTE: {
        const auto v = static_cast<int8_t>(p[0]);
        // The signed range has one more step below zero: -128 / 127 is about -1.008, so it is
        // clamped to -1. The 16-bit case does likewise.
        return normalized ? std::max(v / 127.0f, -1.0f) : v;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return normalized ? v / 65535.0f : v;
    }
    case TINYGLTF_COMPONENT_TYPE_SHORT: {
        int16_t v;
        std::memcpy(&v, p, 2);
        return normalized ? std::max(v / 32767.0f, -1.0f) : v;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
        uint32_t v;
        std::memcpy(&v, p, 4);
        // `normalized` has no effect on this type, and values above 2^24 lose their lowest bits.
        return static_cast<float>(v);
    }
    default: return 0.0f;
    }
}

// Indices stay integers instead of going through ReadComponent, since a float is exact only up to
// 16777216.
uint32_t ReadIndex(const unsigned char* p, int componentType)
{
    switch (componentType) {
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return p[0];
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    default: return 0;
    }
}

// Where an accessor's elements lie, checked against its buffer.
struct AccessorView {
    // Points into the tinygltf model's own buffer, so a view is good only while that model lives
    // unchanged.
    const unsigned char* data = nullptr;
    // Bytes from the start of one element to the start of the next; View refuses one smaller than
    // an element.
    size_t stride = 0;
    size_t count = 0;
    int components = 0;
    int componentType = 0;
    bool normalized = false;
};

// Follows the chain from accessor to buffer view to buffer, checking each number before it is used
// as an index, since all of them come from the file. `what` names the part being read in the error
// text.
AccessorView View(const tinygltf::Model& m, int index, const char* what)
{
    if (index < 0 || static_cast<size_t>(index) >= m.accessors.size())
        throw ReadError{std::string(what) + ": accessor " + std::to_string(index) + " does not exist"};
    const tinygltf::Accessor& a = m.accessors[static_cast<size_t>(index)];
    AccessorView v;
    v.count = a.count;
    v.components = ComponentCount(a.type);
    v.componentType = a.componentType;
    v.normalized = a.normalized;
    const int size = ComponentSize(a.componentType);
    if (v.components == 0 || size == 0)
        throw ReadError{std::string(what) + ": accessor " + std::to_string(index) + " has an unknown type"};
    if (a.sparse.isSparse)
        throw ReadError{std::string(what) + ": sparse accessors are not read"};
    if (a.bufferView < 0) {
        // No data: every element is zero. Not useful for any channel we read.
        throw ReadError{std::string(what) + ": accessor " + std::to_string(index) + " has no data"};
    }
    if (static_cast<size_t>(a.bufferView) >= m.bufferViews.size())
        throw ReadError{std::string(what) + ": buffer view " + std::to_string(a.bufferView) + " does not exist"};
    const tinygltf::BufferView& bv = m.bufferViews[static_cast<size_t>(a.bufferView)];
    if (bv.buffer < 0 || static_cast<size_t>(bv.buffer) >= m.buffers.size())
        throw ReadError{std::string(what) + ": buffer " + std::to_string(bv.buffer) + " does not exist"};
    const std::vector<unsigned char>& buffer = m.buffers[static_cast<size_t>(bv.buffer)].data;
    const size_t element = static_cast<size_t>(size) * static_cast<size_t>(v.components);
    // A stride of 0 means tightly packed: three floats then lie 12 bytes apart.
    v.stride = bv.byteStride ? bv.byteStride : element;
    const size_t begin = bv.byteOffset + a.byteOffset;
    // The last element must end inside both the view and the buffer.
    const size_t span = v.count == 0 ? 0 : v.stride * (v.count - 1) + element;
    // The order of the tests matters. Each subtraction runs only after the test to its left has
    // shown that it cannot go below zero; unsigned, it would wrap to a huge room. The last element
    // needs no padding: 3 elements of 12 bytes at stride 16 span 16 * 2 + 12 = 44 bytes, not 48.
    if (v.stride < element || bv.byteOffset > buffer.size() || bv.byteLength > buffer.size() - bv.byteOffset ||
        a.byteOffset > bv.byteLength || span > bv.byteLength - a.byteOffset)
        throw ReadError{std::string(what) + ": accessor " + std::to_string(index) + " reaches past its buffer"};
    v.data = buffer.data() + begin;
    return v;
}

// Elements of `width` floats (missing components 0, except a fourth one,
// which is 1 so RGB colours get full alpha).
std::vector<float> ReadFloats(const tinygltf::Model& m, int index, int width, const char* what)
{
    AccessorView v = View(m, index, what);
    const int size = ComponentSize(v.componentType);
    // The result is packed whatever the source stride was, so callers get the element count back
    // as size / width.
    std::vector<float> out(v.count * static_cast<size_t>(width), 0.0f);
    for (size_t i = 0; i < v.count; ++i) {
        const unsigned char* e = v.data + i * v.stride;
        for (int c = 0; c < width; ++c) {
            float value = c == 3 ? 1.0f : 0.0f;
            // Components past `width` are never looked at, so a four-part value read with width 3
            // loses its last part.
            if (c < v.components)
                value = ReadComponent(e + c * size, v.componentType, v.normalized);
            out[i * static_cast<size_t>(width) + static_cast<size_t>(c)] = value;
        }
    }
    return out;
}

std::vector<uint32_t> ReadIndices(const tinygltf::Model& m, int index, const char* what)
{
    AccessorView v = View(m, index, what);
    // What passes here is exactly the three unsigned types ReadIndex knows; View has already
    // refused unknown ones.
    if (v.components != 1 || v.componentType == TINYGLTF_COMPONENT_TYPE_FLOAT || v.componentType == TINYGLTF_COMPONENT_TYPE_BYTE ||
        v.componentType == TINYGLTF_COMPONENT_TYPE_SHORT)
        throw ReadError{std::string(what) + ": indices must be unsigned integers"};
    std::vector<uint32_t> out(v.count);
    for (size_t i = 0; i < v.count; ++i)
        out[i] = ReadIndex(v.data + i * v.stride, v.componentType);
    return out;
}

// --- coordinates ---------------------------------------------------------

glm::vec3 MirrorPoint(float x, float y, float z) { return {-x, y, z}; }
// Mirroring x keeps a turn about x and reverses turns about y and z. A quarter turn about y, (0,
// 0.707, 0, 0.707), becomes (0, -0.707, 0, 0.707). The glm constructor takes w first.
glm::quat MirrorRotation(double x, double y, double z, double w)
{
    return glm::quat(static_cast<float>(w), static_cast<float>(x), -static_cast<float>(y), -static_cast<float>(z));
}
// The mirror is its own inverse, so s * m * s does in mirrored space what m did in the file's: a
// move by (5, 0, 0) becomes one by (-5, 0, 0).
glm::mat4 MirrorMatrix(const glm::mat4& m)
{
    const glm::mat4 s = glm::mat4(glm::vec4(-1, 0, 0, 0), glm::vec4(0, 1, 0, 0), glm::vec4(0, 0, 1, 0),
                                  glm::vec4(0, 0, 0, 1));
    return s * m * s;
}

// --- extras --------------------------------------------------------------

Json ToJson(const tinygltf::Value& v)
{
    // Arrays and objects recurse. A type with no case of its own, such as binary, becomes null,
    // and so do absent extras.
    switch (v.Type()) {
    case tinygltf::NULL_TYPE: return nullptr;
    case tinygltf::BOOL_TYPE: return v.Get<bool>();
    case tinygltf::INT_TYPE: return v.GetNumberAsInt();
    case tinygltf::REAL_TYPE: return v.GetNumberAsDouble();
    case tinygltf::STRING_TYPE: return v.Get<std::string>();
    case tinygltf::ARRAY_TYPE: {
        Json a = Json::array();
        for (size_t i = 0; i < v.ArrayLen(); ++i)
            a.push_back(ToJson(v.Get(static_cast<int>(i))));
        return a;
    }
    case tinygltf::OBJECT_TYPE: {
        Json o = Json::object();
        for (const std::string& key : v.Keys())
            o[key] = ToJson(v.Get(key));
        return o;
    }
    default: return nullptr;
    }
}

// --- meshes --------------------------------------------------------------

std::vector<uint32_t> Unroll(int mode, const std::vector<uint32_t>& in, MeshTopology& topology)
{
    // Each mode is rewritten as a plain list of triangles or lines, so the mesh needs only two
    // topologies. The indices are still local to the primitive; BuildMesh shifts them afterwards.
    std::vector<uint32_t> out;
    switch (mode) {
    case TINYGLTF_MODE_TRIANGLES:
        topology = MeshTopology::Triangles;
        // An incomplete last triangle is dropped: 7 indices keep 6.
        out.assign(in.begin(), in.end() - static_cast<std::ptrdiff_t>(in.size() % 3));
        break;
    case TINYGLTF_MODE_TRIANGLE_STRIP:
        topology = MeshTopology::Triangles;
        for (size_t i = 2; i < in.size(); ++i) {
            // A strip flips direction at each step, so odd triangles swap their first two corners
            // to face the same way. The strip 0, 1, 2, 3 gives 0, 1, 2 and 2, 1, 3, which the
            // reversal at the end turns into 0, 2, 1 and 2, 3, 1.
            if (i % 2 == 0)
                out.insert(out.end(), {in[i - 2], in[i - 1], in[i]});
            else
                out.insert(out.end(), {in[i - 1], in[i - 2], in[i]});
        }
        break;
    case TINYGLTF_MODE_TRIANGLE_FAN:
        topology = MeshTopology::Triangles;
        // All triangles share the first vertex: the fan 0, 1, 2, 3 gives 0, 1, 2 and 0, 2, 3.
        for (size_t i = 2; i < in.size(); ++i)
            out.insert(out.end(), {in[0], in[i - 1], in[i]});
        break;
    case TINYGLTF_MODE_LINE:
        topology = MeshTopology::Lines;
        out.assign(in.begin(), in.end() - static_cast<std::ptrdiff_t>(in.size() % 2));
        break;
    case TINYGLTF_MODE_LINE_STRIP:
    case TINYGLTF_MODE_LINE_LOOP:
        topology = MeshTopology::Lines;
        for (size_t i = 1; i < in.size(); ++i)
            out.insert(out.end(), {in[i - 1], in[i]});
        // With two points the closing line would only repeat the first one backwards.
        if (mode == TINYGLTF_MODE_LINE_LOOP && in.size() > 2)
            out.insert(out.end(), {in.back(), in.front()});
        break;
    default:
        throw ReadError{"points are not read (primitive mode " + std::to_string(mode) + ")"};
    }
    // Mirroring x turns every triangle over: reverse the winding back.
    if (topology == MeshTopology::Triangles)
        for (size_t i = 0; i + 2 < out.size(); i += 3)
            std::swap(out[i + 1], out[i + 2]);
    return out;
}

// The vertices of a mesh's primitives, gathered one after another. Every array gets one entry per
// vertex, with a filler where a primitive lacks the channel, so one index fits them all. If 4
// vertices without uv0 are followed by 3 with it, uv0 holds 7 entries, the first 4 zero.
struct MeshBuild {
    std::vector<glm::vec3> positions, normals;
    std::vector<glm::vec4> tangents;
    std::vector<glm::vec2> uv0, uv1;
    std::vector<Color32> colors;
    std::vector<BoneWeight> weights;
    // Set once one primitive brings the channel; BuildMesh passes on only the channels whose flag
    // is set.
    bool hasNormals = false, hasTangents = false, hasUv0 = false, hasUv1 = false, hasColors = false,
         hasWeights = false;
};

// -1 means the primitive lacks the attribute.
int Attribute(const tinygltf::Primitive& p, const char* name)
{
    auto it = p.attributes.find(name);
    return it == p.attributes.end() ? -1 : it->second;
}

// Appends one primitive's vertices; returns the index of its first vertex.
uint32_t AppendVertices(const tinygltf::Model& m, const tinygltf::Primitive& p, MeshBuild& b, const std::string& what)
{
    const int pos = Attribute(p, "POSITION");
    if (pos < 0)
        throw ReadError{what + ": a primitive has no POSITION"};
    const std::vector<float> xyz = ReadFloats(m, pos, 3, what.c_str());
    const size_t n = xyz.size() / 3;
    // Taken before anything is appended, so it is the offset that BuildMesh adds to this
    // primitive's indices.
    const uint32_t base = static_cast<uint32_t>(b.positions.size());
    auto channel = [&](const char* name, int width) -> std::vector<float> {
        const int a = Attribute(p, name);
        // An empty result means the channel is absent, and the loop below then writes its filler.
        if (a < 0)
            return {};
        std::vector<float> values = ReadFloats(m, a, width, (what + " " + name).c_str());
        // The loop below uses one vertex number for all channels, so a shorter one would be read
        // past its end.
        if (values.size() != n * static_cast<size_t>(width))
            throw ReadError{what + ": " + name + " has a different vertex count than POSITION"};
        return values;
    };
    const std::vector<float> nrm = channel("NORMAL", 3);
    const std::vector<float> tan = channel("TANGENT", 4);
    const std::vector<float> t0 = channel("TEXCOORD_0", 2);
    const std::vector<float> t1 = channel("TEXCOORD_1", 2);
    const std::vector<float> col = channel("COLOR_0", 4);
    // Joint numbers pass through float without loss for the 8-bit and 16-bit types, and are cast
    // back to int below.
    const std::vector<float> joints = channel("JOINTS_0", 4);
    const std::vector<float> weights = channel("WEIGHTS_0", 4);
    // The loop below reads the weights whenever there are joints, so one without the other cannot
    // be used.
    if (joints.empty() != weights.empty())
        throw ReadError{what + ": JOINTS_0 and WEIGHTS_0 come together"};
    b.hasNormals |= !nrm.empty();
    b.hasTangents |= !tan.empty();
    b.hasUv0 |= !t0.empty();
    b.hasUv1 |= !t1.empty();
    b.hasColors |= !col.empty();
    b.hasWeights |= !joints.empty();
    for (size_t i = 0; i < n; ++i) {
        b.positions.push_back(MirrorPoint(xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]));
        b.normals.push_back(nrm.empty() ? glm::vec3(0, 1, 0) : MirrorPoint(nrm[3 * i], nrm[3 * i + 1], nrm[3 * i + 2]));
        // x is mirrored as for a point. w is negated too: it gives the sign of cross(normal,
        // tangent), and a mirror reverses cross products.
        b.tangents.push_back(tan.empty() ? glm::vec4(-1, 0, 0, 1)
                                         : glm::vec4(-tan[4 * i], tan[4 * i + 1], tan[4 * i + 2], -tan[4 * i + 3]));
        b.uv0.push_back(t0.empty() ? glm::vec2(0) : glm::vec2(t0[2 * i], t0[2 * i + 1]));
        b.uv1.push_back(t1.empty() ? glm::vec2(0) : glm::vec2(t1[2 * i], t1[2 * i + 1]));
        if (col.empty()) {
            b.colors.push_back(Color32{255, 255, 255, 255});
        } else {
            // Clamped first, so values outside 0..1 cannot wrap in a byte; 0.5 becomes 128.
            auto byte = [](float f) { return static_cast<uint8_t>(std::lround(std::clamp(f, 0.0f, 1.0f) * 255.0f)); };
            b.colors.push_back(Color32{byte(col[4 * i]), byte(col[4 * i + 1]), byte(col[4 * i + 2]), byte(col[4 * i + 3])});
        }
        BoneWeight w;
        if (!joints.empty()) {
            const float* jw = &weights[4 * i];
            const float sum = jw[0] + jw[1] + jw[2] + jw[3];
            // Scales the weights to a sum of 1: 2, 1, 1, 0 has k = 0.25 and becomes 0.5, 0.25,
            // 0.25, 0. A sum near zero gives k = 0 instead of a division by almost nothing.
            const float k = sum > 1e-8f ? 1.0f / sum : 0.0f;
            w.boneIndex0 = static_cast<int>(joints[4 * i]);
            w.boneIndex1 = static_cast<int>(joints[4 * i + 1]);
            w.boneIndex2 = static_cast<int>(joints[4 * i + 2]);
            w.boneIndex3 = static_cast<int>(joints[4 * i + 3]);
            w.weight0 = jw[0] * k;
            w.weight1 = jw[1] * k;
            w.weight2 = jw[2] * k;
            w.weight3 = jw[3] * k;
            // With no usable weights the vertex follows its first joint fully, rather than keeping
            // weights that add up to 0.
            if (sum <= 1e-8f)
                w.weight0 = 1.0f;
        } else {
            // A vertex without joints still gets a full weight, as it may share its mesh with
            // skinned primitives.
            w.weight0 = 1.0f;
        }
        b.weights.push_back(w);
    }
    return base;
}

// Joins the primitives of one glTF mesh into a single Mesh with one sub-mesh each. The material
// numbers are appended to `materials` in the same order, so entry i belongs to sub-mesh i when the
// caller passes an empty list.
std::shared_ptr<Mesh> BuildMesh(const tinygltf::Model& m, size_t meshIndex, std::vector<int>& materials)
{
    const tinygltf::Mesh& gm = m.meshes[meshIndex];
    const std::string what = "mesh \"" + gm.name + "\"";
    MeshBuild b;
    struct Part {
        std::vector<uint32_t> indices;
        MeshTopology topology;
    };
    std::vector<Part> parts;
    // Primitives with the same vertex accessors share their vertices.
    std::map<std::map<std::string, int>, uint32_t> shared;
    for (const tinygltf::Primitive& p : gm.primitives) {
        uint32_t base;
        size_t count;
        // The key is the whole set of attribute names and accessors, so only identical sets are
        // shared. Two primitives over the same 100 vertices both get the same base, and the mesh
        // holds 100 vertices, not 200. The accessor needs no new check, as AppendVertices has
        // already read it.
        if (auto it = shared.find(p.attributes); it != shared.end()) {
            base = it->second;
            count = m.accessors[static_cast<size_t>(Attribute(p, "POSITION"))].count;
        } else {
            base = AppendVertices(m, p, b, what);
            count = b.positions.size() - base;
            shared.emplace(p.attributes, base);
        }
        std::vector<uint32_t> raw;
        if (p.indices >= 0) {
            raw = ReadIndices(m, p.indices, what.c_str());
            // Checked before the base is added; afterwards a bad index could land unnoticed on
            // another primitive's vertices.
            for (uint32_t i : raw)
                if (i >= count)
                    throw ReadError{what + ": an index points past its vertices"};
        } else {
            // A primitive without indices uses its vertices in order: 0, 1, 2 and so on.
            raw.resize(count);
            for (size_t i = 0; i < count; ++i)
                raw[i] = static_cast<uint32_t>(i);
        }
        MeshTopology topology = MeshTopology::Triangles;
        std::vector<uint32_t> indices = Unroll(p.mode, raw, topology);
        // From the primitive's numbering to the mesh's: with base 100, index 2 becomes 102.
        for (uint32_t& i : indices)
            i += base;
        parts.push_back({std::move(indices), topology});
        materials.push_back(p.material);
    }
    auto mesh = std::make_shared<Mesh>(gm.name);
    // Counted now, because the next line moves the positions away.
    const size_t n = b.positions.size();
    mesh->SetVertices(std::move(b.positions));
    // Passing on a channel that no primitive had would present the fillers as real data.
    if (b.hasNormals)
        mesh->SetNormals(std::move(b.normals));
    if (b.hasTangents)
        mesh->SetTangents(std::move(b.tangents));
    if (b.hasUv0)
        mesh->SetUVs(std::move(b.uv0));
    if (b.hasUv1)
        mesh->SetUV2s(std::move(b.uv1));
    if (b.hasColors)
        mesh->SetColors32(std::move(b.colors));
    if (b.hasWeights)
        mesh->SetBoneWeights(std::move(b.weights));
    mesh->SetSubMeshCount(static_cast<int>(parts.size()));
    for (size_t i = 0; i < parts.size(); ++i)
        if (!mesh->SetIndices(static_cast<int>(i), std::move(parts[i].indices), parts[i].topology))
            throw ReadError{what + ": sub-mesh " + std::to_string(i) + " was refused"};
    // Comes after the indices, since normals are worked out from the triangles. It runs only when
    // no primitive had normals; in a mixed mesh the vertices without them keep the (0, 1, 0)
    // filler.
    if (!b.hasNormals && n > 0)
        mesh->RecalculateNormals();
    mesh->RecalculateBounds();
    return mesh;
}

// --- materials -----------------------------------------------------------

TextureRef BuildTexture(const tinygltf::Model& m, size_t index, const std::string& path)
{
    const tinygltf::Texture& t = m.textures[index];
    const std::string name = path + "#texture" + std::to_string(index);
    // A texture without a picture still yields an entry, so places in the model's list keep
    // matching the file's texture numbers, which BuildMaterial looks up.
    if (t.source < 0 || static_cast<size_t>(t.source) >= m.images.size())
        return Texture::Decode(name, {});
    const tinygltf::Image& image = m.images[static_cast<size_t>(t.source)];
    std::vector<uint8_t> bytes(image.image.begin(), image.image.end());
    TextureRef texture = Texture::Decode(image.name.empty() ? name : image.name, bytes);
    // Without a sampler the texture keeps the settings it came with.
    if (t.sampler >= 0 && static_cast<size_t>(t.sampler) < m.samplers.size()) {
        const tinygltf::Sampler& s = m.samplers[static_cast<size_t>(t.sampler)];
        // A nearest magnifying filter decides alone; the minifying one is asked only otherwise.
        if (s.magFilter == TINYGLTF_TEXTURE_FILTER_NEAREST)
            texture->filterMode = FilterMode::Point;
        else if (s.minFilter == TINYGLTF_TEXTURE_FILTER_LINEAR_MIPMAP_LINEAR)
            texture->filterMode = FilterMode::Trilinear;
        // The constants of the mipmapped filters are all greater than those of plain nearest and
        // linear, so one comparison separates them. A negative value means the file names no
        // filter, and mipmaps are then used.
        texture->mipmaps = s.minFilter >= TINYGLTF_TEXTURE_FILTER_NEAREST_MIPMAP_NEAREST || s.minFilter < 0;
        // Only the horizontal mode is read and it serves both directions; anything but clamping,
        // mirrored repeat included, becomes Repeat.
        texture->wrapMode = s.wrapS == TINYGLTF_TEXTURE_WRAP_CLAMP_TO_EDGE ? TextureWrapMode::Clamp : TextureWrapMode::Repeat;
        texture->Apply();
    }
    return texture;
}

// Describes the glTF material in the engine's own JSON form and lets Material::FromJson build it,
// so a file's extras can set whatever that form accepts.
MaterialRef BuildMaterial(const tinygltf::Material& gm, const std::vector<TextureRef>& textures, const std::string& path)
{
    Json json = Json::object();
    const Json extras = ToJson(gm.extras);
    // Taken from the extras when they name one, else "Lit".
    json["shader"] = extras.is_object() && extras.contains("shader") ? extras["shader"] : Json("Lit");
    const std::vector<double>& c = gm.pbrMetallicRoughness.baseColorFactor;
    if (c.size() == 4)
        json["color"] = Json::array({c[0], c[1], c[2], c[3]});
    // Only BLEND has an effect here; the MASK mode adds no key.
    if (gm.alphaMode == "BLEND")
        json["transparent"] = true;
    if (gm.doubleSided)
        json["doubleSided"] = true;
    // Written last, so extras win over the standard fields: a "color" here replaces the base
    // colour factor set above.
    if (extras.is_object())
        for (const auto& [key, value] : extras.items())
            if (key != "shader")
                json[key] = value;
    std::string error;
    MaterialRef material = Material::FromJson(json, &error);
    if (!material)
        throw ReadError{"material \"" + gm.name + "\": " + error};
    material->name = gm.name;
    const int t = gm.pbrMetallicRoughness.baseColorTexture.index;
    // A negative number means no texture, which is fine; one past the end of the list is an error.
    if (t >= 0 && static_cast<size_t>(t) < textures.size())
        material->mainTexture = textures[static_cast<size_t>(t)];
    else if (t >= 0)
        throw ReadError{"material \"" + gm.name + "\" of " + path + ": texture " + std::to_string(t) + " does not exist"};
    return material;
}

// --- caches --------------------------------------------------------------

struct Caches {
    // Guards `models`, which worker threads reach through ReadModelInBackground.
    std::mutex mutex;
    // Weak, so the cache alone keeps no model in memory. The entry of a model that has died stays
    // until the path is loaded again or the cache is cleared.
    std::map<std::string, std::weak_ptr<GltfImporter::Model>, std::less<>> models;
};

// Built at the first call, which the language makes safe between threads and independent of the
// order in which other statics start.
Caches& Cache()
{
    static Caches caches;
    return caches;
}

} // namespace

// Parses and converts one file without touching the cache. On failure the result is null and the
// partly built model is dropped; the reason goes to *error when the caller passed one.
std::shared_ptr<GltfImporter::Model> GltfImporter::Read(const std::vector<uint8_t>& bytes, const std::string& path,
                                                        std::string* error)
{
    auto fail = [&](const std::string& why) -> std::shared_ptr<Model> {
        if (error)
            *error = "glTF \"" + path + "\": " + why;
        return nullptr;
    };
    tinygltf::TinyGLTF loader;
    loader.SetImageLoader(&KeepEncodedImage, nullptr);
    loader.SetFsCallbacks({&RefuseFileExists, &KeepPath, &RefuseRead, &RefuseWrite, nullptr});
    tinygltf::Model m;
    std::string err;
    std::string warn;
    // The content decides, not the path's ending: binary glTF starts with these four letters.
    const bool binary = bytes.size() >= 4 && std::memcmp(bytes.data(), "glTF", 4) == 0;
    // The loader takes its length as an unsigned int, and a larger size would be cut short by the
    // casts below.
    if (bytes.size() > 0xffffffffu)
        return fail("too large");
    const bool ok = binary ? loader.LoadBinaryFromMemory(&m, &err, &warn, bytes.data(),
                                                         static_cast<unsigned int>(bytes.size()), "")
                           : loader.LoadASCIIFromString(&m, &err, &warn, reinterpret_cast<const char*>(bytes.data()),
                                                        static_cast<unsigned int>(bytes.size()), "");
    if (!ok) {
        // Drops trailing line ends, such as those the callbacks above add, so the message ends
        // cleanly.
        while (!err.empty() && (err.back() == '\n' || err.back() == ' '))
            err.pop_back();
        return fail(err.empty() ? "not a glTF 2.0 file" : err);
    }
    auto model = std::make_shared<Model>();
    model->path = path;
    try {
        for (size_t i = 0; i < m.textures.size(); ++i)
            model->textures.push_back(BuildTexture(m, i, path));
        for (const tinygltf::Material& gm : m.materials)
            model->materials.push_back(BuildMaterial(gm, model->textures, path));
        for (size_t i = 0; i < m.meshes.size(); ++i) {
            std::vector<int> materials;
            model->meshes.push_back(BuildMesh(m, i, materials));
            // A material number past the end becomes -1 instead of failing the file; a material's
            // missing texture, by contrast, is an error.
            for (int& mi : materials)
                if (mi >= static_cast<int>(m.materials.size()))
                    mi = -1;
            model->meshMaterials.push_back(std::move(materials));
        }
        for (const tinygltf::Skin& s : m.skins) {
            Skin skin;
            skin.name = s.name;
            skin.skeleton = s.skeleton;
            for (int j : s.joints) {
                if (j < 0 || static_cast<size_t>(j) >= m.nodes.size())
                    throw ReadError{"skin \"" + s.name + "\": joint " + std::to_string(j) + " does not exist"};
                // The order must be kept: a vertex names a place in this list, not a node. With
                // joints 7 and 9, joint number 1 means node 9.
                skin.joints.push_back(j);
            }
            if (s.inverseBindMatrices >= 0) {
                const std::vector<float> f = ReadFloats(m, s.inverseBindMatrices, 16, "inverse bind matrices");
                // Matrices beyond the number of joints are ignored, but each joint must have one.
                if (f.size() / 16 < skin.joints.size())
                    throw ReadError{"skin \"" + s.name + "\": fewer inverse bind matrices than joints"};
                for (size_t j = 0; j < skin.joints.size(); ++j) {
                    glm::mat4 ibm;
                    // glTF and glm both store matrices column by column, so the 16 floats can be
                    // copied as they are.
                    std::memcpy(&ibm[0][0], &f[16 * j], sizeof(float) * 16);
                    skin.inverseBindMatrices.push_back(MirrorMatrix(ibm));
                }
            } else {
                // Without matrices glTF takes the identity for each joint, and that is the same
                // after mirroring.
                skin.inverseBindMatrices.assign(skin.joints.size(), glm::mat4(1.0f));
            }
            model->skins.push_back(std::move(skin));
        }
        for (const tinygltf::Node& gn : m.nodes) {
            Node node;
            node.name = gn.name.empty() ? "Node" : gn.name;
            // A full matrix is taken apart into position, rotation and scale, and the node's
            // separate fields are then not read.
            if (gn.matrix.size() == 16) {
                glm::mat4 mat;
                // Column by column: element 13 goes to column 3, row 1, the y of the translation.
                for (int i = 0; i < 16; ++i)
                    mat[i / 4][i % 4] = static_cast<float>(gn.matrix[static_cast<size_t>(i)]);
                mat = MirrorMatrix(mat);
                node.position = glm::vec3(mat[3]);
                // The lengths of the three axes give the scale but never its sign.
                node.scale = {glm::length(glm::vec3(mat[0])), glm::length(glm::vec3(mat[1])), glm::length(glm::vec3(mat[2]))};
                // The lower bound avoids dividing by zero when an axis is flattened to nothing.
                glm::mat3 r(glm::vec3(mat[0]) / std::max(node.scale.x, 1e-20f), glm::vec3(mat[1]) / std::max(node.scale.y, 1e-20f),
                            glm::vec3(mat[2]) / std::max(node.scale.z, 1e-20f));
                // A negative determinant means a reflection, which a quaternion cannot hold, so it
                // moves into the x scale. For a matrix that flips z, the x axis and x scale both
                // turn negative, leaving a half turn about y; multiplied together they flip z
                // again.
                if (glm::determinant(r) < 0.0f) {
                    node.scale.x = -node.scale.x;
                    r[0] = -r[0];
                }
                node.rotation = glm::quat_cast(r);
            } else {
                if (gn.translation.size() == 3)
                    node.position = MirrorPoint(static_cast<float>(gn.translation[0]), static_cast<float>(gn.translation[1]),
                                                static_cast<float>(gn.translation[2]));
                if (gn.rotation.size() == 4)
                    node.rotation = glm::normalize(MirrorRotation(gn.rotation[0], gn.rotation[1], gn.rotation[2], gn.rotation[3]));
                // Scale along the axes is the same on both sides of the mirror, so it is taken
                // over unchanged.
                if (gn.scale.size() == 3)
                    node.scale = {static_cast<float>(gn.scale[0]), static_cast<float>(gn.scale[1]), static_cast<float>(gn.scale[2])};
            }
            // An unknown mesh or skin number becomes -1, while an unknown child below fails the
            // file, because the tree check uses children as indices.
            node.mesh = gn.mesh >= 0 && static_cast<size_t>(gn.mesh) < m.meshes.size() ? gn.mesh : -1;
            node.skin = gn.skin >= 0 && static_cast<size_t>(gn.skin) < m.skins.size() ? gn.skin : -1;
            for (int c : gn.children) {
                if (c < 0 || static_cast<size_t>(c) >= m.nodes.size())
                    throw ReadError{"node \"" + node.name + "\": child " + std::to_string(c) + " does not exist"};
                node.children.push_back(c);
            }
            node.extras = ToJson(gn.extras);
            model->nodes.push_back(std::move(node));
        }
        // Bind poses: from the first skin each mesh is used with. Every
        // vertex must name joints the skin has.
        for (const Node& node : model->nodes) {
            if (node.mesh >= 0 && node.skin >= 0) {
                Mesh& mesh = *model->meshes[static_cast<size_t>(node.mesh)];
                const int joints = static_cast<int>(model->skins[static_cast<size_t>(node.skin)].joints.size());
                // Checked for each node that pairs this mesh with a skin, not just the first,
                // since the skins may differ in their number of joints. Joints with zero weight
                // count as well.
                for (const BoneWeight& w : mesh.boneWeights())
                    if (std::max({w.boneIndex0, w.boneIndex1, w.boneIndex2, w.boneIndex3}) >= joints)
                        throw ReadError{"mesh \"" + mesh.name + "\" names a joint its skin \"" +
                                        model->skins[static_cast<size_t>(node.skin)].name + "\" does not have"};
                if (mesh.bindposes().empty())
                    mesh.SetBindposes(model->skins[static_cast<size_t>(node.skin)].inverseBindMatrices);
            }
        }
        // A node tree: every node has at most one parent and none is its own ancestor.
        std::vector<int> parent(model->nodes.size(), -1);
        for (size_t i = 0; i < model->nodes.size(); ++i)
            for (int c : model->nodes[i].children) {
                // Also catches a node that lists itself, or the same child twice.
                if (parent[static_cast<size_t>(c)] >= 0 || c == static_cast<int>(i))
                    throw ReadError{"node " + std::to_string(c) + " has more than one parent"};
                parent[static_cast<size_t>(c)] = static_cast<int>(i);
            }
        for (size_t i = 0; i < parent.size(); ++i) {
            // With one parent each, a climb either ends or circles for good. Among 3 nodes the
            // longest honest climb takes 2 steps, so a fourth step proves a loop.
            size_t steps = 0;
            for (int p = parent[i]; p >= 0; p = parent[static_cast<size_t>(p)])
                if (++steps > parent.size())
                    throw ReadError{"the nodes form a loop"};
        }
        // A file that names no default scene gets its first one.
        const int sceneIndex = m.defaultScene >= 0 ? m.defaultScene : 0;
        if (static_cast<size_t>(sceneIndex) < m.scenes.size()) {
            for (int r : m.scenes[static_cast<size_t>(sceneIndex)].nodes) {
                // A node that has a parent would otherwise appear twice, once as a root and once
                // below that parent.
                if (r < 0 || static_cast<size_t>(r) >= m.nodes.size() || parent[static_cast<size_t>(r)] >= 0)
                    throw ReadError{"scene root " + std::to_string(r) + " is not a root node"};
                model->roots.push_back(r);
            }
        } else {
            // With no scene to go by, every node without a parent is a root.
            for (size_t i = 0; i < parent.size(); ++i)
                if (parent[i] < 0)
                    model->roots.push_back(static_cast<int>(i));
        }
    } catch (const ReadError& e) {
        return fail(e.what);
    }
    return model;
}

// The lock covers only the lookup and the store, so a long read does not hold up other threads.
// Two threads asking for the same new path may therefore both read it; each gets a complete model,
// and the later store stays in the cache.
std::shared_ptr<GltfImporter::Model> GltfImporter::LoadModel(const std::string& path, std::string* error)
{
    {
        std::lock_guard<std::mutex> lock(Cache().mutex);
        // lock() tests and takes ownership in one step, so the model cannot die between being
        // found and being returned.
        if (auto it = Cache().models.find(path); it != Cache().models.end())
            if (auto kept = it->second.lock())
                return kept;
    }
    std::optional<std::vector<uint8_t>> bytes = Resources::LoadBytes(path);
    if (!bytes) {
        if (error)
            *error = "glTF \"" + path + "\": not found";
        return nullptr;
    }
    std::shared_ptr<Model> model = Read(*bytes, path, error);
    // A failure is not remembered, so the next call tries the file again.
    if (model) {
        std::lock_guard<std::mutex> lock(Cache().mutex);
        Cache().models[path] = model;
    }
    return model;
}

// Takes "file.glb#Name" for a named mesh, or a bare path for the file's first one. Failures are
// logged here and return null, as there is no error argument to fill.
std::shared_ptr<Mesh> GltfImporter::LoadMesh(const std::string& path)
{
    const size_t hash = path.find('#');
    // Without a '#' the position is npos, and substr then takes the whole path.
    const std::string file = path.substr(0, hash);
    std::string error;
    std::shared_ptr<Model> model = LoadModel(file, &error);
    if (!model) {
        Log::Error(error);
        return nullptr;
    }
    if (hash == std::string::npos) {
        if (model->meshes.empty()) {
            Log::Error("glTF \"" + file + "\": holds no mesh");
            return nullptr;
        }
        // The mesh keeps its file's model alive (and so its neighbours cached).
        return std::shared_ptr<Mesh>(model, model->meshes.front().get());
    }
    const std::string name = path.substr(hash + 1);
    // The first match wins when names repeat. The returned pointer owns the whole model while
    // pointing at the mesh, as for the first mesh above.
    for (const std::shared_ptr<Mesh>& mesh : model->meshes)
        if (mesh->name == name)
            return std::shared_ptr<Mesh>(model, mesh.get());
    Log::Error("glTF \"" + file + "\": no mesh named \"" + name + "\"");
    return nullptr;
}

namespace {
// Templates' background half: the file read, parsed and its pictures
// decoded on a worker thread.
std::shared_ptr<const void> ReadModelInBackground(std::string_view path, std::string* error)
{
    // Goes through the cached load, so a model already in use is not parsed again. The result
    // hides its type but keeps the right deleter.
    return GltfImporter::LoadModel(std::string(path), error);
}

// The main-thread half: the objects of a read file.
GameObject* BuildReadModel(const std::shared_ptr<const void>& data, std::string_view, std::string* error)
{
    // The cast back is right only for data that came from ReadModelInBackground, so the two must
    // be registered as a pair.
    return GltfImporter::BuildTemplate(*static_cast<const GltfImporter::Model*>(data.get()), error);
}
} // namespace

// Registers both endings twice: once with a reader that does everything in one call, once with the
// pair that splits the work between a worker and the main thread.
void GltfImporter::Install()
{
    Mesh::SetLoader(&GltfImporter::LoadMesh);
    for (const char* ending : {".glb", ".gltf"}) {
        Templates::SetFileReader(ending, &GltfImporter::ReadTemplate);
        Templates::SetFileReader(ending, &ReadModelInBackground, &BuildReadModel);
    }
    Templates::SetPrefetch(&TemplatePrefetch::Read);
}

// Only the weak references go. Models still in use live on, and the next load of their path reads
// a second, separate copy.
void GltfImporter::ClearCache()
{
    std::lock_guard<std::mutex> lock(Cache().mutex);
    Cache().models.clear();
}

} // namespace engine

/*
 * Gives a filter its own editable copy of a shared mesh on demand, and saves mesh fields as the
 * resource path they were read from, which reading records per mesh address.
 */
#include "engine/render/MeshFilter.h"

#include <iterator>
#include <map>

namespace engine {

namespace {
// Paths of the packaged meshes templates named, so they write back as paths.
std::map<const Mesh*, std::pair<std::weak_ptr<Mesh>, std::string>>& Paths()
{
    static std::map<const Mesh*, std::pair<std::weak_ptr<Mesh>, std::string>> m;
    return m;
}
} // namespace

MeshRef MeshFilter::mesh()
{
    if (!own_ && sharedMesh_) {
        auto copy = std::make_shared<Mesh>(*sharedMesh_);
        // The copied handle points at the shared mesh's GPU copy; only this reference to it is
        // dropped.
        copy->ReleaseGpu();
        sharedMesh_ = std::move(copy);
        own_ = true;
    }
    return sharedMesh_;
}

void FieldCodec<MeshRef>::Read(const nlohmann::ordered_json& v, MeshRef& out, FieldReadContext&)
{
    if (v.is_null()) {
        out.reset();
        return;
    }
    if (!v.is_string())
        throw FieldError("expected a mesh's resource path or null, got " + detail::JsonKind(v));
    out = Mesh::Load(v.get<std::string>());
    if (!out)
        throw FieldError("mesh not found or unreadable: " + v.get<std::string>());
    auto& paths = Paths();
    // Dead entries go, as the map would otherwise grow with each mesh loaded.
    for (auto it = paths.begin(); it != paths.end();)
        it = it->second.first.expired() ? paths.erase(it) : std::next(it);
    paths[out.get()] = {out, v.get<std::string>()};
}

nlohmann::ordered_json FieldCodec<MeshRef>::Write(const MeshRef& v, const FieldWriteContext&)
{
    if (!v)
        return nullptr;
    const auto& paths = Paths();
    auto it = paths.find(v.get());
    // An address can be reused by a later mesh, so the weak reference must still lead to this very
    // mesh; others write as null.
    if (it == paths.end() || it->second.first.lock() != v)
        return nullptr;
    return it->second.second;
}

const bool registeredByName = (ComponentRegistry::Register<MeshFilter>("MeshFilter"), true);

} // namespace engine

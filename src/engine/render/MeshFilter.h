#pragma once

#include <memory>

#include "engine/render/Mesh.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/FieldCodec.h"

namespace engine {

using MeshRef = std::shared_ptr<Mesh>;

// Mesh fields of templates: a packaged mesh's resource path ("Props/Bench.glb#Seat"), or null.
template <>
struct FieldCodec<MeshRef> {
    static std::string TypeName() { return "mesh"; }
    static void Read(const nlohmann::ordered_json& v, MeshRef& out, FieldReadContext& context);
    static nlohmann::ordered_json Write(const MeshRef& v, const FieldWriteContext& context);
    static void Copy(const MeshRef& from, MeshRef& to, const FieldCloneContext&) { to = from; }
};

// Holds the mesh a MeshRenderer on the same object draws. `sharedMesh` is
// shared with every filter naming it; `mesh()` gives this filter its own
// copy to change.
class MeshFilter : public Component {
public:
    static void RegisterFields(ComponentFields<MeshFilter>& f) { f.Field("mesh", &MeshFilter::sharedMesh_); }

    const MeshRef& sharedMesh() const { return sharedMesh_; }
    void SetSharedMesh(MeshRef mesh)
    {
        sharedMesh_ = std::move(mesh);
        own_ = false;
    }
    // This filter's own copy (made on first call).
    MeshRef mesh();

private:
    MeshRef sharedMesh_;
    bool own_ = false;
};

} // namespace engine

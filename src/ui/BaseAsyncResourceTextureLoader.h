#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"

namespace engine {
class Material;
class MeshRenderer;
} // namespace engine

namespace korvan {

// Puts a picture kept out of the scenes (a packaged PNG or JPEG file) on the
// mesh renderer of its object, through a material made from a shader, loaded
// in the background when the object first becomes active; the renderer is
// hidden until then and stays hidden when the file is missing. Names, the
// format and the byte cache work as for the image loader (a cache of its
// own); the template material of each shader is kept for the process.
class BaseAsyncResourceTextureLoader : public engine::Component {
public:
    using Bytes = std::vector<uint8_t>;

    std::string OverrideImageName;
    engine::MeshRenderer* meshRenderer = nullptr;
    static inline std::map<std::string, Bytes> data;
    static inline std::map<std::string, std::shared_ptr<engine::Material>, std::less<>> templates;

    // On every derived loader too.
    template <class Self>
    static void RegisterFields(engine::ComponentFields<Self>& f)
    {
        f.Field("OverrideImageName", &BaseAsyncResourceTextureLoader::OverrideImageName);
    }

    virtual std::optional<std::string> GetResourceFormat() const { return std::nullopt; }
    // The shader of the material made; none: the lit shader.
    virtual std::optional<std::string> GetShaderName() const { return std::nullopt; }

    void OnEnable() override;

protected:
    // The picture is on the renderer (derived loaders count what they show).
    virtual void OnPictureShown() {}

private:
    static void LoadTextureAsync(const std::string& name, std::function<void(const Bytes&)> onLoaded);
    void OnLoaded(const Bytes& bytes);
    bool started_ = false;
};

} // namespace korvan

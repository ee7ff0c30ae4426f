/*
 * Loads picture bytes by name in the background and shows them on the object's mesh renderer
 * through a new material. OnEnable does its work once: it hides the renderer, builds the name and
 * starts LoadTextureAsync, which ends in OnLoaded. Byte cache and shader templates are static and
 * shared by all loaders.
 */
#include "ui/BaseAsyncResourceTextureLoader.h"

#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Ref.h"
#include "engine/scene/AsyncResources.h"
#include "ui/Translation.h"

namespace korvan {

namespace {
// The comma expression runs the registration as part of initialising this constant and then yields
// true.
const bool registered =
    (engine::ComponentRegistry::Register<BaseAsyncResourceTextureLoader>("BaseAsyncResourceTextureLoader"), true);
constexpr const char* DEFAULT_SHADER = "Lit";
} // namespace

void BaseAsyncResourceTextureLoader::LoadTextureAsync(const std::string& name, std::function<void(const Bytes&)> onLoaded)
{
    if (auto cached = data.find(name); cached != data.end()) {
        onLoaded(cached->second);
        return;
    }
    auto load = std::make_shared<engine::AsyncResult<std::optional<Bytes>>>(engine::AsyncResources::LoadBytesAsync(name));
    load->OnCompleted([load, name, onLoaded = std::move(onLoaded)] {
        const auto& bytes = load->result();
        if (!bytes)
            return; // missing: the renderer stays hidden
        // A parallel load of the same name that finished first keeps its entry.
        auto it = data.emplace(name, *bytes).first;
        onLoaded(it->second);
    });
}

void BaseAsyncResourceTextureLoader::OnEnable()
{
    if (started_)
        return;
    started_ = true;
    meshRenderer = gameObject()->GetComponent<engine::MeshRenderer>();
    // Without a renderer the load still runs and fills the cache; OnLoaded then returns early.
    if (meshRenderer)
        meshRenderer->SetEnabled(false);
    std::string name = OverrideImageName.empty() ? gameObject()->name() : OverrideImageName;
    if (std::optional<std::string> format = GetResourceFormat())
        name = Translation::FormatText(*format, {name});
    // The component may be gone when the bytes arrive, so the callback reaches it through a Ref.
    engine::Ref<BaseAsyncResourceTextureLoader> self(this);
    LoadTextureAsync(name, [self](const Bytes& bytes) {
        if (BaseAsyncResourceTextureLoader* loader = self.Get())
            loader->OnLoaded(bytes);
    });
}

void BaseAsyncResourceTextureLoader::OnLoaded(const Bytes& bytes)
{
    if (!meshRenderer)
        return;
    std::shared_ptr<engine::Texture> texture = engine::Texture::Decode(gameObject()->name(), bytes);
    const std::string shader = GetShaderName().value_or(DEFAULT_SHADER);
    // The first use of a shader creates an empty entry here, which is filled just below.
    auto& tpl = templates[shader];
    if (!tpl)
        tpl = std::make_shared<engine::Material>(shader);
    // Every loader its own material and texture; only the template is shared.
    auto material = std::make_shared<engine::Material>(*tpl);
    material->SetTexture("_MainTex", texture);
    meshRenderer->SetSharedMaterial(material);
    meshRenderer->SetEnabled(true);
    // Comes last, so an override finds the material set and the renderer enabled.
    OnPictureShown();
}

} // namespace korvan

#include "ui/BaseAsyncResourceImageLoader.h"

#include "engine/base/Log.h"
#include "engine/scene/AsyncResources.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/UICanvas.h"
#include "engine/ui/Image.h"
#include "ui/Translation.h"

#include <stb/stb_image.h>

namespace korvan {

std::map<std::string, std::vector<uint8_t>> BaseAsyncResourceImageLoader::data;

std::shared_ptr<engine::UITexture> BaseAsyncResourceImageLoader::Decode(const std::vector<uint8_t>& bytes)
{
    if (bytes.empty() || bytes.size() > static_cast<size_t>(INT32_MAX))
        return nullptr;
    int width = 0, height = 0, channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height, &channels, 4);
    if (!pixels)
        return nullptr;
    auto texture = std::make_shared<engine::UITexture>();
    texture->width = width;
    texture->height = height;
    texture->rgba.assign(pixels, pixels + static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    texture->version = 1;
    stbi_image_free(pixels);
    return texture;
}

void BaseAsyncResourceImageLoader::LoadTextureAsync(const std::string& name,
                                                    std::function<void(const std::vector<uint8_t>&)> onLoaded)
{
    auto cached = data.find(name);
    if (cached != data.end()) {
        onLoaded(cached->second);
        return;
    }
    auto load = std::make_shared<engine::AsyncResult<std::optional<std::vector<uint8_t>>>>(
        engine::AsyncResources::LoadBytesAsync(name));
    load->OnCompleted([load, name, onLoaded = std::move(onLoaded)] {
        const auto& bytes = load->result();
        if (!bytes)
            return;
        // A parallel load of the same name that finished first keeps its entry.
        auto it = data.emplace(name, *bytes).first;
        onLoaded(it->second);
    });
}

void BaseAsyncResourceImageLoader::Show(engine::Image* image, const std::string& name, const std::vector<uint8_t>& bytes)
{
    std::shared_ptr<engine::UITexture> texture = Decode(bytes);
    if (!texture) {
        // A picture that does not decode is not shown as an empty texture.
        engine::Log::Warning("image " + name + " does not decode; it stays hidden");
        return;
    }
    image->SetImage(texture);
    image->SetEnabled(true);
}

void BaseAsyncResourceImageLoader::Awake()
{
    if (started_)
        return;
    started_ = true;
    image = gameObject()->GetComponent<engine::Image>();
    if (!image)
        return;
    image->SetEnabled(false);
    std::string name = OverrideImageName.empty() ? gameObject()->name() : OverrideImageName;
    if (std::optional<std::string> format = GetResourceFormat())
        name = Translation::FormatText(*format, {name});
    engine::Ref<engine::Image> target(image);
    LoadTextureAsync(name, [target, name](const std::vector<uint8_t>& bytes) {
        if (engine::Image* img = target.Get())
            Show(img, name, bytes);
    });
}

void BaseAsyncResourceImageLoader::LoadImage(engine::Image* image, const std::string& filepath)
{
    if (!image)
        return;
    image->SetEnabled(false);
    engine::Ref<engine::Image> target(image);
    LoadTextureAsync(filepath, [target, filepath](const std::vector<uint8_t>& bytes) {
        if (engine::Image* img = target.Get())
            Show(img, filepath, bytes);
    });
}

} // namespace korvan

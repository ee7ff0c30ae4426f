/*
 * Fetches the bytes of an image file by name, decodes them and puts the picture on an image
 * component that stays disabled until then. Awake and the static LoadImage both hide their image
 * first and then go through LoadTextureAsync, whose callback hands the bytes to Show. The static
 * map shares file bytes between all loaders, while each Show decodes a texture of its own.
 */
#include "ui/BaseAsyncResourceImageLoader.h"

#include "engine/base/Log.h"
#include "engine/scene/AsyncResources.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/UICanvas.h"
#include "engine/ui/Image.h"
#include "ui/Translation.h"

#include "engine/render/ImageDecoder.h"

namespace korvan {

std::map<std::string, std::vector<uint8_t>> BaseAsyncResourceImageLoader::data;

std::shared_ptr<engine::UITexture> BaseAsyncResourceImageLoader::Decode(const std::vector<uint8_t>& bytes, std::string* error)
{
    if (bytes.empty() || bytes.size() > static_cast<size_t>(INT32_MAX))
        return nullptr;
    auto texture = std::make_shared<engine::UITexture>();
    std::string why;
    const bool ok = engine::ImageDecoder::Decode(
        bytes, engine::ImageDecoder::kShipped, engine::ImageDecoder::RowOrder::TopDown,
        [&texture](int w, int h) {
            texture->width = w;
            texture->height = h;
            // The decoder asks for its output buffer once it knows the size; widening before the
            // product keeps a large picture from overflowing int.
            texture->rgba.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
            return texture->rgba.data();
        },
        why);
    if (!ok) {
        if (error)
            *error = why;
        return nullptr;
    }
    texture->version = 1;
    return texture;
}

void BaseAsyncResourceImageLoader::LoadTextureAsync(const std::string& name,
                                                    std::function<void(const std::vector<uint8_t>&)> onLoaded)
{
    // On a hit the callback runs before this function returns, so callers must hide their image
    // before the call.
    auto cached = data.find(name);
    if (cached != data.end()) {
        onLoaded(cached->second);
        return;
    }
    auto load = std::make_shared<engine::AsyncResult<std::optional<std::vector<uint8_t>>>>(
        engine::AsyncResources::LoadBytesAsync(name));
    // The callback holds `load` itself, which keeps the result alive after this function has
    // returned. A load without bytes adds no entry, so a later request for the name tries again.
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
    std::string why;
    std::shared_ptr<engine::UITexture> texture = Decode(bytes, &why);
    if (!texture) {
        // A picture that does not decode is not shown as an empty texture.
        engine::Log::Warning("image " + name + " does not decode (" + why + "); it stays hidden");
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
    // The image may be destroyed while the load runs, so the callback keeps a Ref and looks it up
    // again instead of holding the pointer.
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

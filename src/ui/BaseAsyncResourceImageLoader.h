#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace engine {
class Image;
struct UITexture;
} // namespace engine

namespace korvan {

// Keeps a picture out of the scene: when its object first becomes active
// the image is hidden, the packaged image file named after the object (or
// `OverrideImageName`) is loaded in the background and decoded into the
// image, which is then shown. File bytes stay cached by name for the
// process, so a second image of the same name shows at once. A file that is
// missing or does not decode leaves the image hidden.
class BaseAsyncResourceImageLoader : public engine::Component {
public:
    static void RegisterFields(engine::ComponentFields<BaseAsyncResourceImageLoader>& f)
    {
        f.Field("OverrideImageName", &BaseAsyncResourceImageLoader::OverrideImageName);
    }

    std::string OverrideImageName;
    engine::Image* image = nullptr;

    static std::map<std::string, std::vector<uint8_t>> data;

    // A composite format with one placeholder that turns the name into the
    // resource path; none uses the name as it is.
    virtual std::optional<std::string> GetResourceFormat() const { return std::nullopt; }

    // Hides the image and loads the resource at `filepath` into it.
    static void LoadImage(engine::Image* image, const std::string& filepath);
    // The picture of an image file (PNG or JPEG); nullptr when it does not
    // decode.
    // nullptr (with the reason in error) when the bytes are not a picture or too large.
    static std::shared_ptr<engine::UITexture> Decode(const std::vector<uint8_t>& bytes, std::string* error = nullptr);

    void Awake() override;

private:
    static void LoadTextureAsync(const std::string& name, std::function<void(const std::vector<uint8_t>&)> onLoaded);
    static void Show(engine::Image* image, const std::string& name, const std::vector<uint8_t>& bytes);
    bool started_ = false;
};

} // namespace korvan

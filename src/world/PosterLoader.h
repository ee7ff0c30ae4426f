#pragma once

#include <optional>
#include <string>

#include "ui/BaseAsyncResourceTextureLoader.h"

namespace korvan {

// A poster on the building fronts of the course: its picture (a packaged
// PNG in the theme's "Life/Posters" folder, named by OverrideImageName or
// after the object) is loaded in the background when its section first
// comes into play, and shown unlit on the poster's panel.
class PosterLoader : public BaseAsyncResourceTextureLoader {
public:
    static constexpr const char* FOLDER = "Life/Posters/";
    static constexpr const char* SHADER = "Unlit";

    std::optional<std::string> GetResourceFormat() const override;
    std::optional<std::string> GetShaderName() const override { return std::string(SHADER); }

protected:
    void OnPictureShown() override;
};

} // namespace korvan

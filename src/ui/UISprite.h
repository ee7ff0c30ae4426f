#pragma once

#include <memory>
#include <string>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/scene/UICanvas.h"
#include "engine/ui/Image.h"

namespace korvan {

// A picture for an image: a packaged texture by path or a run-time picture
// (a downloaded image), the region of it shown and its size in texels.
struct UISprite {
    std::string texture;
    std::shared_ptr<const engine::UITexture> picture;
    glm::vec4 uvRect{0.0f, 0.0f, 1.0f, 1.0f};
    // Texels of the whole texture; taken from the picture when zero.
    glm::vec2 textureSize{0.0f};

    bool empty() const { return texture.empty() && !picture; }

    void ApplyTo(engine::Image& image) const
    {
        image.SetImage(picture);
        image.SetTexture(texture);
        image.SetUvRect(uvRect);
        if (textureSize.x > 0.0f && textureSize.y > 0.0f)
            image.SetTextureSize(textureSize);
    }
};

} // namespace korvan

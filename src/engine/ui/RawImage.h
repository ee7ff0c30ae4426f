#pragma once

#include <memory>
#include <string>

#include <glm/vec4.hpp>

#include "engine/ui/Graphic.h"

namespace engine {

// A whole texture (packaged, by path, or a run-time picture) stretched over
// the rectangle, showing the part uvRect (x, y, width, height in texture
// coordinates; beyond 0..1 repeats or stretches as the texture samples).
class RawImage : public Graphic {
public:
    template <class Self>
    static void RegisterFields(ComponentFields<Self>& f)
    {
        Graphic::RegisterFields(f);
        f.Field("texture", &RawImage::texture_).Field("uvRect", &RawImage::uvRect_);
    }

    const std::string& texture() const { return texture_; }
    void SetTexture(std::string path);
    const std::shared_ptr<const UITexture>& image() const { return image_; }
    void SetImage(std::shared_ptr<const UITexture> image);
    // Shows a texture as the GPU holds it each frame (a camera's render
    // texture); a set image or path is dropped, null shows nothing live.
    const std::shared_ptr<const Texture>& liveTexture() const { return live_; }
    void SetLiveTexture(std::shared_ptr<const Texture> texture);
    glm::vec4 uvRect() const { return uvRect_; }
    void SetUvRect(const glm::vec4& r);

    std::string mainTexture() const override { return texture_; }
    std::shared_ptr<const UITexture> mainImage() const override { return image_; }
    std::shared_ptr<const Texture> mainLiveTexture() const override { return live_; }

protected:
    void OnPopulateMesh(VertexHelper& vh) override;

private:
    std::string texture_;
    std::shared_ptr<const UITexture> image_;
    std::shared_ptr<const Texture> live_;
    glm::vec4 uvRect_{0.0f, 0.0f, 1.0f, 1.0f};
};

} // namespace engine

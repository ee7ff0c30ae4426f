#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Color.h"
#include "engine/render/RenderTexture.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Ref.h"

namespace engine {
class Camera;
class Cubemap;
class Material;
class Texture;
} // namespace engine

namespace korvan {

// The themes' sky, process-wide: each theme's six faces below
// ResourceRoot/Skies/<theme>/ (see CubemapResource) are loaded into one
// cube map, held while the theme stays, and put into the one sky material
// ("Custom/Skybox", "NewSky") that the scenes show. On a device with at
// most SHRINK_MEMORY_MB of memory the sky is loaded shrunk (half the edge,
// 5-6-5 pixels). A face that is missing or fails to decode ends the load at
// once with a plain sky of the theme's fog colour, so no loading step waits
// on a sky that cannot come.
//
// Placed as a component with child cameras (one per face, each looking
// along its face with a 90° square view), it is also the face-render tool:
// `yieldTime` seconds after it is created it draws each camera once into
// a picture of faceWidth × faceHeight and, with `writeToDisk`, writes it as
// "<camera name>.png" to `outputFolder` (the data folder's SkyTextures/ when
// empty). tools/skyfaces drives it; no game scene holds one.
class SkyboxRenderer : public engine::Component {
public:
    // The edge of the packaged faces.
    static constexpr int SKY_SIZE = 256;
    static constexpr int SHRINK_MEMORY_MB = 768;

    static bool asyncLoadInProgress;
    static std::shared_ptr<engine::Cubemap> currentTex;
    static std::shared_ptr<engine::Material> skyMaterial;
    // The theme index whose sky currentTex holds; −1 for none.
    static int currentTheme;

    // Whether a device with that much memory (MB; 0 = unknown) loads the
    // sky shrunk.
    static bool ShrinksFor(int memoryMB) { return memoryMB > 0 && memoryMB <= SHRINK_MEMORY_MB; }

    // Loads theme `theme` (−1: the current theme) unless it is the one
    // loaded, then calls onLoaded (at once when it was). In steps, one face
    // a frame, with loadAsync; asyncLoadInProgress is set until it ends.
    static void LoadFromResources(int theme = -1, bool loadAsync = true, std::function<void()> onLoaded = {});
    // Frees the loaded sky unless it is theme exceptTheme's (−1: the current).
    static void Unload(int exceptTheme = -1);
    // Starts a load when no sky is loaded and none is loading, then makes
    // the sky material the scene's. The run unloads a sky of another theme
    // first.
    static void ApplySkybox(int theme = -1, bool loadAsync = false);
    // The last load fell back to the plain sky.
    static bool plain() { return plain_; }
    // A one-colour sky.
    static std::shared_ptr<engine::Material> PlainSky(const engine::Color& colour);
    // The resource folder of a theme's faces ("" for an index outside the set).
    static std::string FolderOf(int theme);

    static void RegisterFields(engine::ComponentFields<SkyboxRenderer>& f)
    {
        f.Field("writeToDisk", &SkyboxRenderer::writeToDisk);
        f.Field("faceWidth", &SkyboxRenderer::faceWidth);
        f.Field("faceHeight", &SkyboxRenderer::faceHeight);
        f.Field("yieldTime", &SkyboxRenderer::yieldTime);
    }

    bool writeToDisk = false;
    int faceWidth = 1024;
    int faceHeight = 1024;
    float yieldTime = 1.0f;
    std::vector<engine::Ref<engine::Camera>> cameras;
    std::vector<engine::RenderTextureRef> cubeFaces;
    bool rendererd = false;
    float startTime = 0.0f;
    std::filesystem::path outputFolder;
    // What the render read back, one a camera (empty without a renderer).
    std::vector<std::shared_ptr<engine::Texture>> pictures;
    // Files written.
    std::vector<std::filesystem::path> written;

    void Awake() override;
    void Update() override;
    // Draws every camera once (and writes its picture with writeToDisk).
    void RenderFaces();

private:
    static void Finish(int theme, std::shared_ptr<engine::Cubemap> cube, std::function<void()> onLoaded);
    static inline bool plain_ = false;
};

} // namespace korvan

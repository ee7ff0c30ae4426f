#pragma once

#include <memory>
#include <string>

#include "engine/base/Color.h"
#include "engine/scene/Task.h"

namespace engine {
class Cubemap;
class Material;
} // namespace engine

namespace korvan {

// The background load of a theme's sky: its six faces below
// ResourceRoot/Skies/<theme>/ ("Right", "Left", "Up", "Down", "Front",
// "Back"; PNG or JPEG), one face a frame, made into the sky material of the
// render settings. A face that is missing or fails to decode ends the load
// at once with a plain sky of the theme's fog colour, so no loading step
// waits on a sky that cannot come.
class SkyLoad {
public:
    static constexpr const char* FACE_NAMES[6] = {"Right", "Left", "Up", "Down", "Front", "Back"};

    // The current theme's sky (or `theme` when not empty).
    static engine::Task LoadFromResources(std::string theme = {});
    // The same, all six faces at once.
    static void LoadNow(std::string theme = {});
    // Makes the current theme's sky the scene's: the one held when it is
    // that theme's, else loaded at once. Nothing while a load is under way
    // (its end applies its own sky). The run calls it once its theme is
    // settled, since the front end's scenes show a sky of their own.
    static void ApplySkybox();
    static bool inProgress() { return inProgress_; }
    // The sky of the last load; `plain` when it fell back.
    static std::shared_ptr<engine::Material> current() { return current_; }
    static bool plain() { return plain_; }
    // The theme whose sky current() is.
    static const std::string& theme() { return theme_; }
    // A one-colour sky.
    static std::shared_ptr<engine::Material> PlainSky(const engine::Color& colour);

private:
    static void Finish(std::shared_ptr<engine::Material> sky, bool plain, std::string theme);
    static inline bool inProgress_ = false;
    static inline bool plain_ = false;
    static inline std::string theme_;
    static inline std::shared_ptr<engine::Material> current_;
};

} // namespace korvan

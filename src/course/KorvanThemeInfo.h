#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "course/ThemeInfo.h"
#include "engine/base/Color.h"
#include "engine/animation/Gradient.h"

namespace engine {
class GameObject;
}

namespace korvan {

// The game's theme asset: the general theme plus the presentation of the
// city (name and icon, music, title screen, tutorial colours, air tricks,
// crowd ambience, world atlas, traffic switch). Pictures, materials, meshes
// and clips are named by their resource paths.
//
// Asset format: the fields of ThemeInfo plus
//   {"active": true, "themeUIname": "...", "themeIcon": "path",
//    "gameAudioPath": "Base/Audio/Music/Default_Level",
//    "titleScreen": {"skyline": "path", "cloudEffectPrefabName": "...",
//                    "backgroundPrefabName": "...", "groundGradient": {...},
//                    "groundGradientTop": colour, "groundGradientBottom": colour,
//                    "logo": "path", "HomeModelsPrefabName": "Default",
//                    "Present": "path", "PresentColor": colour},
//    "TutorialColors": [colour, colour, colour], "airTricks": [trick ids],
//    "ambientPedestrianAudio": "path", "worldAtlas": "path", "disableTraffic": false}
class KorvanThemeInfo : public ThemeInfo {
public:
    static constexpr int THEME_COUNT = 4;
    // The themes' order in the theme set.
    enum KorvanTheme : int { SanFrancisco = 0, LA = 1, Zombies = 2, NewYork = 3 };

    // The look of the title screen.
    struct TitleThemeInfo {
        std::string skyline;
        std::string cloudEffectPrefabName;
        std::string backgroundPrefabName;
        engine::Gradient groundGradient;
        engine::Color groundGradientTop = engine::Color::White();
        engine::Color groundGradientBottom = engine::Color::White();
        std::string logo;
        std::string HomeModelsPrefabName = "Default";
        std::string Present;
        engine::Color PresentColor = engine::Color::White();

        // The packaged templates ResourceRoot + "/" + the name; nullptr when
        // missing.
        engine::GameObject* cloudEffectPrefab() const;
        engine::GameObject* backgroundPrefab() const;
    };

    bool active = false;
    std::string themeUIname;
    std::string themeIcon;
    std::string gameAudioPath = "Base/Audio/Music/Default_Level";
    TitleThemeInfo titleScreen;
    std::vector<engine::Color> TutorialColors = std::vector<engine::Color>(3, engine::Color::White());
    // KorvanTrick values, in the order the board cycles through them.
    std::vector<int32_t> airTricks;
    std::string ambientPedestrianAudio;
    std::string worldAtlas;
    bool disableTraffic = false;

    // The texture of the shared world material, through the global object's
    // material (installed with it). Unset: ApplyWorldAtlas does nothing.
    static std::function<std::string()> getWorldMaterialTexture;
    static std::function<void(std::string_view texture)> setWorldMaterialTexture;

    // Installs the theme hooks: four random themes, indices kept as drawn.
    static void SetupCallbacks();
    static int GetRandomRange() { return THEME_COUNT; }
    static int OverrideIndex(int index) { return index; }

    // The world material's texture becomes worldAtlas when it is another.
    void ApplyWorldAtlas() const;
    void ApplyFogSettings() const override;
    // The reverse of the apply operations: the renderer's current fog or
    // ambient colours are copied into the asset (authoring aids).
    void ReadFogSettings();
    void ReadAmbientLightSettings();

    std::string_view TypeName() const override { return "KorvanThemeInfo"; }

protected:
    bool ReadField(const std::string& key, const nlohmann::ordered_json& value,
                   engine::FieldReadContext& ctx) override;
};

} // namespace korvan

#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/SoundEffect.h"

namespace korvan {

// The two rider characters: their names, voices, animation controllers,
// face and icon. A plain data asset at ResourceRoot + "/Datasets/Characters",
// one entry per character in character order. Animation controllers, the
// face template and the icon are named by their resource paths.
//
//   {"data": [{"name": "Zuda",
//              "sfxOverrides": [{"type": "PlayerScream", "clips": ["path", ...]}],
//              "gameController": "path", "frontEndBodyController": "path",
//              "frontEndFaceController": "path", "costumePreviewBodyController": "path",
//              "costumePreviewFaceController": "path", "face": "path", "icon": "path"}, ...]}
//
// Main thread only.
class CharacterDataSet {
public:
    static constexpr const char* SET_NAME = "Characters";
    // Characters 0 and 1 are playable; Unnamed has no costumes.
    enum Character : int32_t { Zuda = 0, Minty = 1, Unnamed = 2 };
    static constexpr int32_t PLAYABLE_CHARACTERS = 2;

    // "Zuda", "Minty", "Unnamed"; empty for any other value.
    static std::string_view CharacterName(int32_t character);
    // The character of a name or number; nullopt for anything else.
    static std::optional<Character> ParseCharacter(const nlohmann::ordered_json& value);

    struct CharacterData {
        // The character's own voice for one kind of sound.
        using AudioClipOverride = SoundEffect::Override;

        std::string name;
        std::vector<AudioClipOverride> sfxOverrides;
        std::string gameController;
        std::string frontEndBodyController;
        std::string frontEndFaceController;
        std::string costumePreviewBodyController;
        std::string costumePreviewFaceController;
        std::string face;
        std::string icon;
    };

    std::vector<CharacterData> data;

    // Loaded on first use and kept; nullptr while the asset is missing or bad.
    static CharacterDataSet* instance();
    static void SetInstance(std::unique_ptr<CharacterDataSet> set);
    static void ResetInstance();
    // The entry of the character the player data selects; nullptr without one.
    static const CharacterData* current();
    // The entry of a character index; nullptr outside the set.
    static const CharacterData* GetCharacter(int32_t index);
    // Gives the current character its own voice in a table of sound effects:
    // for each override in order, the first effect of its type takes the
    // override's clips; an override whose type has no effect is skipped.
    static void ApplyOverrides(std::vector<SoundEffect>& soundEffects);

    // nullptr with the reason on a bad document (a clip that cannot be
    // loaded is an error too).
    static std::unique_ptr<CharacterDataSet> FromJson(const nlohmann::ordered_json& document, std::string_view source,
                                                      std::string* error = nullptr);
};

} // namespace korvan

#pragma once

#include "engine/audio/AudioClip.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvan {

// The game's sound effects by kind (reached as AudioManager::SoundType).
// Values 10 to 63 are unused.
enum class SoundType : uint8_t {
    None = 0,
    UI_Button_Forward = 1,
    UI_Button_Back = 2,
    UI_Error = 3,
    UI_Click = 4,
    UI_Select = 5,
    UI_WooshIn = 6,
    UI_WooshOut = 7,
    UI_ToggleOn = 8,
    UI_ToggleOff = 9,
    Crash = 64,
    PlayerScream = 65,
    PlayerHurtLight = 66,
    PlayerHurtHeavy = 67,
    SmallDustImpact = 68,
    CoinPickup = 69,
    DistantExplosion = 70,
    BreakObject = 71,
    ShieldPickup = 72,
    Bounce = 73,
    ShortScream = 74,
    GrassHit = 75,
    ShieldPickupOff = 76,
    TimePickupOn = 77,
    TimePickupOff = 78,
    WaterSplash = 79,
    PresentAwardSmall = 80,
    PresentAwardMedium = 81,
    CoinsSpent = 82,
    Jump = 83,
    HitFlesh = 84,
    HitMetal = 85,
    Skid = 86,
    TrickReward = 87,
    ShrinkPickup = 88,
    ShrinkObject = 89,
    CoinMagnetPickup = 90,
    RepelPickup = 91,
    CountBeep = 92,
};

// One entry of the sound table: the variants of one kind of sound and how
// they play.
struct SoundEffect {
    // A character's replacement clips for one kind of sound.
    struct Override {
        SoundType type = SoundType::None;
        std::vector<engine::AudioClipRef> clips;
    };

    std::string name; // label for editing
    SoundType type = SoundType::None;
    std::vector<engine::AudioClipRef> clips;
    float volume = 1.0f;
    float pitch = 1.0f;           // before time scaling
    bool timeScalePitch = true;   // the pitch follows the game time scale while playing
    int lastIndex = 0;            // the variant picked last
    bool important = false;       // a playing important sound is never cut off
    float minDistance = 10.0f;    // 3D roll-off start
    float maxDistance = 50.0f;    // 3D roll-off end

    // One clip: that clip. None: nullptr. Otherwise a uniform pick from the
    // engine's shared random source that is never the clip picked last (the
    // next one instead, wrapping to 0); as lastIndex starts at 0 the first
    // pick is never clip 0.
    engine::AudioClipRef GetRandomClip();

    // The name of a kind ("Jump"), and the kind of a name or number.
    static std::string_view TypeName(SoundType type);
    static std::optional<SoundType> ParseType(const nlohmann::ordered_json& value);

    // A table of entries: [{"name", "type": "Jump" or 83, "clips": [resource paths],
    // "volume", "pitch", "timeScalePitch", "important", "minDistance", "maxDistance"}].
    // A clip that cannot be loaded is an error.
    static std::optional<std::vector<SoundEffect>> TableFromJson(const nlohmann::ordered_json& json,
                                                                 std::string* error = nullptr);
    static std::optional<std::vector<SoundEffect>> LoadTable(std::string_view path, std::string* error = nullptr);

    // For each override in order, the first entry of its type gets the
    // override's clips; overrides of types without an entry are skipped.
    static void ApplyOverrides(std::vector<SoundEffect>& table, const std::vector<Override>& overrides);
};

} // namespace korvan

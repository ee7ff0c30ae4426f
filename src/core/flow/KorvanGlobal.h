#pragma once

#include "core/Global.h"

namespace korvan {

// The game's global object: the Global component with the game's own answers
// (its translation sets). Created once at start-up on the object kept across
// scene loads.
class KorvanGlobal : public Global {
public:
    // The game ships one extra translation set beside its own tables.
    std::optional<std::vector<std::string>> GetAdditionalTranslationFiles() const override;
    // The game's page in the platform's store: the KORVAN_STORE_URL setting
    // when set, else the shipped address.
    std::string GetStoreURL() const override;

    // Ad and platform overlays freeze and silence the game through these.
    void MuteGame(std::string_view text) override;
    void UnmuteGame(std::string_view text) override;

    // The settings asset below the resource root, and the game's own
    // distance unit against metres.
    static constexpr const char* GAME_SETTINGS = "GameSettings";
    static constexpr float ZINDLES_TO_METERS = 1.5f;
    static constexpr float METERS_TO_ZINDLES = 0.6666667f;

    static constexpr const char* STORE_URL_SETTING = "KORVAN_STORE_URL";
    static constexpr const char* DEFAULT_STORE_URL = "https://play.google.com/store/apps/details?id=com.zindle.korvan";
};

} // namespace korvan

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

    static constexpr const char* STORE_URL_SETTING = "KORVAN_STORE_URL";
    static constexpr const char* DEFAULT_STORE_URL = "https://play.google.com/store/apps/details?id=com.zindle.korvan";
};

} // namespace korvan

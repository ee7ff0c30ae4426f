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
};

} // namespace korvan

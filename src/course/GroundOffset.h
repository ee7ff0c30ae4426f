#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"

namespace korvan {

// Drops its object onto the ground below once when the game starts (a coin
// hovers 1.5 units above it).
class GroundOffset : public engine::Component {
public:
    enum class GroundOffsetType : int32_t { None = 0, Coin = 1 };
    static constexpr float RAY_OFFSET = 0.5f;
    static constexpr float COIN_GROUND_OFFSET = 1.5f;

    GroundOffsetType offset = GroundOffsetType::Coin;
    GroundOffsetType _offset = GroundOffsetType::None;

    static void RegisterFields(engine::ComponentFields<GroundOffset>& f)
    {
        f.Field("offset", &GroundOffset::offset);
    }

    static float GetOffset(GroundOffsetType type) { return type == GroundOffsetType::Coin ? COIN_GROUND_OFFSET : 0.0f; }
    void Start() override;
};

} // namespace korvan

#pragma once

namespace engine {
class SeededRandom;
}

namespace korvan {

// A pooled object that prepares itself ahead of use (its meshes, its
// generated parts) when the pool is warmed.
class IWarmable {
public:
    virtual ~IWarmable() = default;
    virtual void Warm(engine::SeededRandom& random) = 0;
};

} // namespace korvan

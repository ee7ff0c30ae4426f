#pragma once

#include <cstdint>

namespace korvan {

// The optional vertex channels of a baked mesh (positions and indices are
// always present). The values are those stored in the bake cache file.
enum class VertexChannels : uint16_t {
    None = 0,
    Colors = 2,
    Normals = 4,
    UVs = 16,
    All = 65535,
};

constexpr VertexChannels operator|(VertexChannels a, VertexChannels b)
{
    return static_cast<VertexChannels>(static_cast<uint16_t>(a) | static_cast<uint16_t>(b));
}

constexpr VertexChannels operator&(VertexChannels a, VertexChannels b)
{
    return static_cast<VertexChannels>(static_cast<uint16_t>(a) & static_cast<uint16_t>(b));
}

constexpr bool HasChannel(VertexChannels set, VertexChannels channel)
{
    return (static_cast<uint16_t>(set) & static_cast<uint16_t>(channel)) != 0;
}

} // namespace korvan

#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace engine {

// Decodes PNG (libspng) and JPEG (libjpeg-turbo) pictures into 8-bit RGBA.
// The size is read from the header and checked against the caller's limits
// before any pixel is decoded; the pixels are written straight into the
// buffer the caller hands out, so a picture is decoded once and never copied.
class ImageDecoder {
public:
    struct Limits {
        int maxEdge;      // pixels on either side
        size_t maxPixels; // width × height
    };
    // Pictures packaged with the game (textures, skies, glTF images).
    static constexpr Limits kShipped{8192, size_t{4096} * 4096};
    // Pictures fetched from a server: smaller, since anyone may send them.
    static constexpr Limits kDownloaded{2048, size_t{2048} * 2048};

    enum class RowOrder { TopDown, BottomUp };

    // Asked for the destination once the size is known and accepted: must
    // return width × height × 4 writable bytes (or nullptr to give up).
    using Allocate = std::function<uint8_t*(int width, int height)>;

    // True when the picture was decoded into the allocated buffer. On failure
    // `error` says why in a few words ("PNG of 16000 x 16000 is larger than
    // 8192 x 8192", "damaged JPEG: ..."); what was allocated may hold part of
    // the picture.
    static bool Decode(std::span<const uint8_t> bytes, const Limits& limits, RowOrder order,
                       const Allocate& allocate, std::string& error);

    // The header's size alone; false (with the reason) for anything that is
    // not a PNG or JPEG header.
    static bool ReadSize(std::span<const uint8_t> bytes, int& width, int& height, std::string& error);
};

} // namespace engine

#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace engine {

class Texture;

// Pictures of frames: a texture (a frame read back by the renderer, or any
// picture) encoded as PNG or JPEG and written to a file.
class Screenshot {
public:
    // RGB(A) bytes of the encoded picture; empty when the texture has no
    // pixels. JPEG drops alpha; quality 1..100.
    static std::vector<uint8_t> EncodePng(const Texture& picture);
    static std::vector<uint8_t> EncodeJpg(const Texture& picture, int quality = 90);
    // "PNG" for a name ending in .png, "JPEG" for .jpg or .jpeg (any case),
    // nullptr for any other name.
    static const char* FormatOf(const std::filesystem::path& file);
    // Writes PNG or JPEG as the file name says (another name is refused);
    // false with the reason in *error. The file is written whole or not at all.
    static bool Write(const Texture& picture, const std::filesystem::path& file, std::string* error = nullptr,
                      int jpegQuality = 90);
};

} // namespace engine

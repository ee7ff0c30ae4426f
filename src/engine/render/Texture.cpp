/*
 * Stores and edits picture pixels, and shares loaded pictures through a cache keyed by path. Load
 * looks in the cache, then finds the file, decodes it and inserts the result; failures take the
 * same road and are cached too, so a bad path is reported once rather than on each load. SetPixels
 * and Resize raise the version themselves, while SetPixel leaves that to Apply.
 */
#include "engine/render/Texture.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <mutex>


#include "engine/base/Log.h"
#include "engine/io/Resources.h"

namespace engine {

namespace {
// Guards the map only; the textures handed out are shared and have no lock of their own.
std::mutex cacheMutex;
std::map<std::string, std::shared_ptr<Texture>, std::less<>> cache;
// What only the cache still holds goes with Resources::UnloadUnusedAssets.
[[maybe_unused]] const int unusedDropper = Resources::RegisterCache([] {
    std::lock_guard lock(cacheMutex);
    // A count of one means the map holds the last pointer. Under the lock, Load cannot hand out
    // another copy in the middle of the test.
    return static_cast<size_t>(std::erase_if(cache, [](const auto& entry) { return entry.second.use_count() == 1; }));
});
} // namespace

// The pixel count uses the clamped members, which works because width_ and height_ are declared
// before pixels_. A request for 0 × 4 gives 1 × 4, four pixels.
Texture::Texture(int width, int height, Color32 fill)
    : width_(std::max(1, width)), height_(std::max(1, height)),
      pixels_(static_cast<size_t>(width_) * static_cast<size_t>(height_), fill)
{
}

glm::vec2 Texture::texelSize() const
{
    return {width_ > 0 ? 1.0f / static_cast<float>(width_) : 0.0f, height_ > 0 ? 1.0f / static_cast<float>(height_) : 0.0f};
}

Color32 Texture::GetPixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_ || pixels_.empty())
        return Color32{0, 0, 0, 0};
    // Rows follow each other from the bottom: in a picture 4 wide, (1, 2) is index 2 * 4 + 1 = 9.
    return pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)];
}

void Texture::SetPixel(int x, int y, Color32 c)
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_ || pixels_.empty())
        return;
    pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)] = c;
}

bool Texture::SetPixels(std::vector<Color32> pixels)
{
    // A texture without a size refuses even an empty list; Resize has to come first.
    if (width_ <= 0 || height_ <= 0 || pixels.size() != static_cast<size_t>(width_) * static_cast<size_t>(height_))
        return false;
    pixels_ = std::move(pixels);
    error_.clear();
    ++version_;
    return true;
}

void Texture::Resize(int width, int height)
{
    width_ = std::max(1, width);
    height_ = std::max(1, height);
    pixels_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), Color32{0, 0, 0, 0});
    error_.clear();
    ++version_;
}

std::shared_ptr<Texture> Texture::Decode(std::string name, const std::vector<uint8_t>& bytes,
                                         const ImageDecoder::Limits& limits)
{
    auto tex = std::make_shared<Texture>();
    tex->name = std::move(name);
    std::string why;
    // Decoded straight into the texture's pixels, rows from the bottom.
    const bool ok = ImageDecoder::Decode(
        bytes, limits, ImageDecoder::RowOrder::BottomUp,
        [&tex](int w, int h) {
            // Resize before taking data(), as growing the vector may move it. The cast relies on
            // Color32 being four bytes in RGBA order.
            tex->pixels_.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
            tex->width_ = w;
            tex->height_ = h;
            return reinterpret_cast<uint8_t*>(tex->pixels_.data());
        },
        why);
    if (!ok) {
        // The decoder may fail after the callback has set the size, so half-written pixels and the
        // size are dropped together.
        tex->pixels_ = {};
        tex->width_ = 0;
        tex->height_ = 0;
        tex->error_ = "texture \"" + Log::Printable(tex->name) + "\" cannot be decoded: " + why;
        Log::Error(tex->error_);
    }
    return tex;
}

std::shared_ptr<Texture> Texture::Load(std::string_view path)
{
    {
        // The lock ends with this block, so a slow read or decode does not hold up other threads.
        std::lock_guard lock(cacheMutex);
        if (auto it = cache.find(path); it != cache.end())
            return it->second;
    }
    const auto slash = path.rfind('/');
    std::string name(slash == std::string_view::npos ? path : path.substr(slash + 1));
    std::shared_ptr<Texture> tex;
    auto file = Resources::Locate(path, {".png", ".jpg", ".jpeg"});
    if (!file) {
        tex = std::make_shared<Texture>();
        tex->name = name;
        tex->error_ = "texture not found: " + std::string(path);
        Log::Error(tex->error_);
    } else {
        std::ifstream in(*file, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        tex = Decode(name, bytes);
    }
    // Set before the texture is published in the cache, and for failures too, so writing a
    // template back keeps the path.
    tex->resourcePath_ = std::string(path);
    std::lock_guard lock(cacheMutex);
    // If another thread loaded the same path meanwhile, emplace keeps its entry and this copy is
    // dropped, so both callers share one texture.
    auto [it, inserted] = cache.emplace(std::string(path), tex);
    return it->second;
}

void Texture::ClearCache()
{
    std::lock_guard lock(cacheMutex);
    // Textures held elsewhere live on, but a later Load of the same path makes a second object.
    cache.clear();
}

void FieldCodec<TextureRef>::Read(const nlohmann::ordered_json& v, TextureRef& out, FieldReadContext&)
{
    if (v.is_null()) {
        out.reset();
        return;
    }
    if (!v.is_string())
        throw FieldError("expected a texture's resource path or null, got " + detail::JsonKind(v));
    // A picture that is missing or broken still loads (not valid): its
    // users stay hidden and the log says why.
    out = Texture::Load(v.get<std::string>());
}

} // namespace engine

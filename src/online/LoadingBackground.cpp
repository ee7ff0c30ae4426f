/*
 * Fetches a list of picture addresses once, then loads one picture ahead of each showing. Setup
 * finds the list's address in the cloud configuration and ReadList turns its text into the address
 * list, after which LoadImage fetches a picture into loadedImage. Show only draws what loadedImage
 * already holds, so a picture that arrives while a screen is up waits for the next Show. All of
 * this state is static and shared by every instance; only the display reference belongs to one
 * component.
 */
#include "online/LoadingBackground.h"
#include "engine/base/Random.h"
#include "engine/io/JsonLimits.h"

#include <algorithm>
#include <random>

#include <nlohmann/json.hpp>

#include "core/SessionTally.h"
#include "engine/base/Log.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/UICanvas.h"
#include "engine/ui/Image.h"
#include "online/CloudConfig.h"
#include "online/DownloadCache.h"
#include "online/Sprite.h"

namespace korvan {

namespace {
// The comma expression registers the component while statics are initialised, so layouts can
// create it by name without an explicit call.
const bool LoadingBackgroundRegistered =
    (engine::ComponentRegistry::Register<LoadingBackground>("LoadingBackground"), true);

// A function-local static is built on first use, so it does not depend on the initialisation order
// of other files, and ResetForTesting can empty it.
std::unique_ptr<DownloadCache>& CacheSlot()
{
    static std::unique_ptr<DownloadCache> slot;
    return slot;
}
} // namespace

DownloadCache& LoadingBackground::cache()
{
    auto& slot = CacheSlot();
    if (!slot)
        slot = DownloadCache::CreateNamed(DownloadCache::LOADING_SCREEN_IMAGES);
    return *slot;
}

bool LoadingBackground::IsAllowedAddress(std::string_view uri)
{
    auto starts = [uri](std::string_view p) { return uri.substr(0, p.size()) == p; };
    return starts("http://") || starts("https://") || starts("res:");
}

void LoadingBackground::Setup()
{
    if (bIniting || bInited)
        return;
    // Set before the request, so that a callback running inside GetCurrent can clear it and have
    // that last.
    bIniting = true;
    bDisabled = false;
    cache();
    CloudConfig::GetCurrent([](std::shared_ptr<CloudConfig> config) {
        // Without a list address the feature is marked disabled rather than inited, which makes a
        // later OnEnable run Setup again.
        if (!config || !config->loadingScreenConfigUri || config->loadingScreenConfigUri->empty()) {
            bDisabled = true;
            bIniting = false;
            return;
        }
        cache().FetchText(*config->loadingScreenConfigUri, [](std::optional<std::string> text) { ReadList(text); });
    });
}

bool LoadingBackground::ReadList(const std::optional<std::string>& text)
{
    if (!text)
        return false;
    const nlohmann::json list = engine::JsonLimits::Parse(*text);
    if (!list.is_array())
        return false;
    // Collected in a local list, so that a malformed entry found halfway leaves the current
    // addresses untouched.
    std::vector<std::string> names;
    for (const nlohmann::json& entry : list) {
        // An entry that is no object rejects the whole list, while an object without a usable
        // "uri" is merely skipped.
        if (!entry.is_object())
            return false;
        auto uri = entry.find("uri");
        if (uri == entry.end() || !uri->is_string())
            continue;
        const std::string address = uri->get<std::string>();
        if (!IsAllowedAddress(address)) {
            engine::Log::Warning("loading images: refused a picture address that is not http, https or res:");
            continue;
        }
        // Entries past the limit are still checked but not kept: of 70 good addresses the first 64
        // stay.
        if (names.size() < MAX_IMAGES)
            names.push_back(address);
    }
    filenames = std::move(names);
    index = 0;
    bIniting = false;
    // An empty result is still a well-formed list, hence true, but there is nothing to walk.
    if (filenames.empty()) {
        bDisabled = true;
        return true;
    }
    bInited = true;
    LoadImage();
    return true;
}

void LoadingBackground::Shuffle()
{
    static std::mt19937 rng = engine::Random::Stream("loading-backgrounds");
    if (filenames.empty())
        return;
    std::uniform_int_distribution<size_t> pick(0, filenames.size() - 1);
    for (size_t i = 0; i < filenames.size(); ++i)
        std::swap(filenames[i], filenames[pick(rng)]);
}

// index moves on only when a fetch ends, so bLoading must block a second call, which would
// otherwise request the same picture again. With three addresses the walk goes 0, 1, 2, 0, and
// each return to 0 shuffles the list first.
void LoadingBackground::LoadImage()
{
    if (bLoading || filenames.empty())
        return;
    if (index == 0)
        Shuffle();
    bLoading = true;
    cache().FetchSprite(filenames[index], [](std::shared_ptr<Sprite> sprite) {
        if (sprite && sprite->texture) {
            auto picture = std::make_shared<engine::UITexture>();
            picture->width = sprite->texture->width();
            picture->height = sprite->texture->height();
            picture->rgba = sprite->texture->pixels();
            UISprite out;
            out.picture = picture;
            loadedImage = out;
            showingRemote = true;
        } else {
            // Dropping the old picture after a failed fetch makes the next Show fall back to the
            // default image.
            loadedImage.reset();
        }
        // The list may have been cleared during the fetch, and a modulo by zero must not happen.
        if (!filenames.empty())
            index = (index + 1) % filenames.size();
        bLoading = false;
    });
}

void LoadingBackground::LoadDefaultImage()
{
    UISprite picture;
    picture.texture = DEFAULT_IMAGE;
    loadedImage = picture;
    showingRemote = false;
}

void LoadingBackground::Awake()
{
    display = GetComponent<engine::Image>();
    if (!loadedImage)
        LoadDefaultImage();
    Show();
}

void LoadingBackground::OnEnable()
{
    if (bDisabled) {
        Setup();
        return;
    }
    // Show comes first, so this screen uses the picture already loaded and the fetch below
    // prepares the following one.
    Show();
    if (bInited)
        LoadImage();
}

void LoadingBackground::Show()
{
    if (!display)
        return;
    if (!loadedImage) {
        UISprite fallback;
        fallback.texture = DEFAULT_IMAGE;
        fallback.ApplyTo(*display.Get());
        return;
    }
    loadedImage->ApplyTo(*display.Get());
    // Fetched sprites carry pixels in picture and the default one only a texture name, so picture
    // tells the two apart.
    SessionTally::Add(loadedImage->picture ? "loading-images.remote" : "loading-images.default");
}

void LoadingBackground::ResetForTesting()
{
    filenames.clear();
    index = 0;
    loadedImage.reset();
    bInited = bIniting = bLoading = bDisabled = false;
    CacheSlot().reset();
}

} // namespace korvan

#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "ui/UISprite.h"

namespace engine {
class Image;
}

namespace korvan {

class DownloadCache;

// The picture behind a loading screen: the master configuration names an
// image list ("loadingScreenConfig": a JSON array of {"uri": ...}), whose
// pictures come through the temporary cache "LoadingScreenImages" (10
// entries). The list is shuffled and walked one picture per showing: a
// loading screen shows the picture loaded last and starts loading the next.
// Until one has arrived the packaged default picture shows. Picture
// addresses from the list are http, https or "res:" only. Main thread.
class LoadingBackground : public engine::Component {
public:
    static constexpr const char* DEFAULT_IMAGE = "Common/DefaultLoadingScreen.png";
    static constexpr size_t MAX_IMAGES = 64;

    static inline std::vector<std::string> filenames;
    static inline size_t index = 0;
    static inline std::optional<UISprite> loadedImage;
    static inline bool bInited = false;
    static inline bool bIniting = false;
    static inline bool bLoading = false;
    static inline bool bDisabled = false;
    // Whether the picture shown last came from the list.
    static inline bool showingRemote = false;

    engine::Ref<engine::Image> display;

    // Once: the cache and the image list (again after a disabled set-up).
    static void Setup();
    // Reads a list text; false (nothing changed) for one of the wrong form.
    static bool ReadList(const std::optional<std::string>& text);
    static void LoadImage();
    static void Shuffle();
    static void LoadDefaultImage();
    static bool IsAllowedAddress(std::string_view uri);
    static DownloadCache& cache();
    static void ResetForTesting();

    void Awake() override;
    void OnEnable() override;

private:
    void Show();
};

} // namespace korvan

#pragma once

namespace korvan {

// The banner front: the game shows no banners, so its operations do
// nothing.
class BannerAd {
public:
    enum class Type { Standard, Smart };
    enum class Position { Top, Bottom };

    static void ShowBanner(Type type, Position position);
    static void RemoveBanner();
    static void LoadAd();
};

} // namespace korvan

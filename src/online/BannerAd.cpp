/*
 * Each body is empty and keeps no state, so call order is irrelevant.
 */
#include "online/BannerAd.h"

namespace korvan {

void BannerAd::ShowBanner(Type type, Position position)
{
    (void)type;
    (void)position;
}

void BannerAd::RemoveBanner() {}

void BannerAd::LoadAd() {}

} // namespace korvan

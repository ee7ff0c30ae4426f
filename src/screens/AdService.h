#pragma once

#include <functional>
#include <string>

namespace korvan {

// The rewarded-video side of the ad layer as the offers use it. The online
// services install the implementation in `current`.
class AdService {
public:
    virtual ~AdService() = default;

    static AdService* current;

    virtual bool IsRewardedVideoAvailable() const = 0;
    // Shows a rewarded video; onResult gets the reward name and amount
    // (amount 0 when nothing was earned), onClosed runs when it closes.
    virtual void ShowRewardedVideo(const std::string& placement, const std::string& rewardName, int rewardAmount,
                                   std::function<void(const std::string&, int)> onResult,
                                   std::function<void()> onClosed) = 0;
};

} // namespace korvan

#pragma once

#include <map>

#include "engine/base/Event.h"
#include "screens/UIItemValue.h"

namespace korvan {

// The coin counter. While coin fly-ins land it can hold its shown total at
// the coins before the fly-ins plus those landed so far, so the number
// steps up coin by coin as the coins arrive.
class UICoins : public UIItemValue {
public:
    static engine::Event<> onChange;
    static engine::Event<bool> onWaitForBling;
    static engine::Event<> onReleaseWaitForBling;

    // Every enabled coin counter holds its shown total until the fly-ins
    // land (autoRelease) or until ReleaseWaitForBling.
    static void WaitForBling(bool autoRelease);
    static void ReleaseWaitForBling();

    bool autoReleaseBling = true;
    bool waitForBling = false;
    int pendingBlings = 0;
    int preBlingCoins = 0;
    int collectedBlingCoins = 0;
    std::map<int, int> blingState;

    int32_t GetValue() override;
    void Updated() override;
    void Enabled() override;
    void Disabled() override;

    void OnHold(bool autoRelease);
    void OnRelease();
    void OnBlingStart(int id);
    void OnBlingUpdate(int id, int collected);
    void OnBlingComplete(int id);
    void ClearHold();

private:
    engine::EventToken tokens_[5] = {};
};

} // namespace korvan

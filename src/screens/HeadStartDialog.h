#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "ui/PopupDialog.h"

namespace engine {
class Text;
class Image;
class GameObject;
class CanvasGroup;
} // namespace engine

namespace korvan {

class PopupDialog;

// The head-start offer before a restart: for one key (or a video that
// grants it) the next run starts with one power-up running. Offers walk
// through the options in a random order; each pass reshuffles. The chosen
// power-up is kept in the local setting "HeadStartPowerup" for the run.
class HeadStartDialog : public engine::Component {
public:
    struct HeadStartOption {
        std::string ID;
        std::string label;
        std::string icon;
    };

    static constexpr const char* SETTING = "HeadStartPowerup";

    static void RegisterFields(engine::ComponentFields<HeadStartDialog>& f)
    {
        f.Field("keyTallyTxt", &HeadStartDialog::keyTallyTxt)
            .Field("headStartTxt", &HeadStartDialog::headStartTxt)
            .Field("headStartIcon", &HeadStartDialog::headStartIcon)
            .Field("dialog", &HeadStartDialog::dialog);
    }
    // The options when the scene gives none: each powerup, named by its
    // translation key "powerup.<id>".
    static std::vector<HeadStartOption> DefaultHeadStarts();

    std::vector<HeadStartOption> headStarts;
    HeadStartOption headStart;
    engine::Ref<engine::Text> keyTallyTxt;
    engine::Ref<engine::Text> headStartTxt;
    engine::Ref<engine::Image> headStartIcon;
    engine::GameObject* useKeyOffer = nullptr;
    engine::Ref<PopupDialog> dialog;
    std::function<void()> onClose;

    // The visiting order and the next position in it, for the process.
    static std::vector<int> indices;
    static int headStartIndex;

    void Show(std::function<void()> onCloseAction);
    void ResolveDialog(int result);
    void HeadStartTransaction();
    void OnAdShowResult(const std::string& rewardName, int rewardAmount);
    static void ShuffleHeadStartIndices();
    void EnableInteraction(bool on);

    void Awake() override;
    void OnEnable() override;

private:
    void Close();
    engine::CanvasGroup* cg_ = nullptr;
};

} // namespace korvan

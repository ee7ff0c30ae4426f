#include "screens/HeadStartDialog.h"

#include "engine/base/Random.h"
#include "engine/scene/ComponentRegistry.h"

#include <algorithm>
#include <random>

#include "core/GameData.h"
#include "engine/base/Color.h"
#include "engine/io/Prefs.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "online/Analytics.h"
#include "screens/AdService.h"
#include "screens/ScreenServices.h"
#include "ui/PopupDialog.h"
#include "ui/Translation.h"

namespace korvan {

namespace {
const bool HeadStartDialogRegistered = (engine::ComponentRegistry::Register<HeadStartDialog>("HeadStartDialog"), true);
}

std::vector<int> HeadStartDialog::indices;
int HeadStartDialog::headStartIndex = 0;

std::vector<HeadStartDialog::HeadStartOption> HeadStartDialog::DefaultHeadStarts()
{
    std::vector<HeadStartOption> options;
    for (const char* id : {"magnet", "shield", "shrink", "repel"})
        options.push_back({id, std::string("powerup.") + id, ""});
    return options;
}

void HeadStartDialog::Awake()
{
    if (headStarts.empty())
        headStarts = DefaultHeadStarts();
    // The buttons under "Dialog" close it with their result: "NoThanks" (0),
    // "UseKey" (1, also the key offer), "WatchAd" (2).
    if (engine::Transform* box = transform()->Find("Dialog")) {
        const char* names[] = {"NoThanks", "UseKey", "WatchAd"};
        for (int i = 0; i < 3; ++i) {
            engine::Transform* t = box->Find(names[i]);
            if (!t)
                continue;
            if (auto* button = t->gameObject()->GetComponent<engine::Button>())
                button->onClick().AddListener([this, i] {
                    if (dialog)
                        dialog->DismissWithResult(i);
                    else
                        ResolveDialog(i);
                });
            if (i == 1 && !useKeyOffer)
                useKeyOffer = t->gameObject();
        }
    }
    if (indices.empty()) {
        for (int i = 0; i < static_cast<int>(headStarts.size()); ++i)
            indices.push_back(i);
    }
}

void HeadStartDialog::ShuffleHeadStartIndices()
{
    static std::mt19937 rng = engine::Random::Stream("head-starts");
    const int n = static_cast<int>(indices.size());
    if (n == 0)
        return;
    std::uniform_int_distribution<int> pick(0, n - 1);
    for (int i = 0; i < n; ++i)
        std::swap(indices[static_cast<size_t>(i)], indices[static_cast<size_t>(pick(rng))]);
}

void HeadStartDialog::Show(std::function<void()> onCloseAction)
{
    onClose = std::move(onCloseAction);
    if (gameObject()->activeSelf())
        OnEnable();
    else
        gameObject()->SetActive(true);
}

void HeadStartDialog::OnEnable()
{
    int keys = GameData::IsLoaded() ? GameData::GetTotalKeyCount() : 0;
    if (keyTallyTxt) {
        keyTallyTxt->SetText(Translation::FormatText("{0}", {keys}));
        keyTallyTxt->SetColor(keys <= 0 ? engine::Color(1, 0, 0, 1) : engine::Color(1, 1, 1, 1));
    }
    if (useKeyOffer)
        useKeyOffer->SetActive(keys > 0);
    // The order only covers the list it was made for; a list that changed
    // length since (the scene must keep it) offers nothing it does not hold.
    const int n = static_cast<int>(std::min(indices.size(), headStarts.size()));
    if (n == 0)
        return;
    if (headStartIndex >= n)
        headStartIndex = 0;
    if (headStartIndex == 0)
        ShuffleHeadStartIndices();
    int at = indices[static_cast<size_t>(headStartIndex)];
    if (at >= static_cast<int>(headStarts.size()))
        at = 0;
    headStart = headStarts[static_cast<size_t>(at)];
    if (headStartTxt)
        headStartTxt->SetText(Translation::Get(headStart.label));
    if (headStartIcon && !headStart.icon.empty())
        headStartIcon->SetTexture(headStart.icon);
    headStartIndex = (headStartIndex + 1) % n;
    if (dialog)
        dialog->Show([this](int result) { ResolveDialog(result); });
}

void HeadStartDialog::EnableInteraction(bool on)
{
    if (!cg_)
        cg_ = gameObject()->GetComponent<engine::CanvasGroup>();
    if (cg_)
        cg_->SetInteractable(on);
}

void HeadStartDialog::Close()
{
    if (onClose)
        onClose();
}

void HeadStartDialog::ResolveDialog(int result)
{
    ScreenServices* run = ScreenServices::current;
    // Closing may take the dialog down.
    const std::string option = headStart.ID;
    switch (result) {
    case 2:
        EnableInteraction(false);
        if (run)
            run->MuteGame();
        if (AdService::current) {
            AdService::current->ShowRewardedVideo(
                "GetKey", "Key", 1, [this](const std::string& name, int amount) { OnAdShowResult(name, amount); },
                [] {
                    if (ScreenServices::current)
                        ScreenServices::current->UnmuteGame();
                });
        } else {
            OnAdShowResult("", 0);
            if (run)
                run->UnmuteGame();
        }
        Analytics::HeadStartScreen(option, "WatchAdForKey");
        break;
    case 1:
        HeadStartTransaction();
        Analytics::HeadStartScreen(option, "SpendExistingKey");
        break;
    case 0:
        Close();
        break;
    default:
        break;
    }
}

void HeadStartDialog::HeadStartTransaction()
{
    if (GameData::IsLoaded())
        GameData::SpendKeysOnProduct(1);
    engine::Prefs::SetString(SETTING, headStart.ID);
    if (ScreenServices::current)
        ScreenServices::current->RefreshKeys();
    if (GameData::IsLoaded())
        GameData::Save();
    Close();
}

void HeadStartDialog::OnAdShowResult(const std::string& rewardName, int rewardAmount)
{
    if (rewardAmount <= 0 || rewardName != "Key") {
        Close();
        return;
    }
    if (GameData::IsLoaded())
        GameData::AddKeysByAd(std::min(100, rewardAmount));
    HeadStartTransaction();
    EnableInteraction(true);
}

} // namespace korvan

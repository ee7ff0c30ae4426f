/*
 * Fills one mission row from two steps that may come in either order: Awake binds the row's parts,
 * and SetValues stores the data. Each sets its own flag and calls ApplyValues only if the other
 * flag is already set, so nothing is drawn until both are there. Once the row is bound, a further
 * SetValues redraws it at once.
 */
#include "screens/MissionStub.h"

#include <cmath>

#include "engine/base/Log.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace korvan {

namespace {
const bool MissionStubRegistered = (engine::ComponentRegistry::Register<MissionStub>("MissionStub"), true);

template <class T>
T* At(engine::Transform* root, std::string_view path)
{
    engine::Transform* t = root->Find(path);
    // A missing path gives null, and ApplyValues skips the parts that were not bound.
    return t ? t->gameObject()->GetComponent<T>() : nullptr;
}
} // namespace

void MissionStub::Awake()
{
    engine::Transform* root = transform();
    nameTxt = At<engine::Text>(root, "Text/Name");
    descriptionTxt = At<engine::Text>(root, "Text/Description");
    rewardQtyTxt = At<engine::Text>(root, "Reward/Text");
    missionImg = At<engine::Image>(root, "Icon");
    progressFillImg = At<engine::Image>(root, "Progress/Color/Fill");
    if (engine::Transform* fill = root->Find("Progress/Color/Fill"))
        progressTxt = fill->gameObject()->GetComponentInChildren<engine::Text>(true);
    if (engine::Transform* mark = root->Find("Complete"))
        complete = mark->gameObject();
    bInited = true;
    if (bSet)
        ApplyValues();
}

void MissionStub::SetValues(std::string name, std::string description, float completeness,
                            std::vector<std::string> rewards, std::vector<int32_t> qtys, std::string mission)
{
    name_ = std::move(name);
    description_ = std::move(description);
    completeness_ = completeness;
    rewards_ = std::move(rewards);
    qtys_ = std::move(qtys);
    mission_ = std::move(mission);
    bSet = true;
    if (bInited)
        ApplyValues();
}

void MissionStub::ApplyValues()
{
    if (engine::Image* fill = progressFillImg.Get())
        fill->SetFillAmount(completeness_);
    if (engine::Text* t = progressTxt.Get()) {
        // Rounded down in double, so 100% appears only at completion: 0.999 gives 99% and 1.0
        // gives 100%. A NaN or infinite ratio is written as 0%, since converting it to an integer
        // would be undefined.
        const double percent = std::floor(static_cast<double>(completeness_) * 100.0);
        t->SetText(std::to_string(static_cast<long long>(std::isfinite(percent) ? percent : 0.0)) + "%");
    }
    if (engine::Text* t = nameTxt.Get())
        t->SetText(name_);
    if (engine::Text* t = descriptionTxt.Get())
        t->SetText(description_);
    // Only the first quantity is shown, so {50, 2} gives "x50"; an empty list leaves the text as
    // it was.
    if (engine::Text* t = rewardQtyTxt.Get(); t && !qtys_.empty())
        t->SetText("x" + std::to_string(qtys_.front()));
    if (complete)
        complete->SetActive(completeness_ >= 1.0f);
    if (engine::Image* icon = missionImg.Get(); icon && !mission_.empty())
        icon->SetTexture(mission_);
    else if (mission_.empty())
        engine::Log::Info(gameObject()->name() + " is null");
}

} // namespace korvan

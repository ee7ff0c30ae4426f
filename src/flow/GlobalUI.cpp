#include "flow/GlobalUI.h"

#include "engine/scene/GameObject.h"
#include "ui/UIFader.h"

namespace korvan {

void GlobalUI::Awake()
{
    Instance = this;
}

void GlobalUI::Start()
{
    if (fadeOnStart && fader)
        fader->FadeIn(nullptr, fader->defaultColour());
}

void GlobalUI::OnDestroy()
{
    if (Instance == this)
        Instance = nullptr;
}

void GlobalUI::ShowLoading(bool show)
{
    if (loading)
        loading->SetActive(show);
}

} // namespace korvan

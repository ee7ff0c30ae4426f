/*
 * Shows ad texts kept in static fields, rebuilt in each Update once a text source and the "Text"
 * child are there. Whether the object is active follows debugMode, so Activate must set the flag
 * before it calls OnEnable.
 */
#include "online/AdsDebugger.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Text.h"

namespace korvan {

AdsDebugger* AdsDebugger::instance = nullptr;
std::function<std::string()> AdsDebugger::getText;
std::string AdsDebugger::lastError;
std::string AdsDebugger::lastInterResult;
bool AdsDebugger::debugMode = false;

void AdsDebugger::Activate()
{
    debugMode = true;
    if (instance)
        instance->OnEnable();
}

std::string AdsDebugger::Compose()
{
    return lastInterResult + "\n" + lastError + "\n\n" + (getText ? getText() : std::string());
}

void AdsDebugger::Awake()
{
    if (engine::Transform* child = transform()->Find("Text"))
        text = child->gameObject()->GetComponent<engine::Text>();
    instance = this;
}

void AdsDebugger::OnEnable()
{
    gameObject()->SetActive(debugMode);
    if (text)
        text->gameObject()->SetActive(true);
}

void AdsDebugger::OnDestroy()
{
    // A newer overlay may have taken the slot in its own Awake, so only the current one clears it.
    if (instance == this)
        instance = nullptr;
}

void AdsDebugger::Update()
{
    if (getText && text)
        text->SetText(Compose());
}

} // namespace korvan

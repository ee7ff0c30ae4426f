#include "world/WorldLife.h"

#include "core/Global.h"
#include "engine/base/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"
#include "engine/scene/Templates.h"
#include "course/ThemeInfo.h"
#include "engine/io/Resources.h"
#include "engine/scene/Transform.h"
#include "world/Crow.h"
#include "world/CrowSpawner.h"
#include "world/Destructible.h"
#include "world/InstanceLimit.h"
#include "world/PedestrianController.h"
#include "world/SectionRigidBody.h"

namespace korvan {

void WorldLife::ResetStatics()
{
    InstanceLimit::ResetStatics();
    Crow::ResetStatics();
    Destructible::ResetStatics();
    PedestrianController::ResetStatics();
    SectionRigidBody::ResetStatics();
}

void WorldLife::Begin()
{
    ResetStatics();
    if (CrowSpawner::instance)
        return;
    std::string error;
    engine::GameObject* tpl = engine::Templates::Load(Global::ResourcePrefix() + CROW_SPAWNER_TEMPLATE, &error);
    if (!tpl) {
        engine::Log::Warning("no crow spawner: " + error);
        return;
    }
    engine::Instantiate(tpl);
}

} // namespace korvan

namespace korvan {

void WorldLife::AttachToRider(engine::GameObject& root)
{
    const ThemeInfo* theme = ThemeInfo::current();
    if (!theme)
        return;
    const std::string path = Global::ResourcePrefix() + WEATHER_FOLDER + theme->name;
    if (!engine::Resources::Exists(path + ".json"))
        return;
    engine::GameObject* tpl = engine::Templates::Load(path);
    if (!tpl)
        return;
    engine::GameObject* holder = engine::GameObject::Create("Weather", root.transform());
    engine::GameObject* weather = engine::Instantiate(tpl, holder->transform());
    weather->transform()->SetLocalPosition({0.0f, 4.0f, 12.0f});
}

} // namespace korvan

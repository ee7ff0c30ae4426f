/*
 * Keeps a process-wide table with one mark per screen type, filled by static initialisers and read
 * when a scene's screens are built. A mark carries a build function, and Layout supplies the usual
 * one, which defers loading its template until it is called. The table owns the marks; lookups
 * hand out plain pointers into it.
 */
#include "ui/UIScreenSceneAttribute.h"

#include <algorithm>
#include <map>
#include <memory>

#include "engine/base/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"
#include "engine/scene/Templates.h"
#include "ui/UIScreen.h"

namespace korvan {

namespace {

// A function-local static is constructed on first call, so marks can be added from static
// initialisers of other source files, whose order is not fixed.
std::map<std::type_index, std::unique_ptr<UIScreenSceneAttribute>>& Marks()
{
    static std::map<std::type_index, std::unique_ptr<UIScreenSceneAttribute>> marks;
    return marks;
}

} // namespace

bool UIScreenSceneAttribute::MarkType(std::type_index type, std::string typeName, std::string sceneName, int order,
                                      Build build)
{
    auto mark = std::make_unique<UIScreenSceneAttribute>();
    mark->SceneName = std::move(sceneName);
    mark->order = order;
    mark->typeName = std::move(typeName);
    mark->type = type;
    mark->build = std::move(build);
    // Replacing a mark destroys the old one, so pointers from Find or ForScene to it end here;
    // marks of other types keep their address.
    Marks()[type] = std::move(mark);
    return true;
}

const UIScreenSceneAttribute* UIScreenSceneAttribute::Find(std::type_index type)
{
    const auto it = Marks().find(type);
    return it == Marks().end() ? nullptr : it->second.get();
}

void UIScreenSceneAttribute::Unmark(std::type_index type)
{
    Marks().erase(type);
}

std::vector<const UIScreenSceneAttribute*> UIScreenSceneAttribute::ForScene(std::string_view sceneName)
{
    std::vector<const UIScreenSceneAttribute*> found;
    for (const auto& [type, mark] : Marks())
        if (mark->SceneName == sceneName)
            found.push_back(mark.get());
    // The map's own order depends on the implementation. Marks (60, "B"), (20, "C"), (60, "A")
    // come out as C, A, B.
    std::sort(found.begin(), found.end(), [](const UIScreenSceneAttribute* a, const UIScreenSceneAttribute* b) {
        return a->order != b->order ? a->order < b->order : a->typeName < b->typeName;
    });
    return found;
}

UIScreenSceneAttribute::Build UIScreenSceneAttribute::Layout(std::string path)
{
    return [path = std::move(path)](engine::Transform* parent) -> UIScreen* {
        std::string error;
        engine::GameObject* layout = engine::Templates::Load(path, &error);
        if (!layout) {
            engine::Log::Error("screen layout " + path + " missing: " + error);
            return nullptr;
        }
        engine::GameObject* go = engine::Instantiate(layout, parent);
        // Hidden from the start, so the screen waits for the registry to open it.
        go->SetActive(false);
        UIScreen* screen = go->GetComponent<UIScreen>();
        if (!screen)
            engine::Log::Error("screen layout " + path + " has no screen on its root");
        return screen;
    };
}

} // namespace korvan

#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

namespace engine {
class Transform;
}

namespace korvan {

class UIScreen;

// Marks a screen class with the scene it belongs to and its place among
// that scene's screens. A scene's screen registry (UIScreenManager) builds
// the marked screens of its scene in `order` (ties by class name) under its
// canvas and registers them by type, so a new screen of the game scene
// needs only its mark:
//
//   const bool marked = UIScreenSceneAttribute::Mark<MissionsOverlay>(
//       "Level", 60, UIScreenSceneAttribute::Layout("Korvan/UI/MissionsOverlay"));
//
// and the run reaches it with screens->Get<MissionsOverlay>().
struct UIScreenSceneAttribute {
    // Builds the screen's object (inactive) under the given parent; nullptr
    // when it cannot be built.
    using Build = std::function<UIScreen*(engine::Transform* parent)>;

    std::string SceneName;
    int order = 0;
    std::string typeName;
    std::type_index type = std::type_index(typeid(void));
    Build build;

    // Marks T (a later mark of the same class replaces the earlier). Always true,
    // for use in a static initialiser.
    template <class T>
    static bool Mark(std::string sceneName, int order, Build build = nullptr)
    {
        return MarkType(std::type_index(typeid(T)), typeid(T).name(), std::move(sceneName), order, std::move(build));
    }

    // The mark of T; nullptr when T is not marked.
    template <class T>
    static const UIScreenSceneAttribute* Of()
    {
        return Find(std::type_index(typeid(T)));
    }
    static const UIScreenSceneAttribute* Find(std::type_index type);

    // The marks of a scene, by order (then class name).
    static std::vector<const UIScreenSceneAttribute*> ForScene(std::string_view sceneName);

    // A builder that instantiates the layout template at `path` (a resource
    // path such as "Korvan/UI/HUD") and takes the screen on its root.
    static Build Layout(std::string path);

    // Takes a mark away (tests).
    static void Unmark(std::type_index type);

private:
    static bool MarkType(std::type_index type, std::string typeName, std::string sceneName, int order, Build build);
};

} // namespace korvan

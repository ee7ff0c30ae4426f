#pragma once

#include <any>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <nlohmann/json.hpp>

#include "engine/base/Bounds.h"
#include "engine/base/Color.h"
#include "engine/scene/GameObject.h"
#include "engine/animation/Gradient.h"
#include "engine/base/LayerMask.h"
#include "engine/base/Random.h"
#include "engine/io/Resources.h"
#include "engine/scene/Task.h"
#include "engine/scene/Templates.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Rect.h"

namespace engine {
class ScrollRect;
}

namespace engine {
class MeshFilter;
class ParticleSystem;
} // namespace engine

namespace korvan {

// Small functions shared by the subsystems: component lookup by path,
// hierarchy helpers, layer masks, colours and gradients, time-span and
// ordinal texts, collection helpers, sums and averages, and a timed
// interpolation wait. Stateless; main thread. The random picks draw from
// the engine's unseeded source (engine::Random).
class ZindleExtensions {
public:
    using Space = engine::Transform::Space;

    // --- Component and object lookup ---------------------------------------

    // The component T of the root itself.
    template <class T>
    static T* Get(const engine::GameObject* root)
    {
        return root ? root->GetComponent<T>() : nullptr;
    }
    template <class T>
    static T* Get(const engine::Component* root)
    {
        return root ? Get<T>(root->gameObject()) : nullptr;
    }
    // The component T of the descendant found by the slash-separated path
    // (each name among the direct children of the node before it, first
    // match in child order, inactive children included); nullptr when the
    // path names no descendant or it has no T.
    template <class T>
    static T* Get(const engine::GameObject* root, std::string_view path)
    {
        engine::GameObject* node = Descendant(root, path);
        return node ? node->GetComponent<T>() : nullptr;
    }
    template <class T>
    static T* Get(const engine::Component* root, std::string_view path)
    {
        return root ? Get<T>(root->gameObject(), path) : nullptr;
    }

    // Every component T on the start object's descendants (inactive ones too
    // when includeInactive), the start being the root or the descendant named
    // by path; the start's own components are left out. Empty when the path
    // names nothing.
    template <class T>
    static std::vector<T*> GetChildren(const engine::Component* root, std::optional<std::string_view> path,
                                       bool includeInactive)
    {
        std::vector<T*> out;
        if (!root)
            return out;
        engine::GameObject* start = path ? Descendant(root->gameObject(), *path) : root->gameObject();
        if (!start)
            return out;
        for (T* c : start->GetComponentsInChildren<T>(includeInactive))
            if (c->gameObject() != start)
                out.push_back(c);
        return out;
    }

    template <class T>
    static bool TryGet(const engine::GameObject* object, T*& component)
    {
        component = object ? object->GetComponent<T>() : nullptr;
        return component != nullptr;
    }
    template <class T>
    static bool TryGet(const engine::Component* object, T*& component)
    {
        return TryGet<T>(object ? object->gameObject() : nullptr, component);
    }

    // Calls the action with the object's component T when it has one.
    template <class T, class Action>
    static void TryComponentAction(const engine::GameObject* object, Action&& action)
    {
        if (T* c = object ? object->GetComponent<T>() : nullptr)
            action(*c);
    }
    template <class T, class Action>
    static void TryComponentAction(const engine::Component* object, Action&& action)
    {
        TryComponentAction<T>(object ? object->gameObject() : nullptr, std::forward<Action>(action));
    }
    // With the nearest component T on the object or its ancestors.
    template <class T, class Action>
    static void TryComponentActionOnParent(const engine::GameObject* object, Action&& action)
    {
        if (T* c = object ? object->GetComponentInParent<T>(true) : nullptr)
            action(*c);
    }
    template <class T, class Action>
    static void TryComponentActionOnParent(const engine::Component* object, Action&& action)
    {
        TryComponentActionOnParent<T>(object ? object->gameObject() : nullptr, std::forward<Action>(action));
    }
    // Once per component T on the object and its descendants, in hierarchy order.
    template <class T, class Action>
    static void TryComponentActionOnChildren(const engine::Component* object, Action&& action, bool includeInactive)
    {
        if (!object)
            return;
        for (T* c : object->gameObject()->GetComponentsInChildren<T>(includeInactive))
            action(*c);
    }

    // Loads a packaged resource of kind T: std::string (text),
    // std::vector<uint8_t> (bytes), nlohmann::ordered_json or a template
    // object (engine::GameObject*). True when it exists.
    template <class T>
    static bool TryLoadResource(std::string_view path, T& resource)
    {
        if constexpr (std::is_same_v<T, std::string>) {
            return Assign(engine::Resources::LoadText(path), resource);
        } else if constexpr (std::is_same_v<T, std::vector<uint8_t>>) {
            return Assign(engine::Resources::LoadBytes(path), resource);
        } else if constexpr (std::is_same_v<T, nlohmann::ordered_json>) {
            return Assign(engine::Resources::LoadJson(path), resource);
        } else {
            static_assert(std::is_same_v<T, engine::GameObject*>, "no packaged resource of this kind");
            resource = engine::Templates::Load(path);
            return resource != nullptr;
        }
    }

    // True for a template object (one that belongs to no loaded scene).
    static bool IsPrefab(const engine::Component* component);
    static bool isPrefab(const engine::GameObject* object);

    // --- UI fills ----------------------------------------------------------

    // Fills a UI element from a value. The table maps an element's exact
    // run-time kind to its fill action: button (content a
    // std::function<void()>: adds it as a click listener, one more per call),
    // toggle (a std::function<void(bool)>: adds it as a value-changed
    // listener), image (content a texture path std::string or a run-time picture
    // std::shared_ptr<const engine::UITexture>: sets it; content of another
    // kind sets no picture) and text (a std::string; other content sets an
    // empty text), built at first use; the distance-field image of the UI
    // framework enters itself with the image's action when its kind is first
    // registered.
    using FillAction = std::function<void(engine::Component& element, const std::any& content)>;
    static std::unordered_map<std::type_index, FillAction>& UIFillRequests();
    // The image kinds' fill action.
    static FillAction ImageFill();
    template <class Kind>
    static void RegisterUIFill(FillAction action)
    {
        UIFillRequests()[std::type_index(typeid(Kind))] = std::move(action);
    }
    // Runs the fill action of the element's exact kind; kinds not in the
    // table (subclasses of listed kinds too) are left unchanged.
    static void Set(engine::Component* element, const std::any& content);
    // Activates the element's object exactly when there is content, then
    // fills it when there is.
    static void SetActiveContent(engine::Component* graphic, const std::any& content);

    // The content's local position that puts a world point in the middle of
    // the scroll view's viewport: per scrolling axis clamp(-p, -h, h) +
    // viewport minimum / 2, with p the point in the content's space and h
    // half of (content size - viewport size); the content's current value
    // on an axis that does not scroll.
    static glm::vec2 GetContentScrollPositionTarget(const engine::ScrollRect& scroll, const glm::vec3& worldPoint);
    // Moves the content there (z unchanged).
    static void CenterOn(engine::ScrollRect& scroll, const glm::vec3& worldPoint);
    // CenterOn at the element's world position, only when this scroll view
    // is the element's nearest enclosing one.
    static void CenterOnElement(engine::ScrollRect& scroll, const engine::Component& element);

    // (x, y, width, height) of a rectangle.
    static glm::vec4 ToVector4(const engine::Rect& rect);

    // --- Hierarchy ---------------------------------------------------------

    // The direct children in order; without includeInactive only those whose
    // own active flag is set.
    static std::vector<engine::Transform*> GetChildren(const engine::Transform* node, bool includeInactive);
    static std::vector<engine::GameObject*> GetChildren(const engine::GameObject* object, bool includeInactive);
    static int GetSelfActiveChildCount(const engine::Transform* node);
    // Activates the child at index and deactivates every other child (an
    // index past the last child deactivates them all).
    static void EnableOnlyChild(engine::Transform* node, int index);
    // Activates every child whose name equals name exactly; deactivates the rest.
    static void EnableOnlyChild(engine::Transform* node, std::string_view name);
    static void EnableOnly(std::span<engine::GameObject* const> objects, int index);
    static void EnableOnly(std::span<engine::GameObject* const> objects, std::string_view name);
    // Child i is active exactly when i < childIndex.
    static void EnableUpToChild(engine::Transform* node, int childIndex);
    // Moves the child under parent and restores its former local position
    // and rotation (the local scale is left as the move leaves it).
    static void ReparentKeepLocals(engine::Transform* child, engine::Transform* parent);
    // Local space: local position and rotation; world space: world position
    // and rotation. The scale is always the local scale.
    static void Set(engine::Transform* node, const glm::vec3& position, const glm::quat& rotation,
                    const glm::vec3& scale, Space space);
    // Set with position zero, identity rotation and scale one.
    static void Clear(engine::Transform* node, Space space);

    // --- Layers (only the low five bits of a layer number count) ----------

    static bool HasLayer(int mask, int layer) { return (static_cast<uint32_t>(mask) >> (layer & 31) & 1u) != 0; }
    static bool HasLayer(engine::LayerMask mask, int layer) { return HasLayer(mask.value, layer); }
    // A name that names no layer has number -1 and so tests layer 31.
    static bool HasLayer(int mask, std::string_view layerName);
    static bool HasLayer(engine::LayerMask mask, std::string_view layerName) { return HasLayer(mask.value, layerName); }
    static void SetLayer(int& mask, int layer, bool on);
    static void SetLayer(int& mask, std::string_view layerName, bool on);
    static void SetLayer(engine::LayerMask& mask, int layer, bool on) { SetLayer(mask.value, layer, on); }
    static void SetLayer(engine::LayerMask& mask, std::string_view layerName, bool on)
    {
        SetLayer(mask.value, layerName, on);
    }
    static std::string GetLayerName(const engine::GameObject* object);

    // --- Colours and gradients ---------------------------------------------

    static engine::Color SetAlpha(engine::Color colour, float alpha)
    {
        colour.a = alpha;
        return colour;
    }
    // buffer[i] is the colour of hue h_i at saturation s and value v (alpha
    // 1), h_0 = startH, h_(i+1) = fmod(h_i + 1 / length, 1).
    static void SampleColorCircle(float startH, float s, float v, std::span<engine::Color> buffer);
    static void SampleColorCircle(const engine::Color& startColour, std::span<engine::Color> buffer);
    static std::vector<engine::Color> GetSampledColorCircle(int sampleCount, const engine::Color& startColour);
    static std::vector<engine::Color> GetSampledColorCircle(int sampleCount, float startH, float s, float v);
    // H' = fmod(fmod(H + hueOffset, 1) + hue, 1), S' = clamp01(S × saturation),
    // V' = clamp01(V × value); RGB of (H', S', V') in 8 bits, alpha = 8-bit
    // alpha × reflection clamped to 0..255 and truncated.
    static engine::Color HSVShift(const engine::Color32& colour, float hueOffset, float hue, float saturation,
                                  float value, float reflection);
    // The same with H' = fmod(H + hueOffset, 1) × hueMultiplier + hue wrapped into [0, 1).
    static engine::Color HSVShift(const engine::Color32& colour, float hueOffset, float hueMultiplier, float hue,
                                  float saturation, float value, float reflection);
    // One colour key (the colour at time 0) and one alpha key (its alpha at time 0).
    static engine::Gradient SolidColorGradient(const engine::Color& colour);
    static void SetSolidColor(engine::Gradient& gradient, const engine::Color& colour);
    // Colour keys from (red, green, blue, time); alpha keys alpha at 0 and 1.
    static engine::Gradient ColorGradient(float alpha, std::span<const glm::vec4> colorTimes);
    // Colour keys the colour at 0 and 1; alpha keys from (alpha, time).
    static engine::Gradient AlphaGradient(const engine::Color& colour, std::span<const glm::vec2> alphaTimes);

    // Shifts the shared mesh's vertex colours with either HSVShift and
    // writes them to the holder's own copy of the mesh (the shared mesh is
    // left unchanged). Nothing for a holder without a mesh or colours.
    static void UpdateVertexColor(engine::MeshFilter* holder, float hueOffset, float hue, float saturation,
                                  float value, float reflection);
    static void UpdateVertexColor(engine::MeshFilter* holder, float hueOffset, float hueMultiplier, float hue,
                                  float saturation, float value, float reflection);
    // Switches the emitter's velocity over lifetime on, in world space,
    // with constant x, y and z.
    static void SetVelocity(engine::ParticleSystem* emitter, const glm::vec3& velocity);

    // --- Texts -------------------------------------------------------------

    // A negative number as plain decimal text; otherwise format with {0} =
    // the number and {1} = "st", "nd", "rd" or "th".
    static std::string ToOrdinalString(int number, std::string_view format = "{0}{1}");
    // One space before every upper-case letter after the first that does not
    // already follow a space ("HomeMainScreen" gives "Home Main Screen").
    static std::string PascalToTitleCase(std::string_view text);
    // "2w 1d", "1d 0h", "2h 0m", "5m" or "45s" from the span's days, hours,
    // minutes and seconds.
    static std::string ToSimpleString(std::chrono::milliseconds span);
    template <class Rep, class Period>
    static std::string ToSimpleString(std::chrono::duration<Rep, Period> span)
    {
        return ToSimpleString(std::chrono::duration_cast<std::chrono::milliseconds>(span));
    }

    // --- Geometry ----------------------------------------------------------

    static glm::vec3 xz(const glm::vec3& v) { return {v.x, 0.0f, v.z}; }
    // The union of the world bounds of the renderers on the object and its
    // active descendants, leaving out renderers whose own object carries a
    // particle emitter; an empty box (centre and size zero) without any.
    static engine::Bounds GetRendererBounds(const engine::GameObject* object);
    // A debug drawing of the box's twelve edges (nothing in release builds).
    static void Draw(const engine::Bounds& box, const engine::Color& colour = engine::Color::White());

    // The position nearest the target (the first on ties); zero for none.
    static glm::vec3 Closest(std::span<const glm::vec3> positions, const glm::vec3& target);

    // --- Collections -------------------------------------------------------

    // Element 0 and the last element; std::out_of_range for an empty collection.
    template <class C>
    static decltype(auto) First(C& collection)
    {
        if (std::empty(collection))
            throw std::out_of_range("First of an empty collection");
        return *std::begin(collection);
    }
    template <class C>
    static decltype(auto) Last(C& collection)
    {
        if (std::empty(collection))
            throw std::out_of_range("Last of an empty collection");
        return *std::prev(std::end(collection));
    }
    // -1 when empty, 0 for one element (nothing drawn), else a uniform index.
    static int RandomIndex(size_t count)
    {
        if (count == 0)
            return -1;
        if (count == 1)
            return 0;
        return engine::Random::Range(0, static_cast<int>(count));
    }
    template <class C>
    static int RandomIndex(const C& collection)
    {
        return RandomIndex(static_cast<size_t>(std::size(collection)));
    }
    // std::out_of_range for an empty collection.
    template <class C>
    static decltype(auto) RandomElement(C& collection)
    {
        int index = RandomIndex(collection);
        if (index < 0)
            throw std::out_of_range("RandomElement of an empty collection");
        return *std::next(std::begin(collection), index);
    }
    // In place: element i swapped with the element at a random index of the
    // whole array, for every i in order.
    template <class T>
    static void Shuffle(std::span<T> items)
    {
        for (size_t i = 0; i < items.size(); ++i)
            std::swap(items[i], items[static_cast<size_t>(RandomIndex(items.size()))]);
    }
    template <class T>
    static void Shuffle(std::vector<T>& items)
    {
        Shuffle(std::span<T>(items));
    }
    // The same swaps on the given array; returns a copy of the resulting order.
    template <class T>
    static std::vector<T> ShuffleCopy(std::vector<T>& items)
    {
        Shuffle(items);
        return items;
    }
    // Removes the first equal item; false and no change when there is none.
    template <class T, class U>
    static bool TryRemove(std::vector<T>& items, const U& item)
    {
        for (auto it = items.begin(); it != items.end(); ++it) {
            if (*it == item) {
                items.erase(it);
                return true;
            }
        }
        return false;
    }

    // The index of the element with the greatest (highest) or least metric,
    // the earliest on ties; -1 when empty; 0 for one element without calling
    // the metric. The metric is called once per element.
    template <class T, class Metric>
    static int BestIndex(std::span<const T> items, Metric&& metric, bool highest)
    {
        if (items.empty())
            return -1;
        if (items.size() == 1)
            return 0;
        int best = 0;
        float bestMetric = static_cast<float>(metric(items[0]));
        for (size_t i = 1; i < items.size(); ++i) {
            float m = static_cast<float>(metric(items[i]));
            if (highest ? m > bestMetric : m < bestMetric) {
                best = static_cast<int>(i);
                bestMetric = m;
            }
        }
        return best;
    }
    template <class T, class Metric>
    static int BestIndex(const std::vector<T>& items, Metric&& metric, bool highest)
    {
        return BestIndex(std::span<const T>(items), std::forward<Metric>(metric), highest);
    }
    // The element of the best metric over any sequence; a default value when empty.
    template <class Range, class Metric>
    static auto Best(const Range& items, Metric&& metric, bool highest)
    {
        using T = std::remove_cvref_t<decltype(*std::begin(items))>;
        T best{};
        bool any = false;
        float bestMetric = 0.0f;
        for (const auto& item : items) {
            float m = static_cast<float>(metric(item));
            if (!any || (highest ? m > bestMetric : m < bestMetric)) {
                best = item;
                bestMetric = m;
                any = true;
            }
        }
        return best;
    }
    // The metric of Best; 0 when there is none.
    template <class Range, class Metric>
    static float BestMetric(const Range& items, Metric&& metric, bool highest)
    {
        bool any = false;
        float bestMetric = 0.0f;
        for (const auto& item : items) {
            float m = static_cast<float>(metric(item));
            if (!any || (highest ? m > bestMetric : m < bestMetric)) {
                bestMetric = m;
                any = true;
            }
        }
        return bestMetric;
    }

    static glm::vec3 Sum(std::span<const glm::vec3> values);
    static int Sum(std::span<const int> values);
    static float Sum(std::span<const float> values);
    // Integer division, 0 for none.
    static int Average(std::span<const int> values);
    // Not-a-number for none.
    static float Average(std::span<const float> values);
    static glm::vec3 Average(std::span<const glm::vec3> values);

    // --- Waiting -----------------------------------------------------------

    // A timed interpolation for tasks: onUpdate(0) at once, then each frame
    // while a task waits on it t grows by the frame's game time / duration,
    // onUpdate(clamp01(t)) is called, and the wait ends once t reaches 1 (so
    // the last call passes 1).
    //
    //   ZindleExtensions::WaitForLerp fade([&](float t) { SetAlpha(t); }, 0.3f);
    //   co_await engine::WaitFor(fade);
    class WaitForLerp : public engine::CustomWait {
    public:
        WaitForLerp(std::function<void(float)> onUpdate, float duration);
        bool KeepWaiting() override;

        float t = 0.0f;
        float speed = 0.0f;
        std::function<void(float)> onUpdate;
    };

private:
    static engine::GameObject* Descendant(const engine::GameObject* root, std::string_view path);

    template <class T>
    static bool Assign(std::optional<T>&& loaded, T& out)
    {
        if (!loaded)
            return false;
        out = std::move(*loaded);
        return true;
    }
};

} // namespace korvan

/*
 * Gathers helpers for scene objects, UI elements, layer masks, colours, texts, meshes and lists of
 * numbers. UI content passes from SetActiveContent through Set to a shared table, which picks a
 * fill action by the element's exact runtime type. The colour helpers go to HSV, change the hue
 * and come back, and the vertex colour functions apply that to a whole mesh. A null object or node
 * generally makes a helper do nothing or return an empty result. WaitForLerp is the one piece that
 * keeps progress between calls: its owner calls KeepWaiting until it returns false.
 */
#include "core/ZindleExtensions.h"

#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

#include <algorithm>

#include "engine/base/Mathf.h"
#include "engine/render/DebugDraw.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RendererComponent.h"
#include "engine/base/Time.h"

namespace korvan {

using engine::Color;
using engine::GameObject;
using engine::Transform;

// --- Lookup ----------------------------------------------------------------

GameObject* ZindleExtensions::Descendant(const GameObject* root, std::string_view path)
{
    // Walks one path part per level: "a/b" looks for a child "a" of the root, then for "b" below
    // it. The first child with a matching name is taken and there is no way back, so if two
    // siblings are called "a", "b" is searched only under the first.
    if (!root)
        return nullptr;
    const Transform* node = root->transform();
    size_t start = 0;
    // The <= lets an empty last part take its turn: "a/" ends by looking for a child with an empty
    // name, and so does an empty path. After the last part, start is one past the size and the
    // loop stops.
    while (node && start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        std::string_view name = path.substr(start, end - start);
        const Transform* next = nullptr;
        for (size_t i = 0; i < node->childCount(); ++i) {
            Transform* child = node->GetChild(i);
            if (child->gameObject()->name() == name) {
                next = child;
                break;
            }
        }
        node = next;
        start = end + 1;
    }
    return node ? node->gameObject() : nullptr;
}

bool ZindleExtensions::IsPrefab(const engine::Component* component)
{
    return component && isPrefab(component->gameObject());
}

bool ZindleExtensions::isPrefab(const GameObject* object)
{
    // A null object counts as no prefab, which also covers the overload above when its component
    // is null.
    return object && object->isTemplate();
}

// --- UI fills --------------------------------------------------------------

ZindleExtensions::FillAction ZindleExtensions::ImageFill()
{
    return [](engine::Component& element, const std::any& content) {
        auto& image = static_cast<engine::Image&>(element);
        // any_cast matches the stored type exactly: a string literal put into the any is a const
        // char*, not a std::string, and would end in the last branch. Each branch resets the
        // source it doesn't use, so a path and a picture are not both left set.
        if (auto* path = std::any_cast<std::string>(&content)) {
            image.SetImage(nullptr);
            image.SetTexture(*path);
        } else if (auto* picture = std::any_cast<std::shared_ptr<const engine::UITexture>>(&content)) {
            image.SetTexture(std::string());
            image.SetImage(*picture);
        } else {
            // Content of another kind sets no picture.
            image.SetTexture(std::string());
            image.SetImage(nullptr);
        }
    };
}

// The table is built on the first call and lives until the program ends. It is returned by
// reference, so an entry added or replaced by a caller applies to every later Set.
std::unordered_map<std::type_index, ZindleExtensions::FillAction>& ZindleExtensions::UIFillRequests()
{
    static std::unordered_map<std::type_index, FillAction> table = [] {
        std::unordered_map<std::type_index, FillAction> t;
        t[std::type_index(typeid(engine::Button))] = [](engine::Component& element, const std::any& content) {
            // Every call adds one more listener.
            if (auto* action = std::any_cast<std::function<void()>>(&content); action && *action)
                static_cast<engine::Button&>(element).onClick().AddListener(*action);
        };
        // The handler must be stored as std::function<void(bool)>; a bare lambda in the any has
        // its own type and is ignored, as is an empty function. Like the button's action, it is
        // added to the earlier listeners.
        t[std::type_index(typeid(engine::Toggle))] = [](engine::Component& element, const std::any& content) {
            if (auto* action = std::any_cast<std::function<void(bool)>>(&content); action && *action)
                static_cast<engine::Toggle&>(element).onValueChanged().AddListener(*action);
        };
        t[std::type_index(typeid(engine::Image))] = ImageFill();
        t[std::type_index(typeid(engine::Text))] = [](engine::Component& element, const std::any& content) {
            // Content that isn't a std::string, including an empty any, clears the text instead of
            // keeping the old one.
            auto* text = std::any_cast<std::string>(&content);
            static_cast<engine::Text&>(element).SetText(text ? *text : std::string());
        };
        return t;
    }();
    return table;
}

// Works out the local position the content needs for the point to come to the middle of the view.
// An axis that can't scroll keeps its current value, and a missing content or view rectangle gives
// zero.
glm::vec2 ZindleExtensions::GetContentScrollPositionTarget(const engine::ScrollRect& scroll, const glm::vec3& worldPoint)
{
    engine::RectTransform* content = scroll.content();
    engine::RectTransform* viewport = scroll.viewRect();
    if (!content || !viewport)
        return glm::vec2(0.0f);
    const glm::vec3 p = content->transform()->InverseTransformPoint(worldPoint);
    const glm::vec3 current = content->transform()->localPosition();
    const engine::Rect view = viewport->rect();
    const engine::Rect inner = content->rect();
    glm::vec2 target(current.x, current.y);
    if (scroll.horizontal()) {
        // h is half of what the content is wider than the view, the furthest it may move either
        // way. The sign flips because the content moves against the point: with widths 1000 and
        // 400, h is 300, so a point at 100 gives -100 and one at 450 stops at -300, before the
        // view's offset is added.
        const float h = (inner.width - view.width) * 0.5f;
        target.x = std::clamp(-p.x, -h, h) + view.x * 0.5f;
    }
    if (scroll.vertical()) {
        const float h = (inner.height - view.height) * 0.5f;
        target.y = std::clamp(-p.y, -h, h) + view.y * 0.5f;
    }
    return target;
}

void ZindleExtensions::CenterOn(engine::ScrollRect& scroll, const glm::vec3& worldPoint)
{
    engine::RectTransform* content = scroll.content();
    if (!content)
        return;
    const glm::vec2 target = GetContentScrollPositionTarget(scroll, worldPoint);
    // The rectangle writes its pivot's place into the local position: move
    // its anchored position by the difference.
    const glm::vec3 local = content->transform()->localPosition();
    // For a local x of -50 and a target of -300, the anchored x moves by -250, whatever the
    // anchors are.
    content->SetAnchoredPosition(content->anchoredPosition() + glm::vec2(target.x - local.x, target.y - local.y));
}

void ZindleExtensions::CenterOnElement(engine::ScrollRect& scroll, const engine::Component& element)
{
    // The element's own scroll rectangle must be this one. An element inside a nested scroll
    // rectangle belongs to that one and leaves this view where it is.
    if (element.gameObject()->GetComponentInParent<engine::ScrollRect>(true) != &scroll)
        return;
    CenterOn(scroll, element.transform()->position());
}

glm::vec4 ZindleExtensions::ToVector4(const engine::Rect& rect)
{
    return {rect.x, rect.y, rect.width, rect.height};
}

void ZindleExtensions::Set(engine::Component* element, const std::any& content)
{
    if (!element)
        return;
    auto& table = UIFillRequests();
    // typeid on the dereferenced pointer gives the runtime type, and the lookup is exact: a class
    // derived from Image doesn't find Image's action, and a type without an entry is silently
    // skipped. The exact match is also what makes the static_casts in the default actions valid.
    auto it = table.find(std::type_index(typeid(*element)));
    if (it != table.end() && it->second)
        it->second(*element, content);
}

void ZindleExtensions::SetActiveContent(engine::Component* graphic, const std::any& content)
{
    if (!graphic)
        return;
    // Without content the element is only switched off and keeps its last text or picture, whereas
    // calling Set with an empty any would clear them.
    graphic->gameObject()->SetActive(content.has_value());
    if (content.has_value())
        Set(graphic, content);
}

// --- Hierarchy -------------------------------------------------------------

std::vector<Transform*> ZindleExtensions::GetChildren(const Transform* node, bool includeInactive)
{
    std::vector<Transform*> out;
    if (!node)
        return out;
    for (size_t i = 0; i < node->childCount(); ++i) {
        Transform* child = node->GetChild(i);
        // Looks at the child's own flag, so a child that is switched on counts even when a parent
        // above it is off. Only direct children are listed, in their order.
        if (includeInactive || child->gameObject()->activeSelf())
            out.push_back(child);
    }
    return out;
}

std::vector<GameObject*> ZindleExtensions::GetChildren(const GameObject* object, bool includeInactive)
{
    std::vector<GameObject*> out;
    if (!object)
        return out;
    for (Transform* child : GetChildren(object->transform(), includeInactive))
        out.push_back(child->gameObject());
    return out;
}

int ZindleExtensions::GetSelfActiveChildCount(const Transform* node)
{
    return static_cast<int>(GetChildren(node, false).size());
}

void ZindleExtensions::EnableOnlyChild(Transform* node, int index)
{
    if (!node)
        return;
    // A negative index, or one past the last child, matches nothing and so switches all children
    // off.
    for (size_t i = 0; i < node->childCount(); ++i)
        node->GetChild(i)->gameObject()->SetActive(index >= 0 && static_cast<size_t>(index) == i);
}

void ZindleExtensions::EnableOnlyChild(Transform* node, std::string_view name)
{
    if (!node)
        return;
    // Children that share the name are all switched on, unlike the lookup by index.
    for (size_t i = 0; i < node->childCount(); ++i) {
        GameObject* child = node->GetChild(i)->gameObject();
        child->SetActive(child->name() == name);
    }
}

void ZindleExtensions::EnableOnly(std::span<GameObject* const> objects, int index)
{
    // Null entries are skipped but keep their place: in a list of a, null and b, index 2 still
    // means b.
    for (size_t i = 0; i < objects.size(); ++i)
        if (objects[i])
            objects[i]->SetActive(index >= 0 && static_cast<size_t>(index) == i);
}

void ZindleExtensions::EnableOnly(std::span<GameObject* const> objects, std::string_view name)
{
    for (GameObject* object : objects)
        if (object)
            object->SetActive(object->name() == name);
}

void ZindleExtensions::EnableUpToChild(Transform* node, int childIndex)
{
    if (!node)
        return;
    // childIndex itself is excluded: 2 leaves children 0 and 1 on, and 0 or a negative number
    // switches all off.
    for (size_t i = 0; i < node->childCount(); ++i)
        node->GetChild(i)->gameObject()->SetActive(static_cast<int>(i) < childIndex);
}

void ZindleExtensions::ReparentKeepLocals(Transform* child, Transform* parent)
{
    if (!child)
        return;
    // The local values are read before SetParent, which may rewrite them, and put back afterwards,
    // so the child takes up the same offset and turn under its new parent. The local scale is not
    // restored and stays as SetParent leaves it.
    const glm::vec3 position = child->localPosition();
    const glm::quat rotation = child->localRotation();
    child->SetParent(parent, true);
    child->SetLocalPosition(position);
    child->SetLocalRotation(rotation);
}

void ZindleExtensions::Set(Transform* node, const glm::vec3& position, const glm::quat& rotation,
                           const glm::vec3& scale, Space space)
{
    if (!node)
        return;
    if (space == Space::Self) {
        node->SetLocalPosition(position);
        node->SetLocalRotation(rotation);
    } else {
        node->SetPositionAndRotation(position, rotation);
    }
    // Scale is set locally in both spaces; space affects only position and rotation.
    node->SetLocalScale(scale);
}

void ZindleExtensions::Clear(Transform* node, Space space)
{
    // glm's quaternion constructor takes w first, so this is the identity rotation.
    Set(node, glm::vec3(0.0f), glm::quat(1.0f, 0.0f, 0.0f, 0.0f), glm::vec3(1.0f), space);
}

// --- Layers ----------------------------------------------------------------

bool ZindleExtensions::HasLayer(int mask, std::string_view layerName)
{
    return HasLayer(mask, engine::LayerMask::NameToLayer(layerName));
}

void ZindleExtensions::SetLayer(int& mask, int layer, bool on)
{
    // Masking the number keeps the shift below 32, where it is defined; numbers outside 0 to 31
    // wrap, so 33 selects bit 1. The work is done unsigned so that bit 31 needs no signed shift.
    // Switching layer 1 on in mask 5 gives 7, and off again gives 5.
    const uint32_t bit = 1u << (layer & 31);
    uint32_t value = static_cast<uint32_t>(mask);
    value = on ? (value | bit) : (value & ~bit);
    mask = static_cast<int>(value);
}

void ZindleExtensions::SetLayer(int& mask, std::string_view layerName, bool on)
{
    SetLayer(mask, engine::LayerMask::NameToLayer(layerName), on);
}

std::string ZindleExtensions::GetLayerName(const GameObject* object)
{
    return object ? engine::LayerMask::LayerToName(object->layer()) : std::string();
}

// --- Colours ---------------------------------------------------------------

void ZindleExtensions::SampleColorCircle(float startH, float s, float v, std::span<Color> buffer)
{
    if (buffer.empty())
        return;
    // The circle is divided by the number of samples, so the last one stops a step short of the
    // first instead of repeating it. Four samples from hue 0.9 get 0.9, 0.15, 0.4 and 0.65. The
    // empty check above keeps this from dividing by zero.
    const float step = 1.0f / static_cast<float>(buffer.size());
    float h = startH;
    for (Color& c : buffer) {
        c = Color::HSVToRGB(h, s, v);
        c.a = 1.0f;
        h = std::fmod(h + step, 1.0f);
    }
}

void ZindleExtensions::SampleColorCircle(const Color& startColour, std::span<Color> buffer)
{
    float h = 0, s = 0, v = 0;
    // Only hue, saturation and value are taken over; the start colour's alpha is dropped, since
    // the samples are made opaque.
    Color::RGBToHSV(startColour, h, s, v);
    SampleColorCircle(h, s, v, buffer);
}

std::vector<Color> ZindleExtensions::GetSampledColorCircle(int sampleCount, const Color& startColour)
{
    // A negative count becomes 0 before the cast, which would otherwise turn it into a huge size;
    // the result is then empty.
    std::vector<Color> out(static_cast<size_t>(std::max(sampleCount, 0)));
    SampleColorCircle(startColour, out);
    return out;
}

std::vector<Color> ZindleExtensions::GetSampledColorCircle(int sampleCount, float startH, float s, float v)
{
    std::vector<Color> out(static_cast<size_t>(std::max(sampleCount, 0)));
    SampleColorCircle(startH, s, v, out);
    return out;
}

namespace {

Color Shifted(const engine::Color32& colour, float h, float s, float v, float saturation, float value,
              float reflection)
{
    const float sOut = engine::Mathf::Clamp01(s * saturation);
    const float vOut = engine::Mathf::Clamp01(v * value);
    engine::Color32 rgb = Color::HSVToRGB(h, sOut, vOut).ToColor32();
    const float alpha = std::clamp(static_cast<float>(colour.a) * reflection, 0.0f, 255.0f);
    rgb.a = static_cast<uint8_t>(alpha);
    return rgb.ToColor();
}

} // namespace

Color ZindleExtensions::HSVShift(const engine::Color32& colour, float hueOffset, float hue, float saturation,
                                 float value, float reflection)
{
    float h = 0, s = 0, v = 0;
    Color::RGBToHSV(colour.ToColor(), h, s, v);
    // The hue is wrapped after each addition: 0.8 with an offset of 0.5 becomes 0.3, and adding
    // 0.9 gives 1.2, which wraps to 0.2.
    const float hOut = std::fmod(std::fmod(h + hueOffset, 1.0f) + hue, 1.0f);
    return Shifted(colour, hOut, s, v, saturation, value, reflection);
}

Color ZindleExtensions::HSVShift(const engine::Color32& colour, float hueOffset, float hueMultiplier, float hue,
                                 float saturation, float value, float reflection)
{
    float h = 0, s = 0, v = 0;
    Color::RGBToHSV(colour.ToColor(), h, s, v);
    // The factor applies to the already wrapped hue, before hue is added: 0.5 with offset 0.75
    // wraps to 0.25, times 2 plus 0.75 is 1.25. Subtracting the floor then leaves 0.25, and it
    // also brings negatives into range: -0.2 becomes 0.8.
    float hOut = std::fmod(h + hueOffset, 1.0f) * hueMultiplier + hue;
    hOut -= std::floor(hOut);
    return Shifted(colour, hOut, s, v, saturation, value, reflection);
}

engine::Gradient ZindleExtensions::SolidColorGradient(const Color& colour)
{
    engine::Gradient gradient;
    SetSolidColor(gradient, colour);
    return gradient;
}

void ZindleExtensions::SetSolidColor(engine::Gradient& gradient, const Color& colour)
{
    // Colour and alpha have separate key lists, so the colour's alpha has to be passed as a key of
    // its own.
    gradient.SetKeys({{colour, 0.0f}}, {{colour.a, 0.0f}});
}

engine::Gradient ZindleExtensions::ColorGradient(float alpha, std::span<const glm::vec4> colorTimes)
{
    std::vector<engine::Gradient::ColorKey> colours;
    // Each vec4 holds red, green, blue and, in w, the key's time. Transparency comes only from the
    // alpha argument, held level by equal keys at 0 and 1.
    for (const glm::vec4& c : colorTimes)
        colours.push_back({Color(c.x, c.y, c.z, 1.0f), c.w});
    return engine::Gradient(std::move(colours), {{alpha, 0.0f}, {alpha, 1.0f}});
}

engine::Gradient ZindleExtensions::AlphaGradient(const Color& colour, std::span<const glm::vec2> alphaTimes)
{
    std::vector<engine::Gradient::AlphaKey> alphas;
    // x is the alpha and y its time; the colour stays the same from end to end.
    for (const glm::vec2& a : alphaTimes)
        alphas.push_back({a.x, a.y});
    return engine::Gradient({{colour, 0.0f}, {colour, 1.0f}}, std::move(alphas));
}

// --- Texts -----------------------------------------------------------------

namespace {

// Fills "{0}" and "{1}" (a format part after ":" is ignored; "{{" and "}}"
// stand for braces).
std::string FormatTwo(std::string_view format, const std::string& a, const std::string& b)
{
    std::string out;
    out.reserve(format.size() + a.size() + b.size());
    for (size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        // Doubled braces are handled before placeholders, so "{{0}}" comes out as the text "{0}"
        // and is not filled in. The extra increment skips the second brace of the pair.
        if ((c == '{' || c == '}') && i + 1 < format.size() && format[i + 1] == c) {
            out.push_back(c);
            ++i;
            continue;
        }
        if (c == '{') {
            size_t close = format.find('}', i);
            if (close != std::string_view::npos) {
                std::string_view inside = format.substr(i + 1, close - i - 1);
                // Cuts off an alignment or format part, so "{0,5}" and "{0:D2}" both count as "0".
                // Any other name, such as "{2}", is not replaced: the brace is copied and the rest
                // follows as plain text.
                inside = inside.substr(0, inside.find_first_of(",:"));
                if (inside == "0" || inside == "1") {
                    out += inside == "0" ? a : b;
                    i = close;
                    continue;
                }
            }
        }
        out.push_back(c);
    }
    return out;
}

} // namespace

std::string ZindleExtensions::ToOrdinalString(int number, std::string_view format)
{
    // Negative numbers come back as plain digits, without a suffix and without using the format.
    if (number < 0)
        return std::to_string(number);
    const char* suffix = "th";
    // A tens digit of 1 keeps "th", which covers 11, 12 and 13 as well as 111 or 212; 21 and 101
    // go on to the last digit and get "st".
    if ((number / 10) % 10 != 1) {
        switch (number % 10) {
        case 1: suffix = "st"; break;
        case 2: suffix = "nd"; break;
        case 3: suffix = "rd"; break;
        default: break;
        }
    }
    return FormatTwo(format, std::to_string(number), suffix);
}

std::string ZindleExtensions::PascalToTitleCase(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 2);
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // Every ASCII capital starts a new word unless it is first or already follows a space.
        // Runs of capitals are split too: "MaxHP" becomes "Max H P", while "Level2Boss" becomes
        // "Level2 Boss".
        if (i > 0 && c >= 'A' && c <= 'Z' && text[i - 1] != ' ')
            out.push_back(' ');
        out.push_back(c);
    }
    return out;
}

std::string ZindleExtensions::ToSimpleString(std::chrono::milliseconds span)
{
    // The components of the span, each truncated toward zero.
    const long long ms = span.count();
    const long long days = ms / 86'400'000;
    const long long hours = (ms / 3'600'000) % 24;
    const long long minutes = (ms / 60'000) % 60;
    const long long seconds = (ms / 1'000) % 60;
    auto n = [](long long v) { return std::to_string(v); };
    // The largest nonzero unit picks the form, and smaller parts are dropped, not rounded: 9 days
    // give "1w 2d", 90 minutes "1h 30m" and 90 seconds just "1m". Spans under a second give "0s".
    // Negative spans never reach the week form, so -8 days give "-8d 0h".
    if (days >= 7)
        return n(days / 7) + "w " + n(days % 7) + "d";
    if (days != 0)
        return n(days) + "d " + n(hours) + "h";
    if (hours != 0)
        return n(hours) + "h " + n(minutes) + "m";
    if (minutes != 0)
        return n(minutes) + "m";
    return n(seconds) + "s";
}

// --- Geometry --------------------------------------------------------------

namespace {
template <class Shift>
void ShiftVertexColors(engine::MeshFilter* holder, Shift&& shift)
{
    if (!holder || !holder->sharedMesh())
        return;
    // A copy is taken, so the colours stay unchanged while the new list is built. They are read
    // through sharedMesh() but written through mesh(), which isn't called at all when there are no
    // colours to shift.
    const std::vector<engine::Color32> source = holder->sharedMesh()->colors32();
    if (source.empty())
        return;
    std::vector<engine::Color32> shifted;
    shifted.reserve(source.size());
    for (const engine::Color32& c : source)
        shifted.push_back(shift(c).ToColor32());
    holder->mesh()->SetColors32(std::move(shifted));
}
} // namespace

void ZindleExtensions::UpdateVertexColor(engine::MeshFilter* holder, float hueOffset, float hue, float saturation,
                                         float value, float reflection)
{
    ShiftVertexColors(holder, [&](const engine::Color32& c) { return HSVShift(c, hueOffset, hue, saturation, value, reflection); });
}

void ZindleExtensions::UpdateVertexColor(engine::MeshFilter* holder, float hueOffset, float hueMultiplier, float hue,
                                         float saturation, float value, float reflection)
{
    ShiftVertexColors(holder, [&](const engine::Color32& c) {
        return HSVShift(c, hueOffset, hueMultiplier, hue, saturation, value, reflection);
    });
}

void ZindleExtensions::SetVelocity(engine::ParticleSystem* emitter, const glm::vec3& velocity)
{
    if (!emitter)
        return;
    auto& v = emitter->velocityOverLifetime;
    v.enabled = true;
    // The velocity is meant in world axes, so turning the emitter doesn't turn it.
    v.space = engine::ParticleSystemSimulationSpace::World;
    v.x = velocity.x;
    v.y = velocity.y;
    v.z = velocity.z;
}

engine::Bounds ZindleExtensions::GetRendererBounds(const engine::GameObject* object)
{
    engine::Bounds all;
    if (!object)
        return all;
    bool any = false;
    for (engine::RendererComponent* r : object->GetComponentsInChildren<engine::RendererComponent>()) {
        // Particle systems are left out, so the box covers only the object's other renderers. If
        // none remain, the default Bounds is returned.
        if (r->gameObject()->GetComponent<engine::ParticleSystem>())
            continue;
        const engine::Bounds b = r->worldBounds();
        // The first box replaces the default one instead of being merged with it; otherwise the
        // default box would be counted in the union.
        if (any)
            all.Encapsulate(b);
        else
            all = b;
        any = true;
    }
    return all;
}

void ZindleExtensions::Draw(const engine::Bounds& box, const engine::Color& colour) { engine::DebugDraw::Box(box, colour); }

glm::vec3 ZindleExtensions::Closest(std::span<const glm::vec3> positions, const glm::vec3& target)
{
    glm::vec3 best(0.0f);
    float bestDistance = std::numeric_limits<float>::infinity();
    for (const glm::vec3& p : positions) {
        glm::vec3 d = p - target;
        // Squared distances sort the same way as distances, so no root is needed. The strict
        // comparison keeps the earlier of two equally near points, and an empty list returns the
        // zero vector.
        float sq = d.x * d.x + d.y * d.y + d.z * d.z;
        if (sq < bestDistance) {
            bestDistance = sq;
            best = p;
        }
    }
    return best;
}

// --- Sums ------------------------------------------------------------------

glm::vec3 ZindleExtensions::Sum(std::span<const glm::vec3> values)
{
    glm::vec3 sum(0.0f);
    for (const glm::vec3& v : values)
        sum += v;
    return sum;
}

int ZindleExtensions::Sum(std::span<const int> values)
{
    // Summed in unsigned arithmetic: a total past the range wraps instead of
    // being undefined.
    uint32_t sum = 0;
    for (int v : values)
        sum += static_cast<uint32_t>(v);
    return static_cast<int>(sum);
}

float ZindleExtensions::Sum(std::span<const float> values)
{
    float sum = 0.0f;
    for (float v : values)
        sum += v;
    return sum;
}

int ZindleExtensions::Average(std::span<const int> values)
{
    // Integer division drops the fraction toward zero: 1 and 2 average to 1, -1 and -2 to -1. The
    // size is cast to int so that a negative sum isn't converted to unsigned.
    return values.empty() ? 0 : Sum(values) / static_cast<int>(values.size());
}

float ZindleExtensions::Average(std::span<const float> values)
{
    // An empty list divides zero by zero and gives NaN, while the integer overload returns 0; the
    // vector overload does the same in each component.
    return Sum(values) / static_cast<float>(values.size());
}

glm::vec3 ZindleExtensions::Average(std::span<const glm::vec3> values)
{
    return Sum(values) / static_cast<float>(values.size());
}

// --- Waiting ---------------------------------------------------------------

ZindleExtensions::WaitForLerp::WaitForLerp(std::function<void(float)> update, float duration)
    : speed(duration > 0.0f ? 1.0f / duration : std::numeric_limits<float>::infinity()), onUpdate(std::move(update))
{
    // The callback gets 0 during construction, so the start state is applied before the first
    // KeepWaiting call.
    if (onUpdate)
        onUpdate(0.0f);
}

// Advances by the frame time's share of the duration and returns whether to go on: with a duration
// of 2, a frame of 0.1 adds 0.05. Infinite speed has its own case because multiplying it by a
// frame time of 0 would give NaN, which never reaches 1.
bool ZindleExtensions::WaitForLerp::KeepWaiting()
{
    // A zero duration ends on the first frame, even while game time stands still.
    t = std::isinf(speed) ? 1.0f : t + engine::Time::DeltaTime() * speed;
    // t may overshoot 1 on the last step; the clamp makes the final callback receive exactly 1, so
    // the end state is reached in full.
    if (onUpdate)
        onUpdate(engine::Mathf::Clamp01(t));
    return t < 1.0f;
}

} // namespace korvan

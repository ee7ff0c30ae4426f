/*
 * Keeps a list of the enabled lights and picks the brightest from it, either overall or for one
 * layer. OnEnable and OnDisable maintain the list, which holds plain pointers it doesn't own, so a
 * light must leave it before it is destroyed. Nothing is cached: each query scans the list and
 * sees the current field values.
 */
#include "engine/render/Light.h"

#include <algorithm>

namespace engine {

namespace {
std::vector<Light*>& List()
{
    // Created on first use, so it exists whichever light or query comes first.
    static std::vector<Light*> list;
    return list;
}
} // namespace

Light::Light() = default;

// Harmless when the light has already left the list.
Light::~Light() { OnDisable(); }

Light* Light::Sun()
{
    Light* best = nullptr;
    // Brightness is intensity times grey value: intensity 2 at grey 0.4 (0.8) loses to intensity 1
    // in white (1.0). On a tie the light enabled earlier stays.
    for (Light* l : List())
        if (l->type == Type::Directional && (!best || l->intensity * l->color.grayscale() > best->intensity * best->color.grayscale()))
            best = l;
    return best;
}

Light* Light::ForLayer(int layer)
{
    Light* best = nullptr;
    // A layer outside 0 to 31 gets no bit and so finds no light, even with a mask of -1.
    const int bit = layer >= 0 && layer < 32 ? 1 << layer : 0;
    for (Light* l : List())
        if (l->type == Type::Directional && (l->cullingMask & bit) != 0 &&
            (!best || l->intensity * l->color.grayscale() > best->intensity * best->color.grayscale()))
            best = l;
    return best;
}

// This is the live list: enabling or disabling a light while looping over it invalidates the
// loop's iterators.
const std::vector<Light*>& Light::Enabled() { return List(); }

void Light::OnEnable()
{
    auto& list = List();
    // Enabling twice must not list the light twice.
    if (std::find(list.begin(), list.end(), this) == list.end())
        list.push_back(this);
}

void Light::OnDisable()
{
    auto& list = List();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

const bool registeredByName = (ComponentRegistry::Register<Light>("Light"), true);

} // namespace engine

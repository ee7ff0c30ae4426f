/*
 * Shows one face object at a time by switching the objects found by name below this node. SetMood
 * stores the lasting face, SetEmote covers it for a while, and Step counts that time down, then
 * restores the mood and disables the component.
 */
#include "rider/Head.h"

#include "engine/base/Time.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace korvan {

namespace {

engine::Transform* FindChild(engine::Transform* root, const char* name)
{
    // The search is depth first, so a match deep under an early child wins over a later direct
    // child.
    for (size_t i = 0; i < root->childCount(); ++i) {
        engine::Transform* child = root->GetChild(i);
        if (child->gameObject()->name() == name)
            return child;
        if (engine::Transform* deeper = FindChild(child, name))
            return deeper;
    }
    return nullptr;
}

} // namespace

void Head::Awake()
{
    for (size_t i = 0; i < faces.size(); ++i) {
        engine::Transform* child = FindChild(transform(), FACE_NAMES[i]);
        faces[i] = child ? child->gameObject() : nullptr;
    }
    for (size_t i = 0; i < faces.size(); ++i)
        if (faces[i])
            faces[i]->SetActive(i == static_cast<size_t>(FaceState::Happy));
    activeFace = FaceState::Happy;
    moodFace = defaultMood;
    if (emoteTimeRemaining <= 0.0f)
        SetFace(moodFace);
}

void Head::SetFace(FaceState state)
{
    const auto index = static_cast<size_t>(state);
    // Returning before the current face is hidden leaves it showing when the requested one does
    // not exist.
    if (index >= faces.size() || !faces[index])
        return;
    // Hiding comes before showing, so that asking for the face already shown leaves it on.
    if (engine::GameObject* shown = faces[static_cast<size_t>(activeFace)])
        shown->SetActive(false);
    activeFace = state;
    faces[index]->SetActive(true);
}

void Head::SetMood(FaceState state)
{
    moodFace = state;
    // The exact comparison works because Step and ClearEmote store a literal zero when an emote
    // ends.
    if (emoteTimeRemaining == 0.0f)
        SetFace(state);
}

void Head::SetEmote(FaceState state, float duration)
{
    // Step disables the component once the time runs out, so a new emote must enable it again to
    // be counted down.
    SetEnabled(true);
    emoteTimeRemaining = duration;
    SetFace(state);
}

void Head::ClearEmote()
{
    emoteTimeRemaining = 0.0f;
    SetFace(moodFace);
}

void Head::Step(float dt)
{
    emoteTimeRemaining -= dt;
    if (emoteTimeRemaining <= 0.0f) {
        SetEnabled(false);
        emoteTimeRemaining = 0.0f;
        SetFace(moodFace);
    }
}

void Head::Update()
{
    Step(engine::Time::DeltaTime());
}

} // namespace korvan

namespace korvan {
namespace {
// Pedestrian templates carry their faces' switcher.
const bool registeredByName = (engine::ComponentRegistry::Register<Head>("Head"), true);
}
} // namespace korvan

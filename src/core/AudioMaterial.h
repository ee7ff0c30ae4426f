#pragma once

#include "core/AudioMaterialManager.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"

namespace korvan {

// Marks a surface's collider with the kind of sound the board makes on it.
class AudioMaterial : public engine::Component {
public:
    AudioMaterialManager::Material::Type type = AudioMaterialManager::Material::Type::Stone;

    static void RegisterFields(engine::ComponentFields<AudioMaterial>& f) { f.Field("type", &AudioMaterial::type); }
};

} // namespace korvan

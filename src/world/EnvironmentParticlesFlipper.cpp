/*
 * Ties a flipper to its course section: OnEnable subscribes to the section's generation and
 * teardown, which add the flipper to EnvironmentParticles and take it out again.
 */
#include "world/EnvironmentParticlesFlipper.h"

#include "course/KorvanThemeInfo.h"
#include "course/ThemeInfo.h"
#include "course/WorldSection.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "world/EnvironmentParticles.h"

namespace korvan {

void EnvironmentParticlesFlipper::OnEnable()
{
    if (auto* theme = dynamic_cast<KorvanThemeInfo*>(ThemeInfo::current()); theme && theme->disableTraffic)
        return;
    // A set section means the callbacks are already in place, so enabling again does not subscribe
    // twice.
    if (section)
        return;
    WorldSection* s = GetComponentInParent<WorldSection>();
    if (!s)
        return;
    section = engine::Ref<WorldSection>(s);
    // The callbacks hold a Ref instead of this and check it on each call, since they may run after
    // the component is gone.
    engine::Ref<EnvironmentParticlesFlipper> self(this);
    s->OnGenerate([self](const std::shared_ptr<engine::SeededRandom>&) {
        EnvironmentParticlesFlipper* f = self.Get();
        if (!f || !f->gameObject()->activeInHierarchy())
            return;
        // z is sampled at generation and is not updated if the object moves later.
        f->z = f->transform()->position().z;
        EnvironmentParticles::AddFlipper(f);
    });
    s->OnTearDown([self] {
        if (EnvironmentParticlesFlipper* f = self.Get()) {
            // Clearing the reference lets a later OnEnable subscribe afresh.
            f->section.Reset();
            EnvironmentParticles::RemoveFlipper(f);
        }
    });
}

void EnvironmentParticlesFlipper::OnDestroy() { EnvironmentParticles::RemoveFlipper(this); }

namespace {
const bool registeredByName =
    (engine::ComponentRegistry::Register<EnvironmentParticlesFlipper>("EnvironmentParticlesFlipper"), true);
}

} // namespace korvan

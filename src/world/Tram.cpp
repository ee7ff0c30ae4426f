/*
 * Wires the horn sensor to the bell once in Awake, then tallies the tram on the first update after
 * each enable. Each ring is counted whether or not a bell source was found.
 */
#include "world/Tram.h"

#include "core/SessionTally.h"
#include "course/TriggerZone.h"
#include "engine/audio/AudioSource.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"

namespace korvan {

void Tram::Awake()
{
    if (engine::Transform* horn = transform()->Find("HornSensor")) {
        hornSensor = horn->gameObject()->GetComponentInChildren<TriggerZone>(true);
        if (hornSensor) {
            // The subscription keeps a Ref and checks it, so a trigger arriving after the tram is
            // gone is ignored.
            engine::Ref<Tram> self(this);
            hornSensor->onEnter.Subscribe([self] {
                if (Tram* t = self.Get())
                    t->RingBell();
            });
        }
    }
    if (engine::Transform* b = transform()->Find("Bell"))
        bell = b->gameObject()->GetComponent<engine::AudioSource>();
}

void Tram::OnEnable() { counted_ = false; }

void Tram::Update()
{
    // Counted on its first frame out: not for the pool's warm-up switch.
    if (!counted_) {
        counted_ = true;
        SessionTally::Add("trams");
    }
}

void Tram::RingBell()
{
    ++bellsRung_;
    SessionTally::Add("trams.bell");
    if (!bell)
        return;
    // Rewound first, so a ring during an earlier one starts the sound from its beginning.
    bell->SetTime(0.0f);
    bell->Play();
}

namespace {
const bool registeredByName = (engine::ComponentRegistry::Register<Tram>("Tram"), true);
}

} // namespace korvan

/*
 * Registers with the enclosing section and turns its generate and teardown events into switching
 * pickups on and off. The first generation builds the instances, and later ones reuse them.
 * TearDown also clears the attachment flag, so the next enable registers again.
 */
#include "world/SectionPickups.h"

#include "course/WorldSection.h"
#include "engine/base/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Templates.h"
#include "engine/scene/Transform.h"

namespace korvan {

void SectionPickups::OnEnable()
{
    // Attached until the section's teardown, like the section's other
    // components: enabling again while attached queues nothing twice.
    if (attached_)
        return;
    section_ = GetComponentInParent<WorldSection>(true);
    if (!section_)
        return;
    attached_ = true;
    // The callbacks hold a Ref and test it, so one that outlives this component does nothing.
    engine::Ref<SectionPickups> self(this);
    section_->OnTearDown([self] {
        if (SectionPickups* s = self.Get())
            s->TearDown();
    });
    section_->OnGenerate([self](const std::shared_ptr<engine::SeededRandom>& rng) {
        if (SectionPickups* s = self.Get())
            s->Generate(rng);
    });
}

void SectionPickups::Build()
{
    if (built_)
        return;
    // Set before any loading, so a missing template is not looked up again at later generations.
    built_ = true;
    engine::Transform* root = section_ ? section_->transform() : transform();
    if (engine::Transform* slots = root->Find("Coins")) {
        engine::GameObject* tpl = engine::Templates::Load(coinTemplate);
        for (size_t i = 0; tpl && i < slots->childCount(); ++i) {
            engine::Transform* slot = slots->GetChild(i);
            engine::GameObject* coin = engine::Instantiate(tpl, slot);
            coin->transform()->SetLocalPosition(glm::vec3(0.0f));
            coin->SetActive(false);
            coins.push_back(coin);
        }
    }
    if (engine::Transform* slot = root->Find("Powerups/PowerupSlot")) {
        for (const std::string& path : slotTemplates) {
            engine::GameObject* tpl = engine::Templates::Load(path);
            if (!tpl) {
                engine::Log::Error("section pickup template \"" + path + "\" is missing");
                // A missing template shortens slotPickups, which also changes the range of the
                // second draw in Generate.
                continue;
            }
            engine::GameObject* pickup = engine::Instantiate(tpl, slot);
            pickup->transform()->SetLocalPosition(glm::vec3(0.0f));
            pickup->SetActive(false);
            slotPickups.push_back(pickup);
        }
    }
}

void SectionPickups::Generate(const std::shared_ptr<engine::SeededRandom>& rng)
{
    Build();
    for (engine::GameObject* coin : coins)
        coin->SetActive(true);
    // This forgets the previous choice without switching it off; TearDown does that, so it has to
    // run between two generations.
    placed = nullptr;
    if (slotPickups.empty() || !rng)
        return;
    // Two draws on the section's generator: whether, and which.
    const double chance = rng->NextDouble();
    // Drawn even when the chance fails, so both outcomes consume the same two values and later
    // users of the generator stay in step. With slotChance 0.5, a chance of 0.3 places pickup
    // number `which` and 0.7 leaves the slot empty.
    const int32_t which = rng->Next(0, static_cast<int32_t>(slotPickups.size()));
    if (chance < slotChance) {
        placed = slotPickups[static_cast<size_t>(which)];
        placed->SetActive(true);
    }
}

void SectionPickups::TearDown()
{
    attached_ = false;
    for (engine::GameObject* coin : coins)
        coin->SetActive(false);
    for (engine::GameObject* p : slotPickups)
        p->SetActive(false);
    placed = nullptr;
}

} // namespace korvan

/*
 * Checks that a board's looping sound follows the surface below it and that a knock's strength
 * sets its volume. The fixture stands the board one unit above the origin with a loop channel, an
 * effects channel and a full clip table. The surface test then changes what lies under the board
 * and calls ScanMaterial after each change, so its steps depend on the state left by earlier ones.
 * The knock test uses an object of its own and leaves the board alone.
 */
#include "core/AudioMaterialManager.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/AudioMaterial.h"
#include "core/CollisionSound.h"
#include "engine/EngineTestSupport.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

using korvan::AudioMaterialManager;
using Action = korvan::AudioMaterialManager::Action;
using Type = korvan::AudioMaterialManager::Material::Type;

namespace {

class AudioMaterialManagerTest : public enginetest::EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        engine::GameObject* board = engine::GameObject::Create("Board");
        board->transform()->SetPosition({0.0f, 1.0f, 0.0f});
        m = board->AddComponent<AudioMaterialManager>();
        m->loopChannel = engine::GameObject::Create("Loop", board->transform())->AddComponent<engine::AudioSource>();
        m->fxChannel = engine::GameObject::Create("Fx", board->transform())->AddComponent<engine::AudioSource>();
        // The mask holds the single bit for layer 8, so boxes on layer 9 stay invisible to the
        // scan.
        m->scanMask = engine::LayerMask(1 << 8);
        // Materials are added in the order of their Type values, which is why the tests can use
        // materials[0] for stone and materials[1] for metal.
        for (int t = 0; t < 3; ++t) {
            AudioMaterialManager::Material mat;
            mat.type = static_cast<Type>(t);
            // Every material gets its own clip for each action, with the same name and the same
            // silent samples, so only identity tells which one is playing.
            for (int a = 0; a < AudioMaterialManager::ACTION_COUNT; ++a)
                mat.audio[static_cast<size_t>(a)] = engine::AudioClip::Create("clip", 1, 22050, std::vector<float>(100, 0.0f));
            m->materials.push_back(mat);
        }
    }

    engine::GameObject* Surface(const glm::vec3& at, int layer)
    {
        engine::GameObject* go = engine::GameObject::Create("Surface");
        go->SetLayer(layer);
        go->transform()->SetPosition(at);
        go->AddComponent<engine::BoxCollider>()->SetSize({4.0f, 0.2f, 4.0f});
        // Hands the new position to the physics side at once, so a scan right after this call
        // meets the box without a simulation step in between.
        engine::Physics::SyncTransforms();
        return go;
    }

    AudioMaterialManager* m = nullptr;
};

TEST_F(AudioMaterialManagerTest, LoopsAndOneShotsFollowTheSurfaceUnderTheBoard)
{
    m->PlayAction(Action::Skidding);
    EXPECT_EQ(m->lastLoop, Action::Skidding);
    EXPECT_EQ(m->loopChannel->clip(), m->materials[0].audio[1]);
    // A grind is a one-shot: the loop stays the skid.
    m->PlayAction(Action::Grind);
    EXPECT_EQ(m->lastLoop, Action::Skidding);
    // Nothing under the board, or a surface without a marker: still stone.
    m->ScanMaterial();
    EXPECT_EQ(m->material, Type::Stone);
    engine::GameObject* plain = Surface({0.0f, 0.0f, 0.0f}, 8);
    m->ScanMaterial();
    EXPECT_EQ(m->material, Type::Stone);
    // Metal under the board: the skid loop turns to metal's.
    plain->AddComponent<korvan::AudioMaterial>()->type = Type::Metal;
    m->ScanMaterial();
    EXPECT_EQ(m->material, Type::Metal);
    EXPECT_EQ(m->loopChannel->clip(), m->materials[1].audio[1]);
    // A surface on a layer the scan ignores changes nothing.
    engine::Object::Destroy(plain);
    // Destroy takes effect during the step. Without it the metal box could still be hit, and the
    // Metal result below would prove nothing.
    Step();
    Surface({0.0f, 0.5f, 0.0f}, 9)->AddComponent<korvan::AudioMaterial>()->type = Type::Wood;
    m->ScanMaterial();
    EXPECT_EQ(m->material, Type::Metal);
}

} // namespace

namespace {

TEST_F(AudioMaterialManagerTest, CollisionSoundIsLouderForAHarderKnock)
{
    engine::GameObject* go = engine::GameObject::Create("Bin");
    auto* source = go->AddComponent<engine::AudioSource>();
    source->SetClip(engine::AudioClip::Create("knock", 1, 22050, std::vector<float>(100, 0.0f)));
    auto* knock = go->AddComponent<korvan::CollisionSound>();
    // A strength of 2 gives volume 0.4, or 0.2 per unit. A strength of 20 would come to 4.0 at
    // that rate, so the last check shows the cap at 1.
    knock->Knock(2.0f);
    EXPECT_NEAR(source->volume(), 0.4f, 1e-5f);
    EXPECT_GE(source->pitch(), 0.5f);
    EXPECT_LE(source->pitch(), 1.0f);
    knock->Knock(20.0f);
    EXPECT_FLOAT_EQ(source->volume(), 1.0f);
}

} // namespace

/*
 * Checks the shipped animation content against what the engine code expects of it. The fixture
 * points Resources at the test content folder, and each test loads rigs, controllers or curves by
 * path from there. The first three tests check bone paths, parameter types and curve ends as data.
 * The last builds a character from the rig and drives the Rider controller through its states with
 * parameters and small time steps, where each stage starts from the state the one before left
 * behind.
 */
#include "engine/EngineTestSupport.h"
#include "engine/animation/AnimationCurve.h"
#include "engine/animation/AnimationRig.h"
#include "engine/animation/Animator.h"
#include "engine/io/Resources.h"

using namespace engine;

namespace {

class AnimationContentTest : public enginetest::EngineFixture {
protected:
    void SetUp() override
    {
        // The engine starts first, then the current root is saved before it is replaced. TearDown
        // undoes this in reverse, so later tests in the same process find the root they had.
        EngineFixture::SetUp();
        previous_ = Resources::ContentRoot();
        Resources::SetContentRoot(KORVAN_TEST_CONTENT_DIR);
    }
    void TearDown() override
    {
        Resources::SetContentRoot(previous_);
        EngineFixture::TearDown();
    }
    std::filesystem::path previous_;
};

TEST_F(AnimationContentTest, TheHumanoidRigNamesTheBodysLimbs)
{
    std::string error;
    auto rig = AnimationRig::Load("Korvan/Animation/Rigs/Humanoid", &error);
    ASSERT_TRUE(rig) << error;
    EXPECT_EQ(rig->bones.size(), 15u);
    // A path leaves out the object the rig is built on: HandLeft starts at MiddleSpine, a direct
    // child of the character. Such paths are what Transform::Find takes further down.
    EXPECT_EQ(rig->PathOf(rig->Find("HandLeft")), "MiddleSpine/UpperArmLeft/LowerArmLeft/HandLeft");
    EXPECT_EQ(rig->PathOf(rig->Find("HandRight")), "MiddleSpine/UpperArmRight/LowerArmRight/HandRight");
    EXPECT_EQ(rig->PathOf(rig->Find("Head")), "MiddleSpine/Head");
    EXPECT_EQ(rig->PathOf(rig->Find("FootLeft")), "Pelvis/UpperLegLeft/LowerLegLeft/FootLeft");

    GameObject* body = GameObject::Create("Character");
    rig->Build(body->transform());
    ASSERT_TRUE(body->transform()->Find("Pelvis/UpperLegRight/LowerLegRight/FootRight"));
    rig->Build(body->transform()); // again: placed, not doubled
    // The two children are Pelvis and MiddleSpine, the first parts of the paths above. A second
    // Build that created new objects would give four.
    EXPECT_EQ(body->transform()->childCount(), 2u);

    // A bone's parent has to be listed earlier. Hand names Arm, which comes after it, so loading
    // fails and the message must contain the word before.
    EXPECT_FALSE(AnimationRig::FromJson(nlohmann::ordered_json::parse(
                                            R"({"bones": [{"name": "Hand", "parent": "Arm"}, {"name": "Arm"}]})"),
                                        &error));
    EXPECT_NE(error.find("before"), std::string::npos);
}

TEST_F(AnimationContentTest, TheRiderControllerHasTheBoardControllersParameters)
{
    std::string error;
    auto c = AnimatorController::Load("Korvan/Animation/Controllers/Rider", &error);
    ASSERT_TRUE(c) << error;
    using T = AnimatorController::ParameterType;
    // Some parameters are looked up by raw hash and the rest by hashing their name. Type matters
    // as well as presence: Trick must be an Int, while Cancel must be a Trigger.
    const std::vector<std::pair<int32_t, T>> expected = {
        {1752573931, T::Float},  // lean blend
        {125937960, T::Trigger}, // jump
        {-823668238, T::Float},  // overspeed factor
        {Animator::StringToHash("Air"), T::Float},
        {Animator::StringToHash("Unground"), T::Int},
        {Animator::StringToHash("CoverFace"), T::Bool},
        {Animator::StringToHash("Reset"), T::Trigger},
        {Animator::StringToHash("Land"), T::Trigger},
        {Animator::StringToHash("LandSoft"), T::Trigger},
        {Animator::StringToHash("Pinned"), T::Bool},
        {Animator::StringToHash("Pushing"), T::Bool},
        {Animator::StringToHash("Magnet"), T::Bool},
        {Animator::StringToHash("Shrinking"), T::Bool},
        {Animator::StringToHash("Trick"), T::Int},
        {Animator::StringToHash("TrickTrigger"), T::Int},
        {Animator::StringToHash("Cancel"), T::Trigger},
    };
    for (const auto& [hash, type] : expected) {
        const int i = c->FindParameter(hash);
        // Stops the test on a negative index, which would otherwise be cast to a huge size_t and
        // used to read the vector.
        ASSERT_GE(i, 0) << hash;
        EXPECT_EQ(c->parameters[static_cast<size_t>(i)].type, type) << c->parameters[static_cast<size_t>(i)].name;
    }

    auto rig = AnimationRig::Load("Korvan/Animation/Rigs/Humanoid");
    ASSERT_TRUE(rig);
    // Each track names its bone as text, so a renamed bone would break the link without a compile
    // error. Find gives a negative index for an unknown name.
    for (const auto& clip : c->Clips())
        for (const auto& track : clip->tracks)
            EXPECT_GE(rig->Find(track.bone), 0) << clip->name << ": " << track.bone;
}

TEST_F(AnimationContentTest, SharedCurvesRunFromZeroToOne)
{
    for (const char* name : {"Linear", "EaseInOut", "EaseIn"}) {
        std::string error;
        auto curve = AnimationCurve::Load(std::string("Korvan/Animation/Curves/") + name, &error);
        ASSERT_TRUE(curve) << error;
        EXPECT_FLOAT_EQ(curve->Evaluate(0.0f), 0.0f) << name;
        EXPECT_FLOAT_EQ(curve->Evaluate(1.0f), 1.0f) << name;
    }
    EXPECT_FLOAT_EQ(AnimationCurve::Load("Korvan/Animation/Curves/Linear")->Evaluate(0.3f), 0.3f);
    EXPECT_FLOAT_EQ(AnimationCurve::Load("Korvan/Animation/Curves/EaseInOut")->Evaluate(0.5f), 0.5f);
    // h01(0.5) + h11(0.5) * 2 = 0.5 - 0.25 = 0.25
    EXPECT_FLOAT_EQ(AnimationCurve::Load("Korvan/Animation/Curves/EaseIn")->Evaluate(0.5f), 0.25f);
}

TEST_F(AnimationContentTest, TheRiderJumpsFliesAndLands)
{
    auto rig = AnimationRig::Load("Korvan/Animation/Rigs/Humanoid");
    auto controller = AnimatorController::Load("Korvan/Animation/Controllers/Rider");
    ASSERT_TRUE(rig && controller);
    GameObject* character = GameObject::Create("Character");
    rig->Build(character->transform());
    auto* a = character->AddComponent<Animator>();
    a->SetController(controller);
    a->SetEnabled(false); // stepped by hand, as the board controller does
    // Adding 0.5 rounds to the nearest whole frame, so a product just under a whole number loses
    // none. step(0.1f) makes 6 updates and step(0.5f) makes 30.
    auto step = [&](float seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60.0f + 0.5f); ++i)
            a->Update(1.0f / 60.0f);
    };
    step(0.2f);
    EXPECT_TRUE(a->GetCurrentStateInfo(0).IsName("Skate"));
    // Height of the pelvis while skating, kept as the reference for the crouch on landing.
    const float standing = character->transform()->Find("Pelvis")->localPosition().y;

    a->SetTrigger(125937960);
    // Unground stays at 1 through the jump and the landing. Setting it back to 0 comes before the
    // return to Skate.
    a->SetInteger("Unground", 1);
    step(0.1f);
    EXPECT_TRUE(a->GetCurrentStateInfo(0).IsName("Jump"));
    step(0.5f);
    EXPECT_TRUE(a->GetCurrentStateInfo(0).IsName("Air"));
    a->SetFloat("Air", -1.0f);
    a->SetTrigger("Land");
    step(0.1f);
    EXPECT_TRUE(a->GetCurrentStateInfo(0).IsName("Land"));
    EXPECT_LT(character->transform()->Find("Pelvis")->localPosition().y, standing) << "the landing crouches";
    a->SetInteger("Unground", 0);
    step(0.5f);
    EXPECT_TRUE(a->GetCurrentStateInfo(0).IsName("Skate"));

    // Covering the face moves the arms on the upper layer only.
    Transform* leg = character->transform()->Find("Pelvis/UpperLegLeft");
    Transform* arm = character->transform()->Find("MiddleSpine/UpperArmLeft");
    const glm::quat legBefore = leg->localRotation();
    const glm::quat armBefore = arm->localRotation();
    a->SetBool("CoverFace", true);
    step(0.5f);
    EXPECT_TRUE(a->GetCurrentStateInfo(1).IsName("CoverFace"));
    // The absolute dot product of two unit quaternions is the cosine of half the angle between
    // them, and the absolute value is needed because q and -q are the same rotation. Below 0.95
    // means the arm turned more than about 36 degrees; above 0.99 means the leg turned less than
    // about 16.
    EXPECT_LT(std::abs(glm::dot(armBefore, arm->localRotation())), 0.95f) << "the arm comes up";
    EXPECT_GT(std::abs(glm::dot(legBefore, leg->localRotation())), 0.99f) << "the legs keep skating";

    // Reset returns to skating from anywhere.
    a->SetInteger("Unground", -1);
    step(0.3f);
    EXPECT_TRUE(a->GetCurrentStateInfo(0).IsName("Air"));
    a->SetTrigger("Reset");
    // A zero time step still handles triggers, so the change to Skate must be complete within this
    // one call and not blend over later frames.
    a->Update(0.0f);
    EXPECT_TRUE(a->GetCurrentStateInfo(0).IsName("Skate"));

    // A reset while skating is used up at once and leaves a later jump alone.
    a->SetInteger("Unground", 0);
    step(0.3f);
    a->SetTrigger("Reset");
    a->Update(0.0f);
    // GetBool reads whether the trigger is still set. One left pending could pull the next jump
    // straight back to Skate.
    EXPECT_FALSE(a->GetBool("Reset"));
    a->SetTrigger("Jump");
    step(0.1f);
    EXPECT_TRUE(a->GetCurrentStateInfo(0).IsName("Jump"));
}

} // namespace

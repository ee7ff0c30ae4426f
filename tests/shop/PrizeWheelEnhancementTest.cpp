// A prize wheel's enhancement steps and segment layout: steps swap segments
// in pairs, the layout spreads the active ones with one rod between each two,
// and taking the steps back restores the wheel whatever the counts were in
// between.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/render/RenderTestSupport.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/RectTransform.h"
#include "shop/PrizeWheelEnhancementManager.h"
#include "shop/PrizeWheelHelper.h"

namespace {

using korvan::PrizeWheelEnhancementManager;
using korvan::PrizeWheelHelper;

class PrizeWheelEnhancementTest : public enginetest::EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        root = engine::GameObject::Create("BoardWheel");
        root->AddComponent<engine::RectTransform>();
        engine::GameObject* disc = Child(root, "Wheel");
        canvas = Child(disc, "Canvas");
        for (const char* name : {"A", "B", "C", "D", "X", "Y"})
            Child(canvas, name)->SetActive(std::string(name) < "X");
        Child(disc, "Rod");
        helper = disc->AddComponent<PrizeWheelHelper>();
        helper->radius = 100.0f;
    }
    static engine::GameObject* Child(engine::GameObject* parent, const char* name)
    {
        engine::GameObject* o = engine::GameObject::Create(name);
        o->AddComponent<engine::RectTransform>();
        o->transform()->SetParent(parent->transform(), false);
        return o;
    }
    std::vector<std::string> Segments(bool force = false)
    {
        std::vector<std::string> names;
        for (engine::GameObject* o : helper->UpdateSegments(force))
            names.push_back(o->name());
        return names;
    }
    size_t ShownRods() const
    {
        size_t n = 0;
        for (engine::Transform* rod : helper->rods)
            n += rod->gameObject()->activeSelf();
        return n;
    }
    PrizeWheelEnhancementManager* Manager(const char* steps)
    {
        auto* m = root->AddComponent<PrizeWheelEnhancementManager>();
        m->steps = nlohmann::ordered_json::parse(steps);
        return m;
    }

    engine::GameObject* root = nullptr;
    engine::GameObject* canvas = nullptr;
    PrizeWheelHelper* helper = nullptr;
};

TEST_F(PrizeWheelEnhancementTest, StepsSwapSegmentsInPairsAndResetRestoresTheWheelAndItsRods)
{
    using V = std::vector<std::string>;
    ASSERT_EQ(Segments(true), (V{"A", "B", "C", "D"}));
    EXPECT_EQ(ShownRods(), 4u);
    // Segment i sits at -i quarter turns from the x axis.
    const glm::vec2 d = canvas->transform()->Find("D")->gameObject()->GetComponent<engine::RectTransform>()->anchoredPosition();
    EXPECT_NEAR(d.x, 0.0f, 0.01f);
    EXPECT_NEAR(d.y, 100.0f, 0.01f);

    // The second step's removal is already gone, so the wheel grows to five;
    // the third names an addition without its removal, which is left out.
    PrizeWheelEnhancementManager* m = Manager(R"([
        {"add": ["Wheel/Canvas/X"], "remove": ["Wheel/Canvas/A"]},
        {"add": ["Wheel/Canvas/Y"], "remove": ["Wheel/Canvas/A"]},
        {"add": ["Wheel/Canvas/A", "Wheel/Canvas/B"], "remove": ["Wheel/Canvas/C"]}])");
    EXPECT_EQ(m->stepCount(), 3);
    m->Step();
    EXPECT_EQ(Segments(), (V{"B", "C", "D", "X"}));
    m->Step();
    EXPECT_EQ(Segments(), (V{"B", "C", "D", "X", "Y"}));
    EXPECT_EQ(ShownRods(), 5u);
    m->Step();
    EXPECT_EQ(Segments(), (V{"A", "B", "D", "X", "Y"}));
    EXPECT_FALSE(m->avaliable());
    m->Step(); // nothing left: no change
    EXPECT_EQ(m->stepIndex, 3);

    m->Reset();
    EXPECT_EQ(m->stepIndex, 0);
    EXPECT_EQ(Segments(), (V{"A", "B", "C", "D"}));
    EXPECT_EQ(ShownRods(), 4u);
    EXPECT_EQ(helper->rods.size(), 4u) << "the extra rod is gone";
}

TEST_F(PrizeWheelEnhancementTest, ABadStepListGivesNoStepsAndUnknownPathsAreSkipped)
{
    PrizeWheelEnhancementManager* none = Manager(R"({"add": []})");
    EXPECT_EQ(none->stepCount(), 0);
    EXPECT_FALSE(none->avaliable());
    engine::GameObject* other = engine::GameObject::Create("Other");
    auto* m = other->AddComponent<PrizeWheelEnhancementManager>();
    m->steps = nlohmann::ordered_json::parse(R"([{"add": ["Nowhere", 3], "remove": ["Gone", "Also"]}])");
    ASSERT_EQ(m->stepCount(), 1);
    m->Step(); // nothing to toggle, no crash
    m->Reset();
    EXPECT_EQ(m->stepIndex, 0);
}

} // namespace

/*
 * Checks the way of a colour from palette data to the graphics on screen: lookup by "palette.key",
 * components that follow a key, parsing of palette JSON, and groups that pass one colour to
 * several images. The lookups go through static manager state, so the fixture resets it before the
 * engine is torn down. The parsing test needs no engine and uses a plain TEST.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/EngineTestSupport.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "ui/UIColorGroup.h"
#include "ui/UIColorGroupSet.h"
#include "ui/UIPaletteGraphic.h"
#include "ui/UIPaletteManager.h"

namespace {

using engine::Color;
using korvan::UIPaletteManager;

class Palettes : public enginetest::EngineFixture {
protected:
    void TearDown() override
    {
        UIPaletteManager::Reset();
        EngineFixture::TearDown();
    }
    // Pass active = false when a component added later needs its fields set before it first wakes;
    // the caller then activates the object itself.
    engine::Image* MakeImage(const char* name, bool active = true)
    {
        auto* go = engine::GameObject::Create(name);
        go->SetActive(active);
        go->AddComponent<engine::RectTransform>();
        return go->AddComponent<engine::Image>();
    }
};

TEST_F(Palettes, ShippedPalettesLoadAndLookUp)
{
    auto names = UIPaletteManager::GetPaletteNames();
    EXPECT_EQ(names, (std::vector<std::string>{"HUD", "Main"}));
    EXPECT_EQ(UIPaletteManager::GetKeyNames("HUD").front(), "Counter");
    Color accent;
    ASSERT_TRUE(UIPaletteManager::TryGetColor("Main.Accent", accent));
    // 0xF2 is 242, so red is about 0.949; the tolerance is below one 8-bit step of about 0.004.
    EXPECT_NEAR(accent.r, 0xF2 / 255.0f, 1e-3f);

    // A failed TryGetColor leaves the output as it was, while GetColor answers a missing key with
    // magenta.
    Color kept(0.1f, 0.2f, 0.3f, 0.4f);
    EXPECT_FALSE(UIPaletteManager::TryGetColor("Main.Nope", kept));
    EXPECT_EQ(kept, Color(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(UIPaletteManager::GetColor("Main.Nope"), Color(1, 0, 1, 1));
    EXPECT_EQ(UIPaletteManager::GetColor("main.accent"), Color(1, 0, 1, 1)) << "keys are case-sensitive";
}

TEST_F(Palettes, GraphicsFollowTheirKeyOnly)
{
    auto* bound = MakeImage("bound", false);
    bound->gameObject()->AddComponent<korvan::UIPaletteGraphic>()->key = "Main.Accent";
    bound->gameObject()->SetActive(true);
    auto* unknown = MakeImage("unknown", false);
    // Green differs from the magenta of a missing key, so the test can tell an untouched image
    // from one painted with the fallback.
    unknown->SetColor(Color(0, 1, 0, 1));
    unknown->gameObject()->AddComponent<korvan::UIPaletteGraphic>()->key = "Main.Missing";
    unknown->gameObject()->SetActive(true);
    auto* empty = MakeImage("empty");
    empty->SetColor(Color(0, 0, 1, 1));
    empty->gameObject()->AddComponent<korvan::UIPaletteGraphic>();

    EXPECT_EQ(bound->color(), UIPaletteManager::GetColor("Main.Accent"));
    EXPECT_EQ(unknown->color(), Color(0, 1, 0, 1));
    EXPECT_EQ(empty->color(), Color(0, 0, 1, 1));

    korvan::UIPaletteData edit;
    edit.name = "Main";
    edit.colors = {{"Accent", Color(0.5f, 0.5f, 0.5f, 1)}, {"Fresh", Color(0, 0, 0, 1)}};
    // The update recolours the bound image at once, with no Step, and adds the new key "Fresh".
    // "Main.Missing" is absent from the edit too, so that image stays green.
    UIPaletteManager::OnPaletteUpdated(edit);
    EXPECT_EQ(bound->color(), Color(0.5f, 0.5f, 0.5f, 1));
    EXPECT_EQ(UIPaletteManager::GetColor("Main.Fresh"), Color(0, 0, 0, 1));
    EXPECT_EQ(unknown->color(), Color(0, 1, 0, 1));
}

TEST(PaletteData, MalformedAssetsAreRefused)
{
    korvan::UIPaletteData out;
    std::string why;
    EXPECT_FALSE(korvan::UIPaletteData::FromJson("P", nlohmann::ordered_json::parse(R"({"colors": [{"ID": "A", "color": [1, 0]}]})"), out, &why));
    EXPECT_NE(why.find("four"), std::string::npos);
    EXPECT_FALSE(korvan::UIPaletteData::FromJson("P", nlohmann::ordered_json::parse(R"({"colours": []})"), out, &why));
    // The reason argument is optional: this call leaves it out.
    ASSERT_TRUE(korvan::UIPaletteData::FromJson("P", nlohmann::ordered_json::parse(R"({"colors": [{"ID": "A", "color": [1, 0, 0, 1]}]})"), out));
    EXPECT_EQ(out.GenerateData().at(0).first, "P.A");
}

TEST_F(Palettes, ColourGroupPushesOnlyChanges)
{
    auto* a = MakeImage("a");
    auto* b = MakeImage("b");
    a->SetColor(Color(0, 1, 0, 1));
    auto* group = engine::GameObject::Create("group")->AddComponent<korvan::UIColorGroup>();
    group->AddElement(a);
    group->colorGroup.elements.emplace_back(); // an empty entry is skipped
    EXPECT_EQ(a->color(), Color(0, 1, 0, 1)) << "white from the start touches nothing";
    group->SetColor(Color(1, 0, 0, 1));
    EXPECT_EQ(a->color(), Color(1, 0, 0, 1));
    group->AddElement(b);
    EXPECT_EQ(b->color(), Color(1, 1, 1, 1)) << "a new member waits for the next change";
    // Writing the field bypasses SetColor, so nothing is pushed until the next Step compares and
    // finds the change; b, still white, then turns blue with the group.
    group->colorGroup.color = Color(0, 0, 1, 1); // as an animation sets it
    Step();
    EXPECT_EQ(b->color(), Color(0, 0, 1, 1));

    auto* set = engine::GameObject::Create("set")->AddComponent<korvan::UIColorGroupSet>();
    set->colorGroups.resize(2);
    set->colorGroups[0].AddElement(a);
    set->colorGroups[1].AddElement(b);
    // Colours pair with groups by index. One colour for two groups changes a and leaves b blue;
    // three colours for two groups use the first two and ignore the third.
    set->SetColors({Color(0.2f, 0.2f, 0.2f, 1)});
    EXPECT_EQ(a->color(), Color(0.2f, 0.2f, 0.2f, 1));
    EXPECT_EQ(b->color(), Color(0, 0, 1, 1));
    set->SetColors({Color(1, 1, 0, 1), Color(0, 1, 1, 1), Color(1, 0, 1, 1)});
    EXPECT_EQ(b->color(), Color(0, 1, 1, 1));
}

} // namespace

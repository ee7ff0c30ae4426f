#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "course/CourseFixture.h"
#include "course/CourseTestSupport.h"
#include "course/RandomProp.h"
#include "course/RandomPropField.h"
#include "course/TileRangeSet.h"
#include "course/WorldBuilder.h"
#include "course/WorldSection.h"
#include "engine/base/SeededRandom.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"

namespace korvan {
namespace {

TEST(TileRangeSetTest, RemoveAndPick)
{
    // Both ends count, so 0 to 10 holds 11 tiles and removing 3 to 5 leaves 8.
    TileRangeSet set(0, 10);
    set.Remove(3, 5);
    EXPECT_EQ(set.total, 8);
    EXPECT_EQ(set.ranges, (std::vector<std::pair<int32_t, int32_t>>{{0, 2}, {6, 10}}));
    EXPECT_EQ(set.GetTile(2), 2);
    // The argument is an index into the tiles that are left: index 3 skips the gap and gives tile
    // 6, while index 8 is past the last of the eight and gives -1.
    EXPECT_EQ(set.GetTile(3), 6);
    EXPECT_EQ(set.GetTile(8), -1);
    set.Remove(-1, 0); // trims the front
    set.Remove(10, 12); // trims the back
    // Parts of a removal outside the set cost nothing: the two calls took away just tiles 0 and
    // 10, so 8 became 6.
    EXPECT_EQ(set.total, 6);
    set.Remove(0, 20);
    EXPECT_EQ(set.total, 0);
    EXPECT_TRUE(set.ranges.empty());
    EXPECT_EQ(set.GetTile(0), -1);
}

class RandomPropTest : public testing::CourseFixture {
protected:
    void SetUp() override
    {
        CourseFixture::SetUp();
        bakeConfig.clear();
        MakeStartSection();
        MakeBuilder(3, "Level");
    }

    // A generated stand-in section with one placeholder of type T below it.
    template <class T>
    T* MakePlaceholder(const std::function<void(T&)>& configure, engine::GameObject** sectionOut = nullptr)
    {
        engine::GameObject* root = engine::GameObject::Create("Section");
        root->SetActive(false);
        root->AddComponent<WorldSection>();
        engine::GameObject* holder = engine::GameObject::Create("Placeholder", root->transform());
        // Section and placeholder stay inactive while configure runs, so the component has its
        // settings before it is first active in the scene. The root is switched on last, which
        // brings both up together.
        holder->SetActive(false);
        T* t = holder->AddComponent<T>();
        configure(*t);
        holder->SetActive(true);
        root->SetActive(true);
        if (sectionOut)
            *sectionOut = root;
        return t;
    }

    // A floor on the ground layer.
    void MakeFloor(float height)
    {
        engine::GameObject* floor = engine::GameObject::Create("Floor");
        floor->SetLayer(8);
        // The box is 1 unit high, so moving its centre half a unit down puts the top face at the
        // given height.
        floor->transform()->SetPosition({0, height - 0.5f, 0});
        floor->AddComponent<engine::BoxCollider>()->SetSize({100, 1, 100});
        // Hands the new position to physics at once, since the tests look for ground without
        // stepping first.
        engine::Physics::SyncTransforms();
    }
};

TEST_F(RandomPropTest, PlacementIsTheSameForTheSameSeed)
{
    MakeFloor(0.0f);
    // Builds a new field in its own section, generates with the seed and returns names and
    // positions. The section is switched off and torn down before returning, so the props of one
    // run do not disturb the next.
    auto place = [&](int seed) {
        engine::GameObject* sectionObject = nullptr;
        auto* field = MakePlaceholder<RandomPropField>(
            [](RandomPropField& f) {
                f.axiom = "SidewalkClutter";
                f.min = 1;
                f.max = 3;
            },
            &sectionObject);
        field->transform()->SetPosition({0, 0, 0});
        auto* section = sectionObject->GetComponent<WorldSection>();
        section->sectionSteps = 6;
        section->Generate(seed);
        std::vector<std::pair<std::string, glm::vec3>> out;
        for (const auto& p : field->props)
            out.emplace_back(p->name(), p->transform()->position());
        sectionObject->SetActive(false);
        section->TearDown();
        EXPECT_TRUE(field->props.empty());
        return out;
    };
    const auto a = place(1234);
    const auto b = place(1234);
    const auto c = place(99);
    // Two empty layouts would compare equal and prove nothing about the seed.
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    // Spaced out: no two props of a row share a tile or sit next to each other.
    for (size_t i = 0; i < a.size(); ++i)
        for (size_t j = i + 1; j < a.size(); ++j)
            if (a[i].second.z == a[j].second.z)
                EXPECT_GE(std::abs(a[i].second.x - a[j].second.x), 4.0f - 1e-4f);
}

TEST_F(RandomPropTest, FieldRowsHoldAtMostEveryOtherTileAndCountDraws)
{
    // Columns 0..4 (a 10-unit wide box), one row: at most three props, on tiles 0, 2, 4.
    engine::GameObject* sectionObject = nullptr;
    auto* field = MakePlaceholder<RandomPropField>(
        [](RandomPropField& f) {
            f.axiom = "Hydrant";
            // More props are asked for than the row can hold, so spacing sets the limit and not
            // the count.
            f.min = 5;
            f.max = 5;
        },
        &sectionObject);
    engine::GameObject* holder = field->gameObject();
    holder->SetActive(false);
    // Centred at x 5, the box spans 0 to 10, which puts the centres of the 2-unit tiles at 1, 3,
    // 5, 7 and 9.
    holder->AddComponent<engine::BoxCollider>()->SetSize({10, 2, 2});
    holder->transform()->SetPosition({5, 1, 1});
    holder->SetActive(true);
    // The box was added after MakePlaceholder had activated the field, so Awake is called by hand
    // with the box in place.
    field->Awake();
    auto rng = std::make_shared<engine::SeededRandom>(5);
    field->Generate(rng);
    // A prop rules out its own tile and the neighbouring ones, at most three of the five, so a
    // second prop fits wherever the first lands. Three fit just on tiles 0, 2 and 4.
    ASSERT_GE(field->props.size(), 2u);
    ASSERT_LE(field->props.size(), 3u);
    std::vector<float> xs;
    for (const auto& p : field->props)
        xs.push_back(p->transform()->position().x);
    // Sorting makes consecutive entries the nearest neighbours in the row, so comparing each with
    // the one before it is enough.
    std::sort(xs.begin(), xs.end());
    for (size_t i = 0; i < xs.size(); ++i) {
        EXPECT_NEAR(std::fmod(xs[i] - 1.0f, 2.0f), 0.0f, 1e-4f); // on a tile
        if (i > 0)
            EXPECT_GE(xs[i] - xs[i - 1], 4.0f - 1e-4f); // never on neighbouring tiles
    }
    field->TearDown();
}

TEST_F(RandomPropTest, PrefixesChooseRotationAndScaleWithTheirDraws)
{
    MakeFloor(0.0f);
    // The random scale costs one draw unless ~ is present, and * costs one for the yaw. So
    // *Prop_Cone makes 2 draws, and ^*Prop_Cone makes 3 because the quarter turn is drawn even
    // though the yaw then replaces it.
    struct Case {
        const char* symbol;
        int draws; // from the section's generator, the scale draw included
    } cases[] = {
        {"^*Prop_Cone", 3},  // quarter turn after aligning, then the yaw replaces it
        {"-+Prop_Cone", 1},  // half turn only: no quarter-turn draw
        {"|Prop_Cone", 1},
        {"+Prop_Cone", 2},
        {"~*Prop_Cone", 1},  // no scale draw
        {"*Prop_Cone", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.symbol);
        auto* placeholder = MakePlaceholder<RandomProp>([](RandomProp& p) {
            p.snapToGround = true;
            p.randomScale = true;
            p.inheritScale = true;
            // Must match layer 8, where MakeFloor puts its box.
            p.LayerGround = engine::LayerMask(1 << 8);
        });
        placeholder->transform()->SetPosition({2, -0.3f, 3}); // the search reaches 4 units above it
        engine::SeededRandom rng(11);
        const bool scaled = std::string(c.symbol).find('~') == std::string::npos;
        placeholder->SpawnProp(c.symbol, rng);
        // The 11 has to be the seed rng was created with, as the draws are counted from there.
        EXPECT_TRUE(testing::MadeDraws(rng, 11, c.draws));
        ASSERT_EQ(placeholder->transform()->childCount(), 1u);
        engine::Transform* prop = placeholder->transform()->GetChild(0);
        // Snapped onto the floor, then the placeholder's own random scale
        // (applied after placing) moves it with the placeholder.
        const float scale = placeholder->transform()->localScale().y;
        // The prop lands at height 0, which is 0.3 above the placeholder, and that offset grows
        // with the scale: at 1.2 the prop ends at -0.3 + 0.36 = 0.06.
        EXPECT_NEAR(prop->position().y, -0.3f + 0.3f * scale, 1e-4f);
        EXPECT_NEAR(prop->position().x, 2.0f, 1e-4f);
        if (std::string(c.symbol) == "-+Prop_Cone") {
            // A half turn about y has a quaternion y of 1 or -1; both signs mean the same
            // rotation, so the absolute value is compared.
            EXPECT_NEAR(std::abs(prop->localRotation().y), 1.0f, 1e-4f);
        }
        if (std::string(c.symbol) == "|Prop_Cone") {
            // A w of 1 is the identity, so this prefix leaves the prop unrotated.
            EXPECT_NEAR(prop->localRotation().w, 1.0f, 1e-5f);
        }
        if (!scaled) {
            EXPECT_EQ(prop->localScale(), glm::vec3(1.0f));
            EXPECT_EQ(placeholder->transform()->localScale(), glm::vec3(1.0f));
        } else {
            EXPECT_GE(placeholder->transform()->localScale().x, 1.0f);
        }
        placeholder->TearDown();
        EXPECT_EQ(placeholder->transform()->childCount(), 0u);
    }
}

TEST_F(RandomPropTest, UnknownTemplateIsSkippedWithALogLine)
{
    auto* placeholder = MakePlaceholder<RandomProp>([](RandomProp&) {});
    engine::SeededRandom rng(1);
    placeholder->SpawnProp("*Prop_Nothing", rng);
    EXPECT_EQ(placeholder->transform()->childCount(), 0u);
    bool logged = false;
    // The template's name is enough for a match, so the wording of the log line is free to change.
    for (const auto& w : warnings)
        logged = logged || w.find("Prop_Nothing") != std::string::npos;
    EXPECT_TRUE(logged);
}

} // namespace
} // namespace korvan

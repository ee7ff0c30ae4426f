/*
 * Runs a WorldBuilder frame by frame and checks which sections it places, when it recycles them
 * and what becomes of its pool. Listen notes each section as it is added, and MoveTo shifts the
 * rider, from which the builder measures its distances, and steps one frame. The course tests make
 * a start section, then a builder, then call StartBuild with the rider's transform, in that order.
 * The pool, its theme, the seed and the preloaded templates are static, so they can outlive a
 * destroyed builder; the theme, preload and shutdown tests follow them from one stage to the next.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Global.h"
#include "core/ObjectPool.h"
#include "engine/io/Resources.h"
#include "engine/scene/Templates.h"
#include "course/CourseFixture.h"
#include "course/KorvanWorldSection.h"
#include "course/WorldBuilder.h"
#include "course/WorldSection.h"

namespace korvan {
namespace {

// Holds copies of a section's values taken at the moment it was added, so that a section later
// recycled and placed again can't alter the record.
struct Placed {
    std::string name;
    bool reversed;
    int32_t mode;
    int32_t seed;
    bool operator==(const Placed&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Placed& p)
{
    return os << "{" << p.name << ", " << p.reversed << ", " << p.mode << ", " << p.seed << "}";
}

// Worked out with tests/course/golden_course.py (an independent model of the
// builder's draw order over content/Korvan/rules.txt).
const std::vector<Placed> SEED_1234_LEVEL_SAN_FRANCISCO = {
    {"Street_Warmup_A", false, 2, 2037485757},      {"Street_Warmup_B", false, 2, 1118261193},
    {"Street_Straight_B", false, 2, 1866034552},    {"Street_Ramp_Kicker", false, 8, 269330267},
    {"Street_Gap_Stairs", false, 8, 269380965},     {"Street_Straight_A", false, 8, 609547231},
    {"Street_Straight_B", true, 4, 519854479},      {"Street_Crossing_Tram", false, 4, 1182378973},
    {"Street_Curb_Planters", true, 4, 1083291535},  {"Street_Crossing_Tram", false, 4, 1896415458},
    {"Street_Straight_Narrow", false, 4, 1729893465}, {"Street_Curb_Planters", false, 0, 1975753867},
    {"Street_Straight_A", false, 0, 1085246858},    {"Street_Curb_Left", false, 0, 978358653},
    {"Street_Straight_A", false, 16, 161778239},    {"Street_Plaza_Market", false, 16, 1355425061},
    {"Street_Straight_C", false, 16, 42252713},     {"Street_Straight_C", false, 0, 319361927},
    {"Street_Curb_Left", false, 0, 1160703904},     {"Street_Straight_B", true, 0, 106845161},
    {"Street_Straight_A", false, 0, 1483332895},    {"Street_Straight_Narrow", false, 0, 803581811},
    {"Street_Straight_A", false, 0, 979337282},     {"Street_Hill_Up", false, 32, 100248953},
};

// The mode is a set of bits: here 1 runs through the whole course, the opening sections add 2 to
// make 3, and the fountain plaza adds 16 to make 17.
const std::vector<Placed> SEED_99_EASY_NEW_YORK = {
    {"Street_Warmup_A", false, 3, 160562319},       {"Street_Warmup_B", false, 3, 233933451},
    {"Street_Straight_Long", false, 3, 1627888754}, {"Street_Straight_Narrow", false, 1, 805908650},
    {"Street_Crossing_Zebra", false, 1, 1326859819}, {"Street_Straight_Long", false, 1, 1139460352},
    {"Street_Straight_A", false, 1, 453937684},     {"Street_Curb_Left", false, 1, 637976227},
    {"Street_Plaza_Fountain", false, 17, 40957765}, {"Street_Straight_Narrow", false, 1, 1958141255},
};

class WorldBuilderTest : public testing::CourseFixture {
protected:
    // Must run before StartBuild, or the first sections go unrecorded. The event is static and the
    // handler captures this fixture, so the subscription must not stay in use after the fixture is
    // gone.
    void Listen()
    {
        WorldBuilder::onWorldSectionAdded.Subscribe([this](WorldSection* s) {
            placed.push_back({s->BaseName(), s->reversed, s->modeFlags, s->seed});
            sections.emplace_back(s);
        });
    }

    // Moves the target to z and runs one frame.
    void MoveTo(float z)
    {
        rider->transform()->SetPosition({0, 0, z});
        Step();
    }

    std::vector<Placed> placed;
    std::vector<engine::Ref<WorldSection>> sections;
    engine::GameObject* rider = nullptr;
};

TEST_F(WorldBuilderTest, SeedGivesTheExactCourseAndStartBuildStopsAhead)
{
    struct Case {
        int theme;
        int32_t seed;
        const char* axiom;
        const std::vector<Placed>* expected;
    } cases[] = {
        {0, 1234, "Level", &SEED_1234_LEVEL_SAN_FRANCISCO},
        {3, 99, "Level_Easy", &SEED_99_EASY_NEW_YORK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seed);
        ThemeInfo::themeOverride = c.theme;
        ThemeInfo::ResetCurrent();
        placed.clear();
        sections.clear();
        // A handler left from the previous round would record each section a second time.
        WorldBuilder::onWorldSectionAdded.Clear();
        Listen();
        KorvanWorldSection* start = MakeStartSection();
        WorldBuilder* builder = MakeBuilder(c.seed, c.axiom);
        ASSERT_TRUE(WorldBuilder::sectionsPool);
        EXPECT_EQ(WorldBuilder::rngSeed, c.seed);
        rider = engine::GameObject::Create("Rider");
        builder->StartBuild(rider->transform());
        // Enough sections for 140 units ahead, and no more.
        for (const auto& e : errors)
            ADD_FAILURE() << e;
        ASSERT_FALSE(placed.empty());
        // The rider stands at z 0, so an end's z is its distance ahead. The last end must reach
        // 140 once truncated while the one before it falls short, which shows that the build
        // stopped at the first section that was enough.
        const float end = builder->GetLastSection()->endPoint->position().z;
        EXPECT_GE(static_cast<int>(end), 140);
        const WorldSection* beforeLast = builder->GetLastSection()->previous.Get();
        EXPECT_LT(static_cast<int>(beforeLast->endPoint->position().z), 140);
        EXPECT_EQ(builder->GetFirstSection(), start->next.Get());
        // Then ride on and keep adding: the sequence stays the reference one.
        for (float z = 0; placed.size() < c.expected->size(); z += 40.0f / 60.0f)
            MoveTo(z);
        // The ride may have gone past the end of the table; only the part that the table covers is
        // compared.
        placed.resize(c.expected->size());
        EXPECT_EQ(placed, *c.expected);
        // Sections go back to the pool before the builder and the start section are destroyed. The
        // frame after that lets the destruction finish, and only then are the statics dropped, so
        // the next theme starts with a pool of its own.
        builder->CleanUpScene();
        engine::Object::Destroy(builder->gameObject());
        engine::Object::Destroy(start->gameObject());
        engine::Object::Destroy(rider);
        Step();
        WorldBuilder::ResetStatics();
    }
    for (const auto& e : errors)
        ADD_FAILURE() << e;
}

// If symbols that add nothing counted towards the cap, the build would end with fewer than
// MAX_START_SECTIONS sections.
TEST_F(WorldBuilderTest, StartBuildCapCountsOnlySectionsAdded)
{
    Listen();
    MakeStartSection();
    WorldBuilder* builder = MakeBuilder(1234, "Level");
    // A template gone from the pool: its symbols add nothing.
    engine::Object::Destroy(WorldBuilder::sectionsPool->GetPrefab("Street_Straight_A"));
    Step();
    std::vector<engine::GameObject*> parked;
    // The pool can still hand out copies it parked before the template went. They are taken out
    // until GetObject returns null, then destroyed, so none is left to be placed.
    while (engine::GameObject* copy = WorldBuilder::sectionsPool->GetObject("Street_Straight_A"))
        parked.push_back(copy);
    for (engine::GameObject* copy : parked)
        engine::Object::Destroy(copy);
    Step();
    ASSERT_EQ(WorldBuilder::sectionsPool->GetObject("Street_Straight_A"), nullptr);
    builder->minDistanceFromEnd = 1000000; // never far enough: the cap ends the build
    rider = engine::GameObject::Create("Rider");
    builder->StartBuild(rider->transform());
    EXPECT_EQ(placed.size(), static_cast<size_t>(WorldBuilder::MAX_START_SECTIONS));
    int chain = 0;
    for (WorldSection* s = builder->GetFirstSection(); s; s = s->next.Get())
        ++chain;
    EXPECT_EQ(chain, WorldBuilder::MAX_START_SECTIONS);
    errors.clear(); // the missing template is reported
}

TEST_F(WorldBuilderTest, AddAndRecycleLimitsAndOrder)
{
    Listen();
    KorvanWorldSection* start = MakeStartSection();
    WorldBuilder* builder = MakeBuilder(1234, "Level");
    rider = engine::GameObject::Create("Rider");
    builder->StartBuild(rider->transform());
    const size_t built = placed.size();

    // Exactly 140 ahead (after truncation) adds nothing; 139.9 adds one.
    const float lastEnd = builder->GetLastSection()->GetEndPoint()->position().z;
    // 140.5 ahead truncates to 140, which is not below the limit. Aiming at exactly 140 could come
    // out a hair under it in float arithmetic and truncate to 139, adding a section.
    MoveTo(lastEnd - 140.5f);
    EXPECT_EQ(placed.size(), built);
    MoveTo(lastEnd - 139.9f);
    EXPECT_EQ(placed.size(), built + 1);

    // Exactly 120 past the first section's end recycles nothing; 120.01 recycles it.
    WorldSection* first = builder->GetFirstSection();
    const float firstEnd = first->GetEndPoint()->position().z;
    // Unlike the add distance, this one is not truncated: 120.01 would become 120 and recycle
    // nothing.
    rider->transform()->SetPosition({0, 0, firstEnd + 120.0f});
    const size_t before = placed.size();
    Step();
    EXPECT_EQ(builder->GetFirstSection(), first);
    EXPECT_LE(placed.size(), before + 1); // at most one add per frame
    rider->transform()->SetPosition({0, 0, firstEnd + 120.01f});
    Step();
    // The pointer to the first section can still be read, because recycling parks the object for
    // reuse and does not destroy it. It must come back switched off, torn down and unlinked on
    // both sides, or a later placement would start with links into the old course.
    WorldSection* second = builder->GetFirstSection();
    EXPECT_NE(second, first);
    EXPECT_FALSE(first->gameObject()->activeSelf());
    EXPECT_FALSE(first->isGenerated());
    EXPECT_FALSE(first->next);
    EXPECT_FALSE(second->previous);

    // Far ahead at once: still one add and one recycle per frame, oldest first.
    rider->transform()->SetPosition({0, 0, firstEnd + 2000.0f});
    std::vector<WorldSection*> order;
    for (int frame = 0; frame < 5; ++frame) {
        const size_t count = placed.size();
        WorldSection* oldest = builder->GetFirstSection();
        // Read before the step, because recycling clears the old section's next link.
        WorldSection* successor = oldest->next.Get();
        Step();
        EXPECT_LE(placed.size(), count + 1);
        EXPECT_EQ(builder->GetFirstSection(), successor);
        EXPECT_FALSE(oldest->gameObject()->activeSelf());
        order.push_back(oldest);
    }
    // Only neighbours are compared: a parked object may be placed again, so the same pointer can
    // rightly turn up later in the list.
    for (size_t i = 1; i < order.size(); ++i)
        EXPECT_NE(order[i], order[i - 1]);
    (void)start;
}

TEST_F(WorldBuilderTest, ReversedSectionMeetsThePreviousEndAndRunsForward)
{
    Listen();
    MakeStartSection();
    WorldBuilder* builder = MakeBuilder(1234, "Level");
    rider = engine::GameObject::Create("Rider");
    builder->StartBuild(rider->transform());
    // Eight sections are needed: the turned one is the seventh, and the one after it shows how the
    // course goes on from there.
    for (float z = 0; sections.size() < 8; z += 1.0f)
        MoveTo(z);
    // The seventh section of this course is Street_Straight_B turned around.
    auto* reversed = dynamic_cast<KorvanWorldSection*>(sections[6].Get());
    ASSERT_TRUE(reversed && reversed->reversed);
    WorldSection* before = sections[5].Get();
    WorldSection* after = sections[7].Get();
    // The startPoint and endPoint fields are the template's own markers, while GetStartPoint and
    // GetEndPoint follow the direction of travel. On a turned section the two are swapped:
    // endPoint touches the section before and startPoint the section after.
    const glm::vec3 meet = before->GetEndPoint()->position();
    EXPECT_NEAR(glm::distance(reversed->endPoint->position(), meet), 0.0f, 1e-3f);
    EXPECT_NEAR(glm::distance(after->startPoint->position(), reversed->startPoint->position()), 0.0f, 1e-3f);
    EXPECT_GT(reversed->startPoint->position().z, reversed->endPoint->position().z);
    // Progress runs 0 -> 1 along the course and the forward points ahead.
    const glm::vec3 entry = reversed->GetStartPoint()->position();
    const glm::vec3 exit = reversed->GetEndPoint()->position();
    EXPECT_NEAR(reversed->SectionProgress(entry), 0.0f, 1e-5f);
    EXPECT_NEAR(reversed->SectionProgress(exit), 1.0f, 1e-5f);
    // Progress is held at 0 before the entry but runs on past the exit: half a section further
    // gives 1.5. The path position does stop there, so 30 units beyond the exit still give the
    // exit itself.
    EXPECT_NEAR(reversed->SectionProgress(entry - glm::vec3(0, 0, 5)), 0.0f, 1e-6f);
    EXPECT_NEAR(reversed->SectionProgress(exit + (exit - entry) * 0.5f), 1.5f, 1e-4f);
    EXPECT_NEAR(reversed->GetForward(entry).z, 1.0f, 1e-5f);
    EXPECT_NEAR(glm::distance(reversed->GetPathPosition(exit + glm::vec3(0, 0, 30)), exit), 0.0f, 1e-4f);
}

TEST_F(WorldBuilderTest, RecyclingTheLastSectionLeavesNothingDangling)
{
    MakeStartSection();
    WorldBuilder* builder = MakeBuilder(7, "Level");
    rider = engine::GameObject::Create("Rider");
    builder->StartBuild(rider->transform());
    builder->Pause();
    // Recycle everything by hand through the per-frame path.
    builder->UnPause();
    builder->minDistanceFromEnd = std::numeric_limits<int32_t>::min(); // never add again
    rider->transform()->SetPosition({0, 0, 1e6f});
    // One section goes per frame; the bound of 100 ends the loop if recycling stalls, and the
    // checks below then fail.
    for (int i = 0; i < 100 && builder->GetFirstSection(); ++i)
        Step();
    EXPECT_EQ(builder->GetFirstSection(), nullptr);
    EXPECT_EQ(builder->GetLastSection(), nullptr);
    EXPECT_EQ(builder->GetSectionAtWorldZ(0.0f), nullptr);
    EXPECT_FALSE(WorldBuilder::sectionsPool->HasCheckouts());
}

TEST_F(WorldBuilderTest, SectionPoolSurvivesAndIsReusedForTheSameTheme)
{
    MakeStartSection();
    WorldBuilder* builder = MakeBuilder(5, "Level");
    ObjectPool* pool = WorldBuilder::sectionsPool.Get();
    ASSERT_TRUE(pool);
    EXPECT_EQ(WorldBuilder::sectionsPoolTheme, 0);
    // Every template of the grammar is in the pool, each warmed once.
    for (const auto& name : WorldBuilder::GetCulledSectionSymbols()) {
        // Grammar symbols may carry a leading '-', which is not part of the template's name in the
        // pool.
        const std::string plain = name[0] == '-' ? name.substr(1) : name;
        EXPECT_GE(pool->GetObjectIndex(plain), 0) << plain;
    }
    // The builder goes but the static pool stays, and a second builder for the same theme must
    // take that very pool.
    engine::Object::Destroy(builder->gameObject());
    Step();
    EXPECT_TRUE(WorldBuilder::sectionsPool);
    WorldBuilder* again = MakeBuilder(5, "Level");
    EXPECT_EQ(WorldBuilder::sectionsPool.Get(), pool);
    (void)again;
}

} // namespace
} // namespace korvan

namespace korvan {
namespace {

TEST_F(WorldBuilderTest, ThemeChangeRebuildsThePoolAndTheStashBringsItBack)
{
    MakeStartSection();
    WorldBuilder* builder = MakeBuilder(5, "Level");
    ObjectPool* first = WorldBuilder::sectionsPool.Get();
    ASSERT_TRUE(first);
    builder->CleanUpScene();
    engine::Object::Destroy(builder->gameObject());
    Step();

    // Another theme has no bakes yet: re-dressing fails and the pool is made anew.
    ThemeInfo::SetTheme(1);
    builder = MakeBuilder(5, "Level");
    ObjectPool* second = WorldBuilder::sectionsPool.Get();
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_EQ(WorldBuilder::sectionsPoolTheme, 1);
    engine::Object::Destroy(builder->gameObject());
    Step();

    // Back to the first theme: its bakes come back from the stash, the pool is re-dressed and kept.
    ThemeInfo::SetTheme(0);
    builder = MakeBuilder(5, "Level");
    // The pool made for theme 1 is kept and dressed again for theme 0; the first pool does not
    // return.
    EXPECT_EQ(WorldBuilder::sectionsPool.Get(), second);
    EXPECT_EQ(WorldBuilder::sectionsPoolTheme, 0);
    engine::GameObject* copy = second->GetObject("Street_Straight_A");
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->transform()->Find("Bake_0"));
    second->ReleaseObject(copy);

    // The theme teardown on a small device strips what the old theme dressed.
    ThemeInfo::SetTheme(2);
    WorldBuilder::ThemeTearDown();
    EXPECT_EQ(WorldBuilder::sectionsPoolTheme, -1);
    // The pool itself outlives the teardown and still hands out copies; they have only lost their
    // baked children.
    copy = second->GetObject("Street_Straight_A");
    EXPECT_FALSE(copy->transform()->Find("Bake_0"));
    second->ReleaseObject(copy);
}

TEST_F(WorldBuilderTest, PoolingSpreadOverFramesAndHeldPreloads)
{
    // The start-up preload holds every section of the grammar.
    struct Host : engine::Component {};
    // PreloadAsync is static and so has no component of its own to run on; this one carries the
    // task.
    auto* host = engine::GameObject::Create("Host")->AddComponent<Host>();
    // Read on the thread pool and built over frames, the progress rising to 1.
    std::vector<float> progress;
    auto preload = host->StartTask(WorldBuilder::PreloadAsync(true, [&](float p) { progress.push_back(p); }));
    EXPECT_FALSE(preload.IsDone());
    int preloadFrames = 0;
    while (!preload.IsDone() && preloadFrames < 200) {
        Step();
        ++preloadFrames;
    }
    ASSERT_TRUE(preload.IsDone());
    EXPECT_GT(preloadFrames, 3);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    // At least three values strictly between 0 and 1 show that progress was reported on the way
    // and not only at its ends.
    EXPECT_GT(std::count_if(progress.begin(), progress.end(), [](float p) { return p > 0.0f && p < 1.0f; }), 2);
    EXPECT_EQ(progress.back(), 1.0f);
    ASSERT_TRUE(WorldBuilder::sections1);
    EXPECT_EQ(WorldBuilder::sections1->size(), 39u);
    // The same objects as each section's file built in one go.
    for (engine::GameObject* tpl : *WorldBuilder::sections1) {
        const std::string path = Global::ResourceRoot() + "/Sections/" + tpl->name();
        auto document = engine::Resources::LoadJson(path);
        ASSERT_TRUE(document) << path;
        engine::GameObject* once = engine::Templates::FromJson(*document, path);
        ASSERT_TRUE(once) << path;
        EXPECT_EQ(engine::Templates::ToJson(*tpl).dump(), engine::Templates::ToJson(*once).dump()) << path;
        engine::Object::Destroy(once);
    }
    Step();

    MakeStartSection();
    WorldBuilder::GetRNGSeed.Set([] { WorldBuilder::rngSeed = 8; });
    engine::GameObject* go = engine::GameObject::Create("WorldBuilder");
    // The object stays inactive until the fields are set, because activation is what wakes the
    // builder. Were it active already, AddComponent would wake it with the fields at their
    // defaults, too late to switch pooling off.
    go->SetActive(false);
    auto* builder = go->AddComponent<WorldBuilder>();
    builder->sectionPoolingOnAwake = false;
    builder->bakeConfigPath = bakeConfig;
    go->SetActive(true);
    EXPECT_FALSE(builder->hasSectionPools());
    EXPECT_FALSE(WorldBuilder::sectionsPool);
    // The preloaded templates are used up here: after at least 39 frames sections1 is empty again
    // and the pool has 39 templates, each with one copy parked.
    builder->StartTask(builder->PoolSectionsAsync());
    int frames = 0;
    while (!builder->hasSectionPools() && frames < 200) {
        Step();
        ++frames;
    }
    EXPECT_TRUE(builder->hasSectionPools());
    EXPECT_GE(frames, 39); // one template a frame
    EXPECT_FALSE(WorldBuilder::sections1); // released
    EXPECT_EQ(WorldBuilder::sectionsPool->TemplateCount(), 39);
    for (int32_t i = 0; i < WorldBuilder::sectionsPool->TemplateCount(); ++i)
        EXPECT_EQ(WorldBuilder::sectionsPool->ParkedCount(i), 1);
}

} // namespace
} // namespace korvan

namespace korvan {
namespace {

TEST_F(WorldBuilderTest, CleanUpReturnsTheCourseAndFindsSectionsByDistance)
{
    KorvanWorldSection* start = MakeStartSection();
    WorldBuilder* builder = MakeBuilder(1234, "Level");
    EXPECT_EQ(builder->GetSectionAtWorldZ(0.0f), nullptr); // nothing placed yet
    rider = engine::GameObject::Create("Rider");
    builder->StartBuild(rider->transform());
    WorldSection* first = builder->GetFirstSection();
    // The lookup goes by where sections end: one unit short of the first end still gives the first
    // section, one unit past it gives the next, and a z beyond the whole course gives the last
    // section, not null.
    EXPECT_EQ(builder->GetSectionAtWorldZ(first->endPoint->position().z - 1.0f), first);
    EXPECT_EQ(builder->GetSectionAtWorldZ(first->endPoint->position().z + 1.0f), first->next.Get());
    EXPECT_EQ(builder->GetSectionAtWorldZ(1e6f), builder->GetLastSection());
    int count = 0;
    builder->ForEachActiveSection([&](WorldSection&) { ++count; });
    EXPECT_EQ(count, 3);
    EXPECT_TRUE(WorldBuilder::sectionsPool->HasCheckouts());

    builder->CleanUpScene();
    EXPECT_FALSE(WorldBuilder::sectionsPool->HasCheckouts());
    EXPECT_EQ(builder->GetFirstSection(), nullptr);
    EXPECT_EQ(builder->GetLastSection(), nullptr);
    EXPECT_FALSE(builder->target);
    // The start section stands before GetFirstSection, so walking forward from there doesn't reach
    // it, yet the clean-up has to switch it off, tear it down and unlink it as well.
    EXPECT_FALSE(start->gameObject()->activeSelf());
    EXPECT_FALSE(start->isGenerated());
    EXPECT_FALSE(start->next);
}

} // namespace
} // namespace korvan

namespace korvan {
namespace {

// The templates a builder holds between scenes are let go when the engine
// shuts down: the next engine's builder loads them afresh, never reading
// the destroyed ones.
TEST_F(WorldBuilderTest, HeldTemplatesAreLetGoWhenTheEngineShutsDown)
{
    MakeStartSection();
    MakeBuilder(1234, "Level");
    Step();
    // Had the builder held nothing, the checks after the shutdown would pass without showing that
    // anything was let go.
    ASSERT_TRUE(WorldBuilder::props1.has_value() && WorldBuilder::props2.has_value());
    ASSERT_FALSE(WorldBuilder::props1->empty() && WorldBuilder::props2->empty());
    ASSERT_TRUE(WorldBuilder::sectionsPool);
    engine::Engine::Shutdown();
    EXPECT_FALSE(WorldBuilder::props1.has_value());
    EXPECT_FALSE(WorldBuilder::props2.has_value());
    EXPECT_FALSE(WorldBuilder::sections1.has_value());
    EXPECT_FALSE(WorldBuilder::sectionsPool);
    // Objects made under the first engine can't be used after the shutdown, so the start section
    // and the builder are made anew.
    engine::Engine::Init();
    MakeStartSection();
    WorldBuilder* again = MakeBuilder(1234, "Level");
    rider = engine::GameObject::Create("Rider");
    again->StartBuild(rider->transform());
    EXPECT_NE(again->GetLastSection(), nullptr) << "a second engine's builder builds from fresh templates";
}

} // namespace
} // namespace korvan

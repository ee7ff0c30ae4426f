/*
 * Scatters props over a tile grid when the section generates and gives them back at teardown.
 * Generate takes the grid from GetLayout, draws a count for each row, and then for each prop a
 * free tile, a symbol and, where needed, a rotation. A TileRangeSet holds the columns still free
 * and carries the spacing from one row to the next. The props list is also read by the following
 * section's field to keep its distance at the seam, so it has to stay filled until TearDown.
 */
#include "course/RandomPropField.h"

#include <cmath>

#include "course/BoxBounds.h"
#include "course/GenerationRules.h"
#include "course/SequenceProducer.h"
#include "course/TileRangeSet.h"
#include "course/WorldBuilder.h"
#include "course/WorldSection.h"
#include "engine/base/Log.h"
#include "engine/base/SeededRandom.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace korvan {

namespace {

// Nearest integer, halves to the even one.
int32_t RoundEven(float v)
{
    // Follows the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
    return static_cast<int32_t>(std::nearbyint(v));
}

} // namespace

void RandomPropField::Awake()
{
    section = gameObject()->GetComponentInParent<WorldSection>(true);
    areaBox = GetComponent<engine::BoxCollider>();
}

void RandomPropField::OnEnable()
{
    // The attached flag keeps a repeated enable from registering the callbacks twice; TearDown
    // clears it.
    if (attached || !section)
        return;
    attached = true;
    engine::Ref<RandomPropField> self(this);
    section->OnTearDown([self] {
        if (self)
            self->TearDown();
    });
    section->OnGenerate([self](const std::shared_ptr<engine::SeededRandom>& rng) {
        if (self)
            self->Generate(rng);
    });
}

RandomPropField::Layout RandomPropField::GetLayout() const
{
    Layout l;
    // Keeps the divisions below from dividing by zero: a gridSize of 0 or less counts as 2.
    const int32_t grid = gridSize > 0 ? gridSize : 2;
    if (areaBox) {
        const engine::Bounds b = WorldBoxBounds(*areaBox);
        const glm::vec3 lo = b.min();
        const glm::vec3 size = b.size();
        l.origin = {lo.x + 1.0f, lo.y, lo.z + 1.0f};
        l.firstColumn = 0;
        // The last column is inclusive: a box 10 units wide with a grid of 2 gives 8 / 2 = 4, so
        // columns 0 to 4.
        l.lastColumn = RoundEven(size.x - static_cast<float>(grid)) / grid;
        l.rows = RoundEven(size.z) / grid;
        l.height = size.y;
    } else {
        const glm::vec3 p = transform()->position();
        l.origin = {p.x, p.y, p.z + 1.0f};
        // Columns are 2 units wide, so these reach from 6 units below this object's x to 10 above
        // it.
        l.firstColumn = -3;
        l.lastColumn = 5;
        l.rows = section ? section->sectionSteps : 0;
        l.height = 4.0f;
    }
    return l;
}

void RandomPropField::Generate(const std::shared_ptr<engine::SeededRandom>& rng)
{
    if (!gameObject()->activeInHierarchy() || !WorldBuilder::instance)
        return;
    auto grammar = WorldBuilder::GetPropRules();
    if (!grammar)
        return;
    SequenceProducer producer(grammar, axiom, rng, 0);
    const Layout l = GetLayout();

    TileRangeSet free(l.firstColumn, l.lastColumn);
    if (spacedOut && section && section->previous) {
        for (RandomPropField* other : section->previous->gameObject()->GetComponentsInChildren<RandomPropField>(true)) {
            if (other->axiom != axiom)
                continue;
            for (const auto& p : other->props) {
                if (!p)
                    continue;
                const glm::vec3 offset = p->transform()->position() - l.origin;
                // Props up to one row before this grid's start still count as neighbours across
                // the seam. One with an x offset of 4 lies on tile 2 and blocks tiles 1 to 3.
                if (offset.z >= -2.0f) {
                    const int32_t u = RoundEven(offset.x * 0.5f);
                    free.Remove(u - 1, u + 1);
                }
            }
        }
    }

    std::vector<engine::Ref<engine::GameObject>> placed;
    bool reported = false;
    int32_t r = 0;
    // The test comes last, so the first row is filled even when the layout has 0 rows.
    do {
        // Next leaves out its upper bound, hence max + 1. When min is not below max, the count is
        // min and nothing is drawn.
        const int32_t count = min >= max ? min : rng->Next(min, max + 1);
        std::vector<engine::GameObject*> row;
        int32_t rowPlaced = 0;
        // The count is an upper limit: with spacing, props on tiles 1 and 4 already use up columns
        // 0 to 4, and the row ends there.
        while (rowPlaced < count && free.total > 0) {
            const int32_t tile = free.GetTile(rng->Next(free.total));
            if (spacedOut)
                free.Remove(tile - 1, tile + 1);
            else
                free.Remove(tile, tile);
            const std::string* symbol = producer.GetNextSymbol();
            // A copy, because the mark is cut off below and the symbol itself belongs to the
            // grammar.
            std::string name = symbol ? *symbol : std::string();
            producer.Reset(axiom, rng);
            // Counted before the checks below, so a symbol that places nothing still uses up its
            // tile and one of the row's count. Without this, an axiom that gives no prop would
            // keep drawing until the row had no free tile.
            ++rowPlaced;
            if (!symbol) {
                if (!reported)
                    engine::Log::Warning("RandomPropField \"" + gameObject()->name() + "\": \"" + axiom +
                                         "\" gives no prop");
                reported = true;
                continue;
            }
            char mark = 0;
            if (!name.empty() && (name.front() == '+' || name.front() == '*')) {
                mark = name.front();
                name.erase(0, 1);
            }
            if (name.empty())
                continue; // a free spot by design
            engine::GameObject* prop = WorldBuilder::instance->GetProp(name);
            if (!prop) {
                engine::Log::Warning("RandomPropField \"" + gameObject()->name() + "\": no prop template \"" + name +
                                     "\"");
                continue;
            }
            engine::Transform* t = prop->transform();
            t->SetParent(transform(), true);
            glm::vec3 point = l.origin + glm::vec3(2.0f * static_cast<float>(tile), 0.0f, 2.0f * static_cast<float>(r));
            if (snapToGround) {
                engine::Physics::SyncTransforms();
                engine::RaycastHit hit;
                if (engine::Physics::Raycast(point + glm::vec3(0.0f, l.height, 0.0f), glm::vec3(0.0f, -1.0f, 0.0f), hit,
                                             l.height))
                    point = hit.point;
            }
            t->SetPosition(point);
            // Here '+' means no rotation and '*' a random yaw, while an unmarked prop gets a
            // random quarter turn. RandomProp uses '+' for the quarter turn instead.
            if (mark == '+')
                t->SetLocalRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
            else if (mark == '*')
                t->SetLocalEulerAngles(glm::vec3(0.0f, static_cast<float>(rng->NextDouble()) * 360.0f, 0.0f));
            else
                t->SetLocalEulerAngles(glm::vec3(0.0f, static_cast<float>(rng->Next(4)) * 90.0f, 0.0f));
            prop->SetActive(true);
            row.push_back(prop);
            placed.emplace_back(prop);
        }
        // The fresh set drops what the previous section blocked, which therefore holds for the
        // first row alone. With spacing, this row's props then block their own and adjoining tiles
        // for the next row.
        free = TileRangeSet(l.firstColumn, l.lastColumn);
        if (spacedOut) {
            for (engine::GameObject* p : row) {
                const int32_t u = RoundEven((p->transform()->position().x - l.origin.x) * 0.5f);
                free.Remove(u - 1, u + 1);
            }
        }
    } while (++r < l.rows);
    props = std::move(placed);
}

void RandomPropField::TearDown()
{
    if (WorldBuilder::instance) {
        for (auto& p : props) {
            if (p)
                WorldBuilder::instance->DespawnProp(p.Get());
        }
    }
    props.clear();
    // Lets the next OnEnable register the callbacks again.
    attached = false;
}

} // namespace korvan

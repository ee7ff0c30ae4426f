#include "rider/BoardFlip.h"

#include <algorithm>
#include <cmath>

#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include "core/SessionTally.h"
#include "engine/base/Time.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "rider/AttachPoint.h"
#include "rider/Board.h"
#include "rider/Korvan.h"
#include "rider/KorvanAttachable.h"
#include "rider/Rider.h"
#include "rider/SkateController.h"

namespace korvan {

namespace {

const bool registeredByName = (engine::ComponentRegistry::Register<BoardFlip>("BoardFlip"), true);

constexpr float TWO_PI = 6.2831853f;
// The homing stops this long after the flight should have come down.
constexpr float HOMING_GRACE = 0.5f;
// Below this much flight left the homing closes no faster.
constexpr float HOMING_MIN_TIME = 0.1f;

// Gravity's pull downwards (never quite zero, as it divides).
float Fall()
{
    return std::max(0.1f, -engine::Physics::gravity().y);
}

glm::vec3 Flat(glm::vec3 v)
{
    v.y = 0.0f;
    return v;
}

} // namespace

void BoardFlip::Awake()
{
    attachable_ = GetComponent<KorvanAttachable>();
}

void BoardFlip::OnEnable()
{
    // A pooled prop placed again starts unflipped.
    flippedAt = -1.0f;
    aimedAtPoint = false;
    aim_ = nullptr;
    countedWorn_ = false;
}

AttachPoint* BoardFlip::Taker(const KorvanAttachable& attachable)
{
    Korvan* korvan = Korvan::Instance;
    if (!attachable.useAttachPoint || !korvan || !korvan->rider())
        return nullptr;
    for (AttachPoint* point : korvan->rider()->attachPoints)
        if (point && point->gameObject()->activeInHierarchy() && point->AllowAttach(attachable))
            return point;
    return nullptr;
}

bool BoardFlip::BoardTouches() const
{
    Korvan* korvan = Korvan::Instance;
    if (!box_ || !korvan || !korvan->board() || !korvan->board()->gameObject()->activeInHierarchy())
        return false;
    auto* board = korvan->board()->GetComponent<engine::BoxCollider>();
    if (!board)
        return false;
    // The deck's box as a row of spheres of its half width (and the margin)
    // along its length, against the prop's box in the prop's own axes.
    engine::Transform* boardXForm = korvan->board()->transform();
    const glm::vec3 centre = boardXForm->TransformPoint(board->center());
    const glm::vec3 half = board->size() * 0.5f;
    const glm::vec3 along = boardXForm->forward() * std::max(0.0f, half.z - half.x);
    const float reach = std::max(half.x, half.y) + KNOCK_MARGIN;
    const glm::vec3 boxHalf = box_->size() * 0.5f;
    engine::Transform* own = box_->transform();
    for (float t : {-1.0f, -0.5f, 0.0f, 0.5f, 1.0f}) {
        const glm::vec3 local = own->InverseTransformPoint(centre + along * t) - box_->center();
        const glm::vec3 outside = glm::max(glm::abs(local) - boxHalf, glm::vec3(0.0f));
        if (glm::dot(outside, outside) <= reach * reach)
            return true;
    }
    return false;
}

void BoardFlip::FixedUpdate()
{
    if (!attachable_ || !attachable_->rb || attachable_->isAttached || attachable_->isEjected)
        return;
    Korvan* korvan = Korvan::Instance;
    if (!korvan || !korvan->movement() || korvan->movement()->isCrashed()) {
        aim_ = nullptr;
        return;
    }
    if (attachable_->attachPoint) {
        aim_ = nullptr; // drawn in: the point takes it from here
        return;
    }
    if (aim_) {
        Home();
        return;
    }
    if (flippedAt >= 0.0f && (aimedAtPoint || engine::Time::GameTime() < flippedAt + KICK_AGAIN_TIME))
        return;
    // The box stands on a child, made after this component.
    if (!box_)
        box_ = GetComponentInChildren<engine::BoxCollider>(true);
    if (BoardTouches())
        Flip();
}

void BoardFlip::Flip()
{
    Korvan* korvan = Korvan::Instance;
    const glm::vec3 riderVelocity = korvan->movement()->velocity;
    const glm::vec3 at = transform()->position();
    engine::Rigidbody* rb = attachable_->rb;
    const float g = Fall();
    flippedAt = engine::Time::GameTime();
    SessionTally::Add("board-flips");
    AttachPoint* point = Taker(*attachable_);
    aimedAtPoint = point != nullptr;
    if (!point) {
        // Kicked up and aside, away from the board's line.
        const glm::vec3 right = korvan->transform()->right();
        const float side = glm::dot(at - korvan->transform()->position(), right) < 0.0f ? -1.0f : 1.0f;
        rb->SetVelocity(riderVelocity + glm::vec3(0.0f, KICK_UP, 0.0f) + right * (side * KICK_ASIDE));
        rb->SetAngularVelocity(korvan->transform()->forward() * (-side * TWO_PI));
        SessionTally::Add("board-flips.kicked");
        return;
    }
    // Up to flipHeight over the point, then down onto it: the rise sets the
    // vertical speed, the whole flight the time the homing has to close on
    // the point.
    const glm::vec3 target = point->transform()->position();
    const float rise = std::max(0.1f, target.y + flipHeight - at.y);
    const float fall = std::max(0.0f, flipHeight - LAND_ABOVE_POINT);
    const float up = std::sqrt(2.0f * g * rise);
    const float flight = up / g + std::sqrt(2.0f * fall / g);
    aim_ = point;
    landsAt_ = flippedAt + flight;
    footToMass_ = rb->worldCenterOfMass().y - at.y;
    rb->SetVelocity(Flat(riderVelocity) + Flat(target - rb->worldCenterOfMass()) / flight + glm::vec3(0.0f, up, 0.0f));
    // One somersault over the rider's right axis, landing about upright.
    rb->SetAngularVelocity(korvan->transform()->right() * (TWO_PI / flight));
}

void BoardFlip::Home()
{
    const float now = engine::Time::GameTime();
    // The point must still be one of the player's (a new rider body takes
    // new points).
    const Rider* rider = Korvan::Instance->rider();
    if (!rider || std::find(rider->attachPoints.begin(), rider->attachPoints.end(), aim_) == rider->attachPoints.end())
        aim_ = nullptr;
    if (!aim_ || now > landsAt_ + HOMING_GRACE || !aim_->gameObject()->activeInHierarchy()) {
        aim_ = nullptr; // missed: it falls where it falls
        return;
    }
    engine::Rigidbody* rb = attachable_->rb;
    const float g = Fall();
    const float left = std::max(HOMING_MIN_TIME, landsAt_ - now);
    // The point's sphere is tested where the rider was as the physics step
    // began, the prop where it is after it: aim one step's ride behind the
    // point, so the two meet in the step that brings it down. Straight on,
    // the arc is the one the flip began; a rider who steers or jumps
    // meanwhile bends it.
    const glm::vec3 riderVelocity = Flat(Korvan::Instance->movement()->velocity);
    glm::vec3 goal = aim_->transform()->position() - riderVelocity * engine::Time::FixedDeltaTime();
    goal.y += LAND_ABOVE_POINT + footToMass_;
    const glm::vec3 from = rb->worldCenterOfMass();
    const glm::vec3 across = Flat(goal - from);
    const float up = (goal.y - from.y) / left + 0.5f * g * left;
    rb->SetVelocity(riderVelocity + across / left + glm::vec3(0.0f, up, 0.0f));
}

void BoardFlip::Update()
{
    if (!countedWorn_ && aimedAtPoint && attachable_ && attachable_->isAttached && attachable_->attachPoint) {
        countedWorn_ = true;
        SessionTally::Add("board-flips.worn");
    }
}

} // namespace korvan

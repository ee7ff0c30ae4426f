/*
 * Places a rider model once, in the same way as IntroBoard, but takes its height from the board
 * that the shot names.
 */
#include "flow/IntroRider.h"

#include "flow/IntroBoard.h"
#include "flow/IntroShot.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "shop/BoardSkin.h"
#include "shop/Costume.h"

namespace korvan {

void IntroRider::Awake()
{
    costume = gameObject()->GetComponentInParent<Costume>(true);
    shot = gameObject()->GetComponentInParent<IntroShot>(true);
}

void IntroRider::Start()
{
    StartTask(Place());
}

float IntroRider::StandingHeight(const IntroShot* shot)
{
    const IntroBoard* b = shot ? shot->board : nullptr;
    // A deck 0.02 high on trucks 0.1 high gives 0.02 + 0.05 = 0.07; without a board the rider is
    // not raised.
    return b && b->board ? b->board->deck.height + b->board->trucks.height * 0.5f : 0.0f;
}

engine::Task IntroRider::Place()
{
    co_await engine::WaitSeconds(delay);
    engine::Transform* t = transform();
    t->SetLocalPosition(t->localPosition() + glm::vec3(0.0f, StandingHeight(shot), 0.0f) + offset);
}

} // namespace korvan

/*
 * Places a board model once: Start launches Place, which waits out the delay and then shifts the
 * transform from wherever it stands.
 */
#include "flow/IntroBoard.h"

#include "flow/IntroShot.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "shop/BoardSkin.h"

namespace korvan {

void IntroBoard::Awake()
{
    board = gameObject()->GetComponent<BoardSkin>();
    shot = gameObject()->GetComponentInParent<IntroShot>(true);
}

void IntroBoard::Start()
{
    StartTask(Place());
}

float IntroBoard::HalfTruckHeight(const IntroShot* shot)
{
    // Each pointer on the way may be null, and the height is then 0.
    const IntroBoard* b = shot ? shot->board : nullptr;
    return b && b->board ? b->board->trucks.height * 0.5f : 0.0f;
}

engine::Task IntroBoard::Place()
{
    co_await engine::WaitSeconds(delay);
    engine::Transform* t = transform();
    // The height is read after the wait. Trucks 0.1 high raise the board by 0.05.
    t->SetLocalPosition(t->localPosition() + glm::vec3(0.0f, HalfTruckHeight(shot), 0.0f) + offset);
    if (flipBoard) {
        glm::vec3 e = t->localEulerAngles();
        e.y += 180.0f;
        t->SetLocalEulerAngles(e);
    }
}

} // namespace korvan

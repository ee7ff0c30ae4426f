#include "flow/ScriptedTour.h"

#include <string_view>

#include "core/SessionTally.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/RectTransform.h"

namespace korvan {

namespace {
// A step's stand-in path for the shop's first pack row.
constexpr const char* FIRST_PACK = "<first pack>";
} // namespace

const ScriptedTour::Step ScriptedTour::STEPS[] = {
    // The home stage's rider, turned round by a drag across it.
    {Kind::DragRider, nullptr, {300.0f, 0.0f}},
    // A drag along the costume picker's head row steps through its items.
    {Kind::Click, "Home/Front/Tabs/Me"},
    {Kind::Drag, "Me/Costumes/Selection/Controls/Head", {-260.0f, 0.0f}, true},
    {Kind::Click, "Me/Back"},
    // The settings: restore the purchases, then the maker's page (its last
    // game picked, which scrolls it into view, and its list dragged back)
    // and the credits.
    {Kind::Click, "Home/Front/Settings"},
    {Kind::Click, "Home/Settings/Grid/RestorePurchases", {}, true},
    {Kind::Click, "Home/Settings/Grid/Promo/MoreGames", {}, true},
    {Kind::Click, "Home/Zindle/Scroll View/Viewport/Content/PB", {}, true},
    {Kind::Drag, "Home/Zindle/Scroll View", {0.0f, -200.0f}, true},
    {Kind::Click, "Home/Zindle/Back", {}, true},
    {Kind::Click, "Home/Settings/Grid/Promo/Credits", {}, true},
    {Kind::Click, "Home/Credits/Back", {}, true},
    {Kind::Click, "Home/Settings/Back"},
    // The shop's first pack (its list dragged up to bring the packs under
    // its products into view), on the pack screen, whose Back goes home.
    {Kind::Click, "Home/Front/Tabs/Shop"},
    {Kind::Drag, "Shop/Scroll View", {0.0f, 600.0f}, true},
    {Kind::Click, FIRST_PACK, {}, true},
    {Kind::Click, "PackScreen/Back", {}, true},
};
const size_t ScriptedTour::STEP_COUNT = sizeof(STEPS) / sizeof(STEPS[0]);

bool ScriptedTour::Middle(engine::GameObject* root, const char* path, glm::vec2& at)
{
    engine::Transform* t = root ? root->transform()->Find(path) : nullptr;
    auto* rect = t && t->gameObject()->activeInHierarchy() ? t->gameObject()->GetComponent<engine::RectTransform>()
                                                           : nullptr;
    if (!rect)
        return false;
    const auto corners = rect->GetWorldCorners();
    at = {(corners[0].x + corners[2].x) * 0.5f, (corners[0].y + corners[2].y) * 0.5f};
    return true;
}

bool ScriptedTour::RiderOnScreen(glm::vec2& at)
{
    const engine::GameObject* stage = engine::GameObject::Find("HomeModels");
    const engine::Camera* camera = engine::Camera::main();
    if (!stage || !camera || !stage->activeInHierarchy())
        return false;
    // The middle of the rider's touch box, a metre up.
    const glm::vec3 p = camera->WorldToScreenPoint(stage->transform()->position() + glm::vec3(0.0f, 1.0f, 0.0f));
    if (p.z <= 0.0f)
        return false;
    at = {p.x, p.y};
    return true;
}

bool ScriptedTour::FirstPack(engine::GameObject* screens, glm::vec2& at)
{
    // The shop's rows stand in its list's content, packs named Pack0, Pack1...
    engine::Transform* shop = screens ? screens->transform()->Find("Shop") : nullptr;
    engine::Transform* viewport = shop && shop->gameObject()->activeInHierarchy() ? shop->Find("Scroll View/Viewport")
                                                                                   : nullptr;
    auto* view = viewport ? viewport->gameObject()->GetComponent<engine::RectTransform>() : nullptr;
    if (!view)
        return false;
    const auto corners = view->GetWorldCorners();
    for (engine::Transform* row : viewport->GetComponentsInChildren<engine::Transform>(false)) {
        if (row->gameObject()->name() != "Pack0")
            continue;
        // Only once the list shows it.
        return Middle(row->gameObject(), "Buy", at) && at.x > corners[0].x && at.x < corners[2].x &&
               at.y > corners[0].y && at.y < corners[2].y;
    }
    return false;
}

void ScriptedTour::Press(glm::vec2 at)
{
    pointer_ = at;
    input_.FeedMouseMove(at);
    input_.FeedMouseButton(0, true);
    pressed_ = true;
}

bool ScriptedTour::DragOn()
{
    if (dragLeft_ <= 0)
        return true;
    pointer_ += dragStep_;
    input_.FeedMouseMove(pointer_);
    if (--dragLeft_ > 0)
        return false;
    // Held still a frame at the end would stop the coast: let go at once.
    input_.FeedMouseButton(0, false);
    pressed_ = false;
    return true;
}

bool ScriptedTour::Begin(engine::GameObject* screens)
{
    const Step& s = STEPS[step_];
    glm::vec2 at{0.0f};
    switch (s.kind) {
    case Kind::DragRider:
        if (!RiderOnScreen(at))
            return false;
        break;
    case Kind::Click:
    case Kind::Drag:
        if (s.path == std::string_view(FIRST_PACK) ? !FirstPack(screens, at) : !Middle(screens, s.path, at))
            return false;
        break;
    }
    Press(at);
    if (s.kind != Kind::Click) {
        dragLeft_ = DRAG_FRAMES;
        dragStep_ = s.move / static_cast<float>(DRAG_FRAMES);
    }
    waitUntil_ = frames_ + READ_FRAMES;
    return true;
}

bool ScriptedTour::Feed(engine::GameObject* screens)
{
    if (done_)
        return false;
    ++frames_;
    if (!screens || frames_ >= TOUR_FRAMES) {
        if (pressed_)
            input_.FeedMouseButton(0, false);
        pressed_ = false;
        done_ = true;
        return false;
    }
    if (dragLeft_ > 0) {
        DragOn();
        return true;
    }
    // A click lasts one frame.
    if (pressed_) {
        input_.FeedMouseButton(0, false);
        pressed_ = false;
    }
    if (frames_ == 1) {
        SessionTally::Add("front-end-tours");
        // The front page first, a moment after the last visit left it.
        waitUntil_ = frames_ + READ_FRAMES;
    }
    const engine::Transform* front = screens->transform()->Find("Home/Front");
    if (step_ == 0 && !(front && front->gameObject()->activeInHierarchy()))
        waitUntil_ = frames_ + READ_FRAMES;
    if (frames_ < waitUntil_)
        return true;
    while (step_ < STEP_COUNT && STEPS[step_].needsPrevious && skipped_)
        ++step_;
    if (step_ >= STEP_COUNT) {
        done_ = true;
        return false;
    }
    if (Begin(screens)) {
        skipped_ = false;
        stepFrames_ = 0;
        ++step_;
    } else if (++stepFrames_ >= STEP_PATIENCE) {
        // Not there (no pack on offer, say): on to the next.
        skipped_ = true;
        stepFrames_ = 0;
        ++step_;
    }
    return true;
}

} // namespace korvan

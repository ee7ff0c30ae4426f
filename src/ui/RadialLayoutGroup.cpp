/*
 * Recomputes the place and rotation of each counting child on every Update, so changes to the
 * children, the rectangle or the fields show up without a separate refresh call. CountingChildren
 * picks the children and their order, which sets their angles. Awake must have found a
 * RectTransform, since without one Update does nothing.
 */
#include "ui/RadialLayoutGroup.h"

#include <cmath>

#include "core/SessionTally.h"
#include "core/ZindleExtensions.h"
#include "engine/base/Mathf.h"
#include "engine/base/Quaternion.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/LayoutInterfaces.h"
#include "engine/ui/RectTransform.h"

namespace korvan {

void RadialLayoutGroup::RegisterFields(engine::ComponentFields<RadialLayoutGroup>& f)
{
    f.Field("arc", &RadialLayoutGroup::arc);
    f.Field("offset", &RadialLayoutGroup::offset);
    f.Field("alignToDirection", &RadialLayoutGroup::alignToDirection);
}

// Keeps the order of GetChildren. A child may carry several ignorers, and one that says to ignore
// it is enough to leave it out.
std::vector<engine::Transform*> RadialLayoutGroup::CountingChildren(const engine::Transform* parent)
{
    std::vector<engine::Transform*> out;
    for (engine::Transform* child : ZindleExtensions::GetChildren(parent, false)) {
        bool ignored = false;
        for (auto* ignorer : child->gameObject()->GetComponents<engine::ILayoutIgnorer>()) {
            if (ignorer->ignoreLayout())
                ignored = true;
        }
        if (!ignored)
            out.push_back(child);
    }
    return out;
}

void RadialLayoutGroup::Awake()
{
    rectTransform_ = GetComponent<engine::RectTransform>();
}

void RadialLayoutGroup::Update()
{
    engine::RectTransform* rect = rectTransform_.Get();
    if (!rect)
        return;
    glm::vec2 size = rect->rect().size();
    // Half the shorter side: a 200 by 100 rectangle gives a radius of 50. Child pivots lie on that
    // circle, so the children themselves may reach beyond the rectangle.
    float r = std::min(size.x, size.y) * 0.5f;
    std::vector<engine::Transform*> children = CountingChildren(transform());
    const size_t n = children.size();
    // The tally counts this group once, on the first frame that has a child to place, although the
    // layout runs every frame.
    if (n > 0 && !laidOut_) {
        laidOut_ = true;
        SessionTally::Add("layouts.radial");
    }
    for (size_t i = 0; i < n; ++i) {
        // Dividing by n rather than n - 1 keeps the last child off the first on a full circle.
        // Four children with arc 360 and offset 0 get 90, 0, -90 and -180 degrees: top, right,
        // bottom, left. With arc 180 and three children the angles are 90, 30 and -30, so the far
        // end of the arc stays empty.
        float angle = 90.0f + offset - arc * static_cast<float>(i) / static_cast<float>(n);
        float rad = angle * engine::Mathf::Deg2Rad;
        glm::vec3 dir(std::cos(rad), std::sin(rad), 0.0f);
        engine::Transform* child = children[i];
        glm::vec3 local = dir * r;
        if (auto* childRect = child->gameObject()->GetComponent<engine::RectTransform>()) {
            // A rectangle writes its pivot's place into the local position:
            // move its anchored position by what the placement lacks.
            glm::vec3 now = child->localPosition();
            childRect->SetAnchoredPosition(childRect->anchoredPosition() + glm::vec2(local.x - now.x, local.y - now.y));
        }
        // Set for plain transforms and rectangles alike; it also puts the child at depth 0, which
        // the anchored position does not cover.
        child->SetLocalPosition(glm::vec3(local.x, local.y, 0.0f));
        // Alignment turns the child's up axis to point outwards from the centre. Otherwise the
        // local rotation is reset each frame, so a rotation set elsewhere does not last.
        if (alignToDirection)
            child->SetRotation(engine::Quaternion::FromToRotation({0, 1, 0}, dir));
        else
            child->SetLocalRotation(engine::Quaternion::Identity());
    }
}

} // namespace korvan

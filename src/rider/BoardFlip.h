#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"

namespace engine {
class BoxCollider;
} // namespace engine

namespace korvan {

class AttachPoint;
class KorvanAttachable;

// A loose prop on the road (a traffic cone) that the player's board flicks
// up as it rides into it: the prop somersaults over the rider and comes
// down onto the rider's attach point of its kind, which draws it in (a cone
// worn as a hat). When no point of the rider would take it (one attachment
// is held already), the board kicks it up and aside instead. The board
// rides with its collisions off and the rider object's collider passes
// through loose debris, so the prop itself tells when the board's box
// reaches its own. Needs the prop's KorvanAttachable, rigid body and box.
class BoardFlip : public engine::Component {
public:
    // The kick when no point would take the prop: upward and sideways,
    // away from the board's line, on top of the rider's own velocity.
    static constexpr float KICK_UP = 4.0f;
    static constexpr float KICK_ASIDE = 3.0f;
    // Seconds between two kicks of a prop no point took.
    static constexpr float KICK_AGAIN_TIME = 1.0f;
    // The flight ends with the prop upright, its foot this far straight
    // above the point: inside the point's sphere, met from above.
    static constexpr float LAND_ABOVE_POINT = 0.55f;
    // How far past the deck's box the board still knocks a prop: the
    // wheels and the rider's feet stand out over its edges.
    static constexpr float KNOCK_MARGIN = 0.1f;

    // Height above the attach point the prop's foot rises to (template).
    float flipHeight = 1.2f;
    // Seconds, game time, of the last flip or kick (negative: none yet).
    float flippedAt = -1.0f;
    // The last flip went for an attach point (not a kick aside).
    bool aimedAtPoint = false;

    static void RegisterFields(engine::ComponentFields<BoardFlip>& f) { f.Field("flipHeight", &BoardFlip::flipHeight); }

    // The point of the player's rider that would take the attachable now,
    // or nullptr.
    static AttachPoint* Taker(const KorvanAttachable& attachable);
    // The player's board box overlaps the prop's box.
    bool BoardTouches() const;
    // Flicks the prop up onto the rider's point, or kicks it aside.
    void Flip();
    // One physics step of the flight onto the point: the prop keeps pace
    // with the rider and closes on the point by when it comes down, so a
    // rider who steers meanwhile still wears it.
    void Home();

    void Awake() override;
    void OnEnable() override;
    void Update() override;
    void FixedUpdate() override;

private:
    KorvanAttachable* attachable_ = nullptr;
    engine::BoxCollider* box_ = nullptr;
    AttachPoint* aim_ = nullptr;
    // Game time at which the flight comes down onto the point.
    float landsAt_ = 0.0f;
    // Height of the prop's centre of mass over its foot as it stands.
    float footToMass_ = 0.0f;
    bool countedWorn_ = false;
};

} // namespace korvan

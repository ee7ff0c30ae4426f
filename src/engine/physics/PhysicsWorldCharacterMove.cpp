/*
 * Moves a character controller's capsule by sweeping it through the world in Bullet space,
 * relative to origin_. A call first brings the transform and the origin up to date and pushes the
 * capsule out of overlaps. It then tries the motion as up, sideways and down passes, with the step
 * offset or without it, and keeps one attempt. The end of that attempt sets the collision flags,
 * the velocity and the transform. The receivers hear of the contacts only after that, and the
 * world may be released last.
 */
#include "engine/physics/PhysicsWorldImpl.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <unordered_map>

namespace engine {

// ---------------------------------------------------------------------------
// The character controller's move.

namespace {

// One blocking hit of a sweep. The height is taken at the moment of the hit because the capsule
// goes on moving, and its final centre could no longer tell which part was touched.
struct MoveContact {
    Collider* collider;
    glm::vec3 point; // Bullet space
    glm::vec3 normal;
    float height;    // of the point above the capsule's centre when met
};

// Decides what a hit does in slide: Up stops at the first one, Side treats ground too steep to
// stand on as an upright wall, and Down stops on standable ground but slides along steeper ground.
enum class Pass { Up, Side, Down };

} // namespace

// Does nothing and returns None when the controller is not in this world, has no Bullet object or
// is already inside a move.
CollisionFlags PhysicsWorld::MoveController(CharacterController& cc, const glm::vec3& motion) {
    if (cc.world_ != this || !cc.object_ || cc.inMove_) {
        return CollisionFlags::None;
    }
    std::vector<ControllerColliderHit> delivered;
    CollisionFlags flags = CollisionFlags::None;
    glm::vec3 delta(0.0f);
    {
        BusyScope busy(busy_);
        cc.inMove_ = true;
        // The full sync is skipped if one was made this frame, so the matrix check after it
        // catches a controller repositioned between two moves of the same frame.
        if (lastSyncFrame_ != Time::FrameCount()) {
            SyncTransforms();
        }
        const glm::mat4& matrix = cc.transform()->localToWorldMatrix();
        if (matrix != cc.syncedMatrix_) {
            cc.syncedMatrix_ = matrix;
            PlaceStandalone(cc);
        }
        // Must come before centre and start are read: both are relative to the origin, and a shift
        // after that would leave them measured from the old one.
        MaybeRebaseOrigin();

        QueryOptions options;
        options.hitTriggers = false;
        options.layerMask = Physics::GetLayerCollisionMask(cc.gameObject()->layer());
        const CharacterController* self = &cc;
        // Without the first two tests the capsule could be stopped by itself or by other colliders
        // on its own object. The options keep only a pointer to the filter, so it must outlive the
        // sweeps.
        const Filter filter = [self](const Collider& c) {
            return &c != self && c.gameObject() != self->gameObject() && !self->Ignores(&c) &&
                   Impl::DetectsCollisions(c);
        };
        options.filter = &filter;

        btCollisionObject& object = *cc.object_;
        const auto* capsule = static_cast<const btConvexShape*>(cc.shape_.get());
        glm::vec3 centre = ToGlm(object.getWorldTransform().getOrigin());
        const glm::vec3 start = centre;
        auto placeAt = [&](const glm::vec3& p) {
            btTransform t;
            t.setIdentity();
            t.setOrigin(ToBt(p));
            object.setWorldTransform(t);
        };

        // Push out of anything the capsule overlaps.
        if (cc.enableOverlapRecovery_) {
            // Pushing out of one collider can press into another, so overlaps are collected again
            // after each push, four times at most.
            for (int iteration = 0; iteration < 4; ++iteration) {
                placeAt(centre);
                Impl::PenetrationCollector collector(*this, options, &object);
                impl_->world.contactTest(&object, collector);
                if (collector.pushes.empty()) {
                    break;
                }
                glm::vec3 push(0.0f);
                for (const auto& p : collector.pushes) {
                    // Adds only the depth that earlier pushes have not covered. Two contacts with
                    // the same normal and depths 0.1 and 0.3 add 0.1, then 0.2, giving 0.3 and not
                    // 0.4.
                    const float already = glm::dot(push, p.normal);
                    if (already < p.depth) {
                        push += p.normal * (p.depth - already);
                    }
                }
                centre += push;
            }
        }

        const float skin = std::max(0.001f, cc.skinWidth_);
        // The smallest normal y that counts as standable. A limit of 45 degrees gives about 0.707,
        // so ground tilted by 30 degrees, with about 0.866, passes.
        const float walkable = std::cos(glm::radians(std::clamp(cc.slopeLimit_, 0.0f, 90.0f)));
        std::vector<MoveContact> contacts;
        const glm::vec3 moveDirection = glm::length(motion) > 0.0f ? glm::normalize(motion) : glm::vec3(0.0f);
        const float moveLength = glm::length(motion);

        // One sweep of the capsule; false when nothing is in the way.
        auto sweep = [&](const glm::vec3& from, const glm::vec3& dir, float distance, MoveContact& contact,
                         float& travelled) {
            btTransform a;
            a.setIdentity();
            a.setOrigin(ToBt(from));
            btTransform b;
            b.setIdentity();
            b.setOrigin(ToBt(from + dir * distance));
            Impl::SweepCollector collector(*this, options, distance, ToBt(dir), nullptr, nullptr);
            impl_->world.convexSweepTest(capsule, a, b, collector, 0);
            if (!collector.found) {
                return false;
            }
            travelled = collector.best.distance;
            contact.collider = collector.best.collider;
            contact.point = ToGlm(collector.bestPointLocal);
            contact.normal = collector.best.normal;
            return true;
        };

        // Collide and slide along `move`; returns the distance covered.
        auto slide = [&](glm::vec3& p, const glm::vec3& move, Pass pass, std::vector<MoveContact>& met,
                         bool* standing = nullptr) {
            glm::vec3 remaining = move;
            float covered = 0.0f;
            glm::vec3 lastNormal(0.0f);
            // Each round moves up to the next obstacle and turns the remaining motion along it.
            // Motion left after six rounds is dropped.
            for (int iteration = 0; iteration < 6; ++iteration) {
                const float len = glm::length(remaining);
                if (len < 1e-6f) {
                    break;
                }
                const glm::vec3 dir = remaining / len;
                MoveContact contact{};
                float hitDistance = 0.0f;
                // Looks one skin beyond the move, so that a surface just past its end keeps its
                // gap too. With a skin of 0.08 and a move of 1, a hit at 0.58 allows 0.5, one at
                // 1.05 allows 0.97, and one at 0.05 allows none.
                if (!sweep(p, dir, len + skin, contact, hitDistance)) {
                    p += remaining;
                    covered += len;
                    break;
                }
                const float travel = std::clamp(hitDistance - skin, 0.0f, len);
                p += dir * travel;
                covered += travel;
                contact.height = contact.point.y - p.y;
                met.push_back(contact);
                glm::vec3 n = contact.normal;
                if (pass == Pass::Up) {
                    break;
                }
                const bool canStand = n.y >= walkable;
                if (standing != nullptr) {
                    *standing = canStand;
                }
                if (pass == Pass::Down && canStand) {
                    break;
                }
                // With its normal flattened, a steep slope cannot turn sideways motion into a
                // climb. A purely vertical normal, such as that of a flat ceiling, leaves nothing
                // to slide along, so the pass ends.
                if (pass == Pass::Side && !canStand) {
                    n.y = 0.0f;
                    if (glm::dot(n, n) < 1e-8f) {
                        break;
                    }
                    n = glm::normalize(n);
                }
                glm::vec3 rest = dir * (len - travel);
                const float into = glm::dot(rest, n);
                if (into < 0.0f) {
                    rest -= n * into;
                }
                // Sliding along this surface would lead back into the previous one, so the motion
                // is kept to the line where both meet. Nearly parallel normals give no such line,
                // and the slide stops.
                if (glm::dot(lastNormal, lastNormal) > 0.0f && glm::dot(rest, lastNormal) < 0.0f) {
                    glm::vec3 crease = glm::cross(lastNormal, n);
                    if (glm::dot(crease, crease) < 1e-8f) {
                        break;
                    }
                    crease = glm::normalize(crease);
                    rest = crease * glm::dot(rest, crease);
                }
                lastNormal = n;
                if (glm::dot(rest, move) <= 0.0f) {
                    break;
                }
                remaining = rest;
            }
            return covered;
        };

        // Up (the rise, plus the step offset when stepping), sideways, then
        // down (the fall, plus whatever the step raised).
        struct Attempt {
            glm::vec3 end{0.0f};
            std::vector<MoveContact> contacts;
            float sideways = 0.0f;
            // Raised by the step and put down on ground too steep to stand on.
            bool steppedOntoSteep = false;
        };
        const float rise = std::max(motion.y, 0.0f);
        const float fall = std::max(-motion.y, 0.0f);
        const glm::vec3 sideways(motion.x, 0.0f, motion.z);
        const float sidewaysLength = glm::length(sideways);
        auto attempt = [&](bool stepping) {
            Attempt a;
            glm::vec3 p = centre;
            const float up = rise + (stepping ? cc.stepOffset_ : 0.0f);
            float stepped = 0.0f;
            if (up > 0.0f) {
                const float climbed = slide(p, glm::vec3(0.0f, up, 0.0f), Pass::Up, a.contacts);
                // Only the height really gained by the step is taken back later. With no rise, a
                // step offset of 0.3 and a ceiling that allows 0.2, stepped is 0.2.
                stepped = std::max(0.0f, climbed - rise);
            }
            if (sidewaysLength > 0.0f) {
                const glm::vec3 before = p;
                slide(p, sideways, Pass::Side, a.contacts);
                // Measured along the wanted direction, so that distance slid across it along a
                // wall does not count as progress when attempts are compared.
                a.sideways = glm::dot(p - before, sideways / sidewaysLength);
            }
            const float down = stepped + fall;
            if (down > 0.0f) {
                const size_t before = a.contacts.size();
                bool standing = false;
                slide(p, glm::vec3(0.0f, -down, 0.0f), Pass::Down, a.contacts, &standing);
                // The last ground met decides standing. Meeting nothing on the way down leaves the
                // character in the air, which does not count as steep.
                a.steppedOntoSteep = stepped > 0.0f && a.contacts.size() > before && !standing;
            }
            a.end = p;
            return a;
        };

        Attempt chosen;
        chosen.end = centre;
        // Shorter moves skip the sweeps, but the overlap push still applies, and the flags and
        // velocity are still renewed.
        if (moveLength >= cc.minMoveDistance_ && moveLength > 0.0f) {
            const bool stepping = sidewaysLength > 1e-6f && cc.stepOffset_ > 0.0f;
            chosen = attempt(stepping);
            if (stepping && chosen.steppedOntoSteep) {
                // A step may not climb onto a slope steeper than the limit.
                chosen = attempt(false);
            } else if (stepping && chosen.sideways < sidewaysLength - 1e-4f) {
                // Blocked while raised (a low ceiling, a wall): the plain
                // move may get further.
                Attempt plain = attempt(false);
                if (plain.sideways > chosen.sideways + 1e-4f) {
                    chosen = std::move(plain);
                }
            }
        }
        centre = chosen.end;
        contacts = std::move(chosen.contacts);

        // What was touched, by where on the capsule.
        const float half = std::max(cc.height_ * 0.5f - cc.radius_, 0.0f);
        std::vector<Collider*> seen;
        for (const MoveContact& c : contacts) {
            const float relative = c.height;
            if (relative <= -half + 1e-4f) {
                flags |= CollisionFlags::Below;
            } else if (relative >= half - 1e-4f) {
                flags |= CollisionFlags::Above;
            } else {
                flags |= CollisionFlags::Sides;
            }
            if (std::find(seen.begin(), seen.end(), c.collider) != seen.end()) {
                continue;
            }
            seen.push_back(c.collider);
            ControllerColliderHit hit;
            hit.controller = &cc;
            hit.collider = c.collider;
            hit.point = c.point + origin_;
            hit.normal = c.normal;
            hit.moveDirection = moveDirection;
            hit.moveLength = moveLength;
            delivered.push_back(hit);
        }

        placeAt(centre);
        // The sweeps leave the object where it was, and the broadphase would go on finding it
        // there without a new bounding box.
        impl_->world.updateSingleAabb(&object);
        delta = centre - start;
        cc.collisionFlags_ = flags;
        const float dt = Time::DeltaTime();
        cc.velocity_ = dt > 0.0f ? delta / dt : glm::vec3(0.0f);
        if (delta != glm::vec3(0.0f)) {
            // Placed from the exact capsule position each time, so float
            // rounding far from the origin never piles up over many moves.
            Transform* t = cc.transform();
            const glm::vec3 offset = t->rotation() * (t->lossyScale() * cc.center_);
            t->SetPosition(origin_ + (centre - offset));
        }
        // Stores the matrix just written, so that the next check does not take this move for an
        // outside change. With inMove_ cleared, a receiver may call Move again.
        cc.syncedMatrix_ = cc.transform()->localToWorldMatrix();
        cc.inMove_ = false;
    }

    // The receivers hear of the contacts once the move is complete. They may
    // switch off everything in the world; it is let go only afterwards.
    if (!delivered.empty()) {
        BusyScope busy(busy_);
        Ref<CharacterController> alive(&cc);
        for (const ControllerColliderHit& hit : delivered) {
            // A receiver may destroy or deactivate the controller, which drops the remaining hits.
            // The reference is tested first because cc cannot be used once it is gone.
            if (!alive || !cc.gameObject()->activeInHierarchy()) {
                break;
            }
            for (ControllerColliderHitReceiver* receiver :
                 cc.gameObject()->GetComponents<ControllerColliderHitReceiver>()) {
                receiver->OnControllerColliderHit(hit);
            }
        }
    }
    // Comes last because it may drop this world; the flags returned are a local.
    ReleaseIfEmpty();
    return flags;
}

} // namespace engine

/*
 * Turns Bullet's contact manifolds into enter, stay and exit calls on game objects. GatherContacts
 * lists the pairs touching after a step, matches them with the stored list of the step before and
 * queues the differences as events, exits last. Each stored pair remembers, for either side,
 * whether it has heard an enter, and a later stay or exit depends on that. EndContactsOf takes
 * pairs out of the same list when a collider leaves, possibly from inside a handler, so the list
 * is searched again before an enter or stay is delivered.
 */
#include "engine/physics/PhysicsWorldImpl.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <unordered_map>

namespace engine {

// ---------------------------------------------------------------------------
// Contacts.

namespace {

// Ordering the two addresses first gives the same key for (a, b) and (b, a), since a pair may come
// back with its sides swapped. The key is a hash and can collide, so a match still has to be
// confirmed by comparing the pointers.
uint64_t PairKey(const Collider* a, const Collider* b) {
    const auto x = reinterpret_cast<uintptr_t>(a);
    const auto y = reinterpret_cast<uintptr_t>(b);
    const uintptr_t lo = std::min(x, y);
    const uintptr_t hi = std::max(x, y);
    return static_cast<uint64_t>(lo) * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(hi);
}

Rigidbody* ContactBody(const Collider& c) { return c.attachedRigidbody(); }


} // namespace

// Works in two phases: the pairs leave the stored list first, and the exits go out afterwards from
// a local list. A handler that changes contacts therefore cannot disturb the loop. Only the other
// side is told, not the collider that leaves.
void PhysicsWorld::EndContactsOf(const Collider& collider) {
    std::vector<ContactPair> ended;
    auto& list = impl_->contacts;
    for (size_t i = 0; i < list.size();) {
        if (list[i].a == &collider || list[i].b == &collider) {
            // Only a side that heard the enter hears the exit.
            const bool otherHeard = list[i].a == &collider ? list[i].reportedB : list[i].reportedA;
            if (otherHeard) {
                ended.push_back(std::move(list[i]));
            }
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    for (const ContactPair& pair : ended) {
        Collider* other = pair.a == &collider ? pair.b : pair.a;
        if (other->world_ == nullptr) {
            continue;
        }
        // The collider's own object is told, and also the object of its body when that is a
        // different one, as with a collider on a child of the body.
        GameObject* targets[2] = {other->gameObject(), nullptr};
        Rigidbody* rb = ContactBody(*other);
        if (rb != nullptr && rb->gameObject() != other->gameObject()) {
            targets[1] = rb->gameObject();
        }
        for (GameObject* target : targets) {
            if (target == nullptr) {
                continue;
            }
            if (pair.trigger) {
                Contacts::SendTriggerExit(*target, const_cast<Collider&>(collider));
            } else {
                Collision col;
                col.collider = const_cast<Collider*>(&collider);
                col.rigidbody = ContactBody(collider);
                col.gameObject = collider.gameObject();
                col.transform = col.rigidbody != nullptr ? col.rigidbody->transform() : collider.transform();
                Contacts::SendCollisionExit(*target, col);
            }
        }
    }
}

void PhysicsWorld::GatherContacts() {
    std::vector<ContactPair> current;
    const float offset = Physics::defaultContactOffset;
    const int manifolds = impl_->dispatcher.getNumManifolds();
    for (int m = 0; m < manifolds; ++m) {
        btPersistentManifold* manifold = impl_->dispatcher.getManifoldByIndexInternal(m);
        const btCollisionObject* objectA = manifold->getBody0();
        const btCollisionObject* objectB = manifold->getBody1();
        // A pair with both sides asleep stays in the list, so it gets no exit, but it causes no
        // stay events until one of them wakes.
        const bool awake = objectA->isActive() || objectB->isActive();
        const size_t first = current.size();
        for (int p = 0; p < manifold->getNumContacts(); ++p) {
            const btManifoldPoint& pt = manifold->getContactPoint(p);
            Collider* ca = ResolveCollider(objectA, pt.m_index0);
            Collider* cb = ResolveCollider(objectB, pt.m_index1);
            if (ca == nullptr || cb == nullptr || ca->world_ != this || cb->world_ != this) {
                continue;
            }
            const bool trigger = ca->isTrigger_ || cb->isTrigger_;
            // Triggers need real touch or overlap, while solid pairs already count within the
            // contact offset. With an offset of 0.01, a point 0.005 apart counts for solids but
            // not for a trigger.
            if (pt.getDistance() > (trigger ? 0.0f : offset)) {
                continue;
            }
            ContactPair* pair = nullptr;
            // One manifold can hold points of several collider pairs when a body has several
            // colliders. The search starts at the first pair added for this manifold.
            for (size_t i = first; i < current.size(); ++i) {
                if (current[i].a == ca && current[i].b == cb) {
                    pair = &current[i];
                    break;
                }
            }
            if (pair == nullptr) {
                current.push_back(ContactPair{});
                pair = &current.back();
                pair->a = ca;
                pair->b = cb;
                pair->trigger = trigger;
                pair->awake = awake;
            }
            if (!trigger) {
                ContactPoint cp;
                cp.point = (ToGlm(pt.getPositionWorldOnA()) + ToGlm(pt.getPositionWorldOnB())) * 0.5f + origin_;
                // Bullet's normal on B points from B towards A, so the normal times the applied
                // impulse is the push on A. Impulses of all the pair's points are summed.
                cp.normal = ToGlm(pt.m_normalWorldOnB);
                cp.separation = static_cast<float>(pt.getDistance());
                cp.thisCollider = ca;
                cp.otherCollider = cb;
                pair->points.push_back(cp);
                pair->impulseOnA += cp.normal * static_cast<float>(pt.getAppliedImpulse());
            }
        }
    }

    // Compare with the step before.
    std::vector<ContactPair> previous = std::move(impl_->contacts);
    std::unordered_map<uint64_t, size_t> index;
    index.reserve(previous.size());
    for (size_t i = 0; i < previous.size(); ++i) {
        index.emplace(PairKey(previous[i].a, previous[i].b), i);
    }
    std::vector<bool> seen(previous.size(), false);
    enum class Kind { Enter, Stay, Exit };
    struct Event {
        Kind kind;
        size_t pair; // index into current (enter, stay) or previous (exit)
    };
    std::vector<Event> events;
    for (size_t i = 0; i < current.size(); ++i) {
        auto it = index.find(PairKey(current[i].a, current[i].b));
        bool matched = false;
        if (it != index.end()) {
            const ContactPair& old = previous[it->second];
            // Carries the heard flags over to the new entry. If the sides have swapped since the
            // last step, the flags swap too; otherwise one side would inherit what the other had
            // heard.
            if (old.a == current[i].a && old.b == current[i].b) {
                matched = true;
                current[i].reportedA = old.reportedA;
                current[i].reportedB = old.reportedB;
            } else if (old.a == current[i].b && old.b == current[i].a) {
                matched = true;
                current[i].reportedA = old.reportedB;
                current[i].reportedB = old.reportedA;
            }
            if (matched) {
                seen[it->second] = true;
            }
        }
        if (!matched) {
            events.push_back({Kind::Enter, i});
        } else if (current[i].awake) {
            events.push_back({Kind::Stay, i});
        }
    }
    for (size_t i = 0; i < previous.size(); ++i) {
        if (!seen[i]) {
            events.push_back({Kind::Exit, i});
        }
    }
    // Stored as a copy: the events index into current and previous, which must stay unchanged
    // while handlers add or remove entries in the stored list.
    impl_->contacts = current;

    // A controller gives the velocity of its last move and a collider without a body gives zero.
    // Dynamic bodies use the velocity from before the step, because the solver has already changed
    // Bullet's own by now. If self fell at (0, -5, 0) onto something at rest, the relative
    // velocity is (0, 5, 0).
    auto velocityOf = [](const Collider& c) -> glm::vec3 {
        if (c.IsCharacterController()) {
            return static_cast<const CharacterController&>(c).velocity();
        }
        const Rigidbody* b = Impl::OwnerBody(c);
        if (b == nullptr || !b->body_) {
            return glm::vec3(0.0f);
        }
        return b->isKinematic_ ? ToGlm(b->body_->getLinearVelocity()) : b->preStepVelocity_;
    };
    auto deliver = [&](Kind kind, const ContactPair& pair, bool fromA) {
        Collider& self = fromA ? *pair.a : *pair.b;
        Collider& other = fromA ? *pair.b : *pair.a;
        GameObject* targets[2] = {self.gameObject(), nullptr};
        Rigidbody* rb = ContactBody(self);
        if (rb != nullptr && rb->gameObject() != self.gameObject()) {
            targets[1] = rb->gameObject();
        }
        Collision col;
        if (!pair.trigger) {
            col.collider = &other;
            col.rigidbody = ContactBody(other);
            col.gameObject = other.gameObject();
            col.transform = col.rigidbody != nullptr ? col.rigidbody->transform() : other.transform();
            col.relativeVelocity = velocityOf(other) - velocityOf(self);
            // An exit has no current contact, so its impulse and points keep their defaults. The
            // points are stored as A sees them; for B the normal, the impulse and the two
            // colliders are turned round, so (0, 1, 0) becomes (0, -1, 0).
            if (kind != Kind::Exit) {
                col.impulse = fromA ? pair.impulseOnA : -pair.impulseOnA;
                col.contacts = pair.points;
                if (!fromA) {
                    for (ContactPoint& cp : col.contacts) {
                        cp.normal = -cp.normal;
                        std::swap(cp.thisCollider, cp.otherCollider);
                    }
                }
            }
        }
        for (GameObject* target : targets) {
            if (target == nullptr) {
                continue;
            }
            if (pair.trigger) {
                switch (kind) {
                case Kind::Enter: Contacts::SendTriggerEnter(*target, other); break;
                case Kind::Stay: Contacts::SendTriggerStay(*target, other); break;
                case Kind::Exit: Contacts::SendTriggerExit(*target, other); break;
                }
            } else {
                switch (kind) {
                case Kind::Enter: Contacts::SendCollisionEnter(*target, col); break;
                case Kind::Stay: Contacts::SendCollisionStay(*target, col); break;
                case Kind::Exit: Contacts::SendCollisionExit(*target, col); break;
                }
            }
        }
    };

    // The pair as it stands now, or nullptr once a handler has ended it.
    auto livePair = [&](const ContactPair& pair) -> ContactPair* {
        for (ContactPair& p : impl_->contacts) {
            if (p.a == pair.a && p.b == pair.b) {
                return &p;
            }
        }
        return nullptr;
    };
    // Handlers may end touches, switch colliders off or bring them back while
    // the events go out: each side hears an enter only while the pair still
    // touches, and an exit only after its enter, so that no side is left
    // believing it still touches something.
    for (const Event& e : events) {
        const ContactPair& pair = e.kind == Kind::Exit ? previous[e.pair] : current[e.pair];
        for (const bool fromA : {true, false}) {
            if (e.kind == Kind::Exit) {
                const Collider& self = fromA ? *pair.a : *pair.b;
                // A side that has left this world, or never heard the enter, gets no exit.
                if (self.world_ == this && (fromA ? pair.reportedA : pair.reportedB)) {
                    deliver(Kind::Exit, pair, fromA);
                }
                continue;
            }
            // Looked up separately for either side, because the handler called for A may have
            // ended the pair before B's turn.
            ContactPair* live = livePair(pair);
            if (live == nullptr) {
                break; // ended meanwhile; the exits went out then
            }
            bool& heard = fromA ? live->reportedA : live->reportedB;
            const Kind kind = heard ? e.kind : Kind::Enter;
            // Set before the call, so that if the handler switches a collider off, EndContactsOf
            // knows this side is owed an exit. After the call the reference may be dangling, since
            // the handler can erase entries; for the same reason deliver gets the pair from the
            // copy.
            heard = true;
            deliver(kind, pair, fromA);
        }
    }
}

} // namespace engine

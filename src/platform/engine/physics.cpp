#include "platform/engine/physics.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <optional>
#include <string>

#include "platform/base/log.h"

namespace {
constexpr float kPi = 3.14159265358979323846f;
constexpr float kMinExtent = 0.01f;  // smaller shapes are degenerate for Box2D

float Radians(float degrees) {
    return degrees * kPi / 180.0f;
}
float Degrees(float radians) {
    return radians * 180.0f / kPi;
}

Collider* ColliderOf(b2Fixture* fixture) {
    return reinterpret_cast<Collider*>(fixture->GetUserData().pointer);
}

float Extent(float value, const SceneObject& object) {
    if (value >= kMinExtent) return value;
    Log::Error("collider of " + object.Name() + " has size " + std::to_string(value) + "; using " +
               std::to_string(kMinExtent));
    return kMinExtent;
}
}  // namespace

/// One Box2D body with the colliders it carries.
struct PhysicsBody {
    PhysicsWorld* world = nullptr;
    b2Body* body = nullptr;
    SceneObject* object = nullptr;
    RigidBody* rigidBody = nullptr;  // null: a lone collider's body that follows its transform
    std::vector<Collider*> colliders;
    std::uint64_t revision = 0;   // the transform revision the body last agreed with
    b2Vec2 agreedPosition{0, 0};  // where body and transform last agreed
    float agreedAngle = 0;
    std::size_t index = 0;  // place in Impl::bodies
};

struct PhysicsWorld::Impl : b2ContactListener {
    explicit Impl(PhysicsWorld& owner) : owner(owner) { Renew(); }

    /// A fresh Box2D world, for bodies that enter an empty one. Box2D's world remembers what it
    /// held (freed proxy ids, the broadphase tree, the last step's length), and pairs are found in
    /// an order that depends on them: a new scene's bodies must meet in the same order whatever
    /// scenes came before, so that a flight replays to the bit.
    void Renew() {
        world.emplace(b2Vec2(0, PhysicsWorld::kGravityY));
        world->SetContactListener(this);
    }

    // Called by Box2D inside Step; the world is locked, so the event is only kept.
    void BeginContact(b2Contact* contact) override {
        b2Fixture* fa = contact->GetFixtureA();
        b2Fixture* fb = contact->GetFixtureB();
        Collider* a = ColliderOf(fa);
        Collider* b = ColliderOf(fb);
        if (!fa->IsSensor() && !fb->IsSensor()) {
            owner.gathered_.push_back({a, b, false});
            return;
        }
        if (fa->IsSensor()) owner.gathered_.push_back({a, b, true});
        if (fb->IsSensor()) owner.gathered_.push_back({b, a, true});
    }

    PhysicsWorld& owner;
    std::optional<b2World> world;
    std::vector<std::unique_ptr<PhysicsBody>> bodies;
};

// --- RigidBody ------------------------------------------------------------------------------------

RigidBody::~RigidBody() {
    if (body_) body_->world->RemoveRigidBody(*this);
}

void RigidBody::ActiveChanged(bool active) {
    if (active)
        GetEngine().Physics().AddRigidBody(*this);
    else
        GetEngine().Physics().RemoveRigidBody(*this);
}

void RigidBody::SetKinematic(bool kinematic) {
    kinematic_ = kinematic;
    if (kinematic) velocity_ = {};
    if (!body_) return;
    b2Body* b = body_->body;
    b->SetType(kinematic ? b2_kinematicBody : b2_dynamicBody);
    if (kinematic) {
        // Box2D keeps a kinematic body moving at its velocity; frozen means still.
        b->SetLinearVelocity(b2Vec2(0, 0));
        b->SetAngularVelocity(0);
    }
}

void RigidBody::SetUseGravity(bool useGravity) {
    useGravity_ = useGravity;
    if (body_) body_->body->SetGravityScale(useGravity ? 1.0f : 0.0f);
}

void RigidBody::SetFixedRotation(bool fixedRotation) {
    fixedRotation_ = fixedRotation;
    if (body_) body_->body->SetFixedRotation(fixedRotation);
}

Vec3 RigidBody::Velocity() const {
    if (!body_) return velocity_;
    b2Vec2 v = body_->body->GetLinearVelocity();
    return {v.x, v.y, 0};
}

void RigidBody::SetVelocity(Vec3 velocity) {
    if (kinematic_) return;  // only the game moves a kinematic body, by position
    velocity_ = {velocity.x, velocity.y, 0};
    if (body_) body_->body->SetLinearVelocity(b2Vec2(velocity.x, velocity.y));
}

Vec3 RigidBody::Position() const {
    Vec3 p = Object().transform().Position();
    if (!body_) return p;
    b2Vec2 b = body_->body->GetPosition();
    return {b.x, b.y, p.z};
}

void RigidBody::SetPosition(Vec3 position) {
    Transform& t = Object().transform();
    t.SetPosition(position);
    if (!body_) return;
    b2Body* b = body_->body;
    b->SetTransform(b2Vec2(position.x, position.y), b->GetAngle());
    body_->revision = t.Revision();
    body_->agreedPosition = b->GetPosition();
    body_->agreedAngle = b->GetAngle();
}

Vec3 RigidBody::Rotation() const {
    return Object().transform().Euler();
}

void RigidBody::SetRotation(Vec3 eulerDegrees) {
    Transform& t = Object().transform();
    t.SetEuler(eulerDegrees);
    if (!body_) return;
    b2Body* b = body_->body;
    b->SetTransform(b->GetPosition(), Radians(eulerDegrees.z));
    body_->revision = t.Revision();
    body_->agreedPosition = b->GetPosition();
    body_->agreedAngle = b->GetAngle();
}

// --- Collider -------------------------------------------------------------------------------------

Collider::~Collider() {
    if (!world_) return;
    world_->RemoveCollider(*this);
    world_->Forget(*this);
}

void Collider::ActiveChanged(bool active) {
    wanted_ = active;
    world_ = &GetEngine().Physics();
    if (active)
        world_->AddCollider(*this);
    else
        world_->RemoveCollider(*this);
}

RigidBody* Collider::AttachedRigidBody() const {
    return host_ ? host_->rigidBody : nullptr;
}

// --- PhysicsWorld: bodies and fixtures ------------------------------------------------------------

PhysicsWorld::PhysicsWorld(Engine&) : impl_(std::make_unique<Impl>(*this)) {}

PhysicsWorld::~PhysicsWorld() {
    // Components that outlive the world only forget their bodies; b2World frees them.
    for (auto& pb : impl_->bodies) {
        if (pb->rigidBody) pb->rigidBody->body_ = nullptr;
        for (Collider* c : pb->colliders) {
            c->host_ = nullptr;
            c->world_ = nullptr;
        }
    }
}

std::string PhysicsWorld::LibraryVersion() {
    return "Box2D " + std::to_string(b2_version.major) + "." + std::to_string(b2_version.minor) + "." +
           std::to_string(b2_version.revision);
}

std::size_t PhysicsWorld::BodyCount() const {
    return static_cast<std::size_t>(impl_->world->GetBodyCount());
}

namespace {
std::unique_ptr<PhysicsBody> MakeBody(PhysicsWorld& world, b2World& b2world, SceneObject& object,
                                      const b2BodyDef& def) {
    auto pb = std::make_unique<PhysicsBody>();
    pb->world = &world;
    pb->object = &object;
    pb->body = b2world.CreateBody(&def);
    pb->revision = object.transform().Revision();
    pb->agreedPosition = pb->body->GetPosition();
    pb->agreedAngle = pb->body->GetAngle();
    return pb;
}

b2BodyDef PlacedDef(const SceneObject& object) {
    b2BodyDef def;
    Vec3 p = object.transform().Position();
    def.position.Set(p.x, p.y);
    def.angle = Radians(object.transform().Euler().z);
    return def;
}
}  // namespace

void PhysicsWorld::AddRigidBody(RigidBody& rigidBody) {
    if (rigidBody.body_) return;
    SceneObject& object = rigidBody.Object();
    b2BodyDef def = PlacedDef(object);
    def.type = rigidBody.kinematic_ ? b2_kinematicBody : b2_dynamicBody;
    def.fixedRotation = rigidBody.fixedRotation_;
    def.gravityScale = rigidBody.useGravity_ ? 1.0f : 0.0f;
    def.allowSleep = false;  // a resting body must still feel an obstacle moved onto it
    if (!rigidBody.kinematic_) def.linearVelocity.Set(rigidBody.velocity_.x, rigidBody.velocity_.y);
    if (impl_->bodies.empty()) impl_->Renew();
    auto owned = MakeBody(*this, *impl_->world, object, def);
    PhysicsBody& pb = *owned;
    pb.rigidBody = &rigidBody;
    pb.index = impl_->bodies.size();
    impl_->bodies.push_back(std::move(owned));
    rigidBody.body_ = &pb;
    // Colliders that went in alone before their object's rigid body now ride on it.
    for (Collider* c : object.GetAll<Collider>()) {
        if (!c->wanted_) continue;
        if (c->host_) DestroyBody(*c->host_);
        BuildFixture(pb, *c);
    }
}

void PhysicsWorld::RemoveRigidBody(RigidBody& rigidBody) {
    if (!rigidBody.body_) return;
    if (!rigidBody.kinematic_) {
        b2Vec2 v = rigidBody.body_->body->GetLinearVelocity();
        rigidBody.velocity_ = {v.x, v.y, 0};
    }
    // Its colliders wait, still wanted, for the rigid body to come back with its object.
    DestroyBody(*rigidBody.body_);
}

void PhysicsWorld::AddCollider(Collider& collider) {
    if (collider.host_) return;
    SceneObject& object = collider.Object();
    if (RigidBody* rb = object.Get<RigidBody>()) {
        if (rb->body_) BuildFixture(*rb->body_, collider);
        return;  // otherwise the rigid body takes it in when it enters the world
    }
    b2BodyDef def = PlacedDef(object);
    def.type = b2_staticBody;
    if (impl_->bodies.empty()) impl_->Renew();
    auto owned = MakeBody(*this, *impl_->world, object, def);
    PhysicsBody& pb = *owned;
    pb.index = impl_->bodies.size();
    impl_->bodies.push_back(std::move(owned));
    BuildFixture(pb, collider);
}

void PhysicsWorld::RemoveCollider(Collider& collider) {
    if (!collider.host_) return;
    PhysicsBody& host = *collider.host_;
    if (host.rigidBody)
        DestroyFixture(host, collider);
    else
        DestroyBody(host);
}

void PhysicsWorld::BuildFixture(PhysicsBody& host, Collider& collider) {
    assert(!collider.host_);
    const SceneObject& object = collider.Object();
    Collider::ShapeKey key = collider.Key();
    b2Vec2 centre(key.x, key.y);
    b2PolygonShape box;
    b2CircleShape circle;
    b2FixtureDef def;
    if (dynamic_cast<const CircleCollider*>(&collider)) {
        circle.m_radius = Extent(key.a, object);
        circle.m_p = centre;
        def.shape = &circle;
    } else {
        box.SetAsBox(Extent(key.a, object) / 2, Extent(key.b, object) / 2, centre, 0);
        def.shape = &box;
    }
    def.density = 1;
    def.isSensor = key.trigger;
    def.userData.pointer = reinterpret_cast<uintptr_t>(&collider);
    host.body->CreateFixture(&def);
    host.colliders.push_back(&collider);
    collider.host_ = &host;
    collider.built_ = key;
    fresh_.push_back(&collider);
}

void PhysicsWorld::DestroyFixture(PhysicsBody& host, Collider& collider) {
    for (b2Fixture* f = host.body->GetFixtureList(); f; f = f->GetNext())
        if (ColliderOf(f) == &collider) {
            host.body->DestroyFixture(f);
            break;
        }
    std::erase(host.colliders, &collider);
    collider.host_ = nullptr;
}

void PhysicsWorld::DestroyBody(PhysicsBody& pb) {
    for (Collider* c : pb.colliders) c->host_ = nullptr;
    if (pb.rigidBody) pb.rigidBody->body_ = nullptr;
    impl_->world->DestroyBody(pb.body);
    auto& bodies = impl_->bodies;
    std::size_t at = pb.index;
    assert(at < bodies.size() && bodies[at].get() == &pb);
    if (at + 1 != bodies.size()) {
        bodies[at] = std::move(bodies.back());
        bodies[at]->index = at;
    }
    bodies.pop_back();  // frees pb
}

// --- PhysicsWorld: the step -----------------------------------------------------------------------

void PhysicsWorld::CarryIn() {
    if (!fresh_.empty()) {
        // Rebuilding may free a lone body and refills fresh_, so the list is taken first.
        std::vector<Collider*> fresh;
        fresh.swap(fresh_);
        for (Collider* c : fresh)
            if (c->host_ && c->Key() != c->built_) {
                RemoveCollider(*c);
                AddCollider(*c);
            }
    }
    for (auto& owned : impl_->bodies) {
        PhysicsBody& pb = *owned;
        const Transform& t = pb.object->transform();
        if (t.Revision() != pb.revision) {
            pb.revision = t.Revision();
            Vec3 p = t.Position();
            pb.body->SetTransform(b2Vec2(p.x, p.y), Radians(t.Euler().z));
            pb.agreedPosition = pb.body->GetPosition();
            pb.agreedAngle = pb.body->GetAngle();
        }
    }
}

void PhysicsWorld::WriteBack() {
    for (auto& owned : impl_->bodies) {
        PhysicsBody& pb = *owned;
        if (!pb.rigidBody) continue;
        b2Vec2 p = pb.body->GetPosition();
        float angle = pb.body->GetAngle();
        if (p == pb.agreedPosition && angle == pb.agreedAngle) continue;
        Transform& t = pb.object->transform();
        t.SetPosition({p.x, p.y, t.Position().z});
        if (angle != pb.agreedAngle) {
            Vec3 e = t.Euler();
            t.SetEuler({e.x, e.y, Degrees(angle)});
        }
        pb.agreedPosition = p;
        pb.agreedAngle = angle;
        pb.revision = t.Revision();
    }
}

namespace {
std::vector<Behaviour*> BehavioursOf(const SceneObject& object) {
    std::vector<Behaviour*> found;
    for (const auto& c : object.Components())
        if (auto* b = dynamic_cast<Behaviour*>(c.get())) found.push_back(b);
    return found;
}
}  // namespace

void PhysicsWorld::Deliver() {
    if (gathered_.empty()) return;
    delivering_.swap(gathered_);
    gathered_.clear();
    // A handler may switch objects off or freeze bodies; events name components, which live on
    // until the end of the frame, and each behaviour is asked whether it still listens.
    for (std::size_t i = 0; i < delivering_.size(); ++i) {
        Event e = delivering_[i];
        if (!e.a || !e.b) continue;
        ++eventsDelivered_;
        if (e.trigger) {
            for (Behaviour* b : BehavioursOf(e.a->Object()))
                if (b->IsActiveAndEnabled()) b->OnTrigger(*e.b);
            continue;
        }
        for (Behaviour* b : BehavioursOf(e.a->Object()))
            if (b->IsActiveAndEnabled()) b->OnContact(Contact{&e.b->Object(), e.b});
        for (Behaviour* b : BehavioursOf(e.b->Object()))
            if (b->IsActiveAndEnabled()) b->OnContact(Contact{&e.a->Object(), e.a});
    }
    delivering_.clear();
}

void PhysicsWorld::Forget(const Collider& collider) {
    std::erase(fresh_, &collider);
    for (auto* list : {&gathered_, &delivering_})
        for (Event& e : *list)
            if (e.a == &collider || e.b == &collider) e = {};
}

void PhysicsWorld::Step(float dt) {
    if (dt <= 0) return;
    CarryIn();
    impl_->world->Step(dt, kVelocityIterations, kPositionIterations);
    WriteBack();
    Deliver();
}

// Rigid bodies, colliders and trigger volumes, backed by Box2D (only physics.cpp includes it).
//
// The game plays in the x-y plane: bodies move in x and y and turn about z; an object's z is kept
// as it is. Only objects active in the hierarchy have bodies in the world. An object with a
// RigidBody is one body carrying all of its object's colliders; every collider on an object
// without a RigidBody is a body of its own that follows its object's transform (tweens move
// obstacles that way).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/engine.h"

struct PhysicsBody;
class RigidBody;

/// A body that physics moves (dynamic) or that only the game moves (kinematic).
class RigidBody : public Component {
public:
    RigidBody() = default;
    ~RigidBody() override;
    RigidBody(const RigidBody&) = delete;
    RigidBody& operator=(const RigidBody&) = delete;

    /// A kinematic body is no longer moved by physics; switching to kinematic freezes it in place.
    void SetKinematic(bool kinematic);
    bool IsKinematic() const { return kinematic_; }
    /// Whether gravity pulls the body (off: gravity scale 0).
    void SetUseGravity(bool useGravity);
    bool UseGravity() const { return useGravity_; }
    /// Whether the body never turns by itself (on by default: the game sets the roll directly).
    void SetFixedRotation(bool fixedRotation);
    bool FixedRotation() const { return fixedRotation_; }

    /// World velocity in units a second (z is always 0).
    Vec3 Velocity() const;
    void SetVelocity(Vec3 velocity);
    /// World position; setting it moves the object's transform too (z goes to the transform only).
    Vec3 Position() const;
    void SetPosition(Vec3 position);
    /// World Euler angles in degrees; only the roll about z reaches the body.
    Vec3 Rotation() const;
    void SetRotation(Vec3 eulerDegrees);

    /// Whether the body is in the world now (its object is active).
    bool InWorld() const { return body_ != nullptr; }

protected:
    void ActiveChanged(bool active) override;

private:
    friend class PhysicsWorld;
    PhysicsBody* body_ = nullptr;
    bool kinematic_ = false;
    bool useGravity_ = true;
    bool fixedRotation_ = true;
    Vec3 velocity_;  // kept while the body is out of the world
};

/// A shape that touches other shapes, or a trigger volume that only reports what enters it. Its
/// fields are read when it enters the world and again at the next step (so a collider added
/// during play may be sized right after Add); later changes count once its object is switched
/// off and on.
class Collider : public Component {
public:
    ~Collider() override;

    bool isTrigger = false;  ///< a trigger volume: reports entries, pushes nothing
    Vec3 offset;             ///< centre of the shape in the object's local frame (z ignored)

    /// The rigid body whose body carries this collider, or null for a collider that moves alone.
    RigidBody* AttachedRigidBody() const;
    /// Whether the collider is in the world now.
    bool InWorld() const { return host_ != nullptr; }

protected:
    /// What the built shape was made of; a change before the next step rebuilds it.
    struct ShapeKey {
        float a = 0, b = 0, x = 0, y = 0;
        bool trigger = false;
        friend bool operator==(const ShapeKey&, const ShapeKey&) = default;
    };
    virtual ShapeKey Key() const = 0;
    void ActiveChanged(bool active) override;

private:
    friend class PhysicsWorld;
    PhysicsWorld* world_ = nullptr;
    PhysicsBody* host_ = nullptr;
    bool wanted_ = false;  // its object is active, so it belongs in the world
    ShapeKey built_;
};

/// A rectangle of width x height centred on the collider's offset.
class BoxCollider : public Collider {
public:
    BoxCollider() = default;
    BoxCollider(float w, float h) : width(w), height(h) {}
    float width = 1;
    float height = 1;

protected:
    ShapeKey Key() const override { return {width, height, offset.x, offset.y, isTrigger}; }
};

/// A circle of the given radius centred on the collider's offset.
class CircleCollider : public Collider {
public:
    CircleCollider() = default;
    explicit CircleCollider(float r) : radius(r) {}
    float radius = 0.5f;

protected:
    ShapeKey Key() const override { return {radius, 0, offset.x, offset.y, isTrigger}; }
};

/// The physics world of an engine: steps the bodies of active objects and reports contacts.
class PhysicsWorld {
public:
    static constexpr int kVelocityIterations = 8;
    static constexpr int kPositionIterations = 3;
    static constexpr float kGravityY = -9.81f;

    explicit PhysicsWorld(Engine& engine);
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    /// Carries moved colliders into the world, steps it by dt, writes dynamic bodies back to their
    /// objects, then delivers the contacts and trigger entries gathered during the step.
    void Step(float dt);

    /// Bodies in the world now.
    std::size_t BodyCount() const;
    /// The physics library and its version, as "Box2D 2.4.1": a replay flies the same only on it.
    static std::string LibraryVersion();
    /// Contact beginnings and trigger entries delivered since the world was made.
    std::uint64_t EventsDelivered() const { return eventsDelivered_; }

private:
    friend class RigidBody;
    friend class Collider;
    struct Impl;
    struct Event {
        Collider* a = nullptr;  // for a trigger entry: the trigger
        Collider* b = nullptr;  // for a trigger entry: the entering collider
        bool trigger = false;
    };

    void AddRigidBody(RigidBody& rigidBody);
    void RemoveRigidBody(RigidBody& rigidBody);
    void AddCollider(Collider& collider);
    void RemoveCollider(Collider& collider);
    void BuildFixture(PhysicsBody& host, Collider& collider);
    void DestroyFixture(PhysicsBody& host, Collider& collider);
    void DestroyBody(PhysicsBody& body);
    void CarryIn();
    void WriteBack();
    void Deliver();
    void Forget(const Collider& collider);

    std::unique_ptr<Impl> impl_;
    std::vector<Event> gathered_;    // filled by the contact listener during a step
    std::vector<Event> delivering_;  // the events being handed to behaviours
    std::vector<Collider*> fresh_;   // entered the world since the last step: sizes checked once
    std::uint64_t eventsDelivered_ = 0;
};

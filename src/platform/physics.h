// Rigid bodies, colliders and trigger volumes, backed by Box2D (only physics.cpp includes it).
#pragma once

#include "platform/engine.h"

/// The physics world of an engine: steps the bodies of active objects and reports contacts.
class PhysicsWorld {
public:
    explicit PhysicsWorld(Engine& engine);
    ~PhysicsWorld();
    /// Carries moved colliders into the world, steps it by dt, writes dynamic bodies back to their
    /// objects, then delivers the contacts and trigger entries gathered during the step.
    void Step(float dt);

private:
    Engine& engine_;
};

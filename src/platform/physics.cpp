/*
 * Ties a physics world to one engine, held by reference.
 */
#include "platform/physics.h"

PhysicsWorld::PhysicsWorld(Engine& engine) : engine_(engine) {}
PhysicsWorld::~PhysicsWorld() = default;
void PhysicsWorld::Step(float) {}

// The rocket's crash: a contact with an obstacle freezes and hides the rocket and ends the flight.
#pragma once

#include "platform/engine/engine.h"

/// Sits on the rocket; reacts to the start of a contact with an object tagged "Enemy".
class RocketCollisionHandler : public Behaviour {
public:
    SceneObject* rocketExplode = nullptr;
    SceneObject* rocketQuad = nullptr;
    SceneObject* rocketExhaust = nullptr;

private:
    void OnContact(const Contact& contact) override;
};

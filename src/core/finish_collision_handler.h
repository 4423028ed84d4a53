// A level's finish: the rocket entering the finish trigger wins the level or chains the next one.
#pragma once

#include "platform/engine/engine.h"

/// Sits on the finish trigger of every level; reacts to a collider tagged "Rocket" entering it.
class FinishCollisionHandler : public Behaviour {
private:
    void OnTrigger(Collider& entering) override;
};

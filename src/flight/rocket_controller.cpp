/*
 * Turns touches on two zones into a steering value between -1 and 1, and on fixed steps turns that
 * value into the rocket's velocity, bounds and tilt. Touch handlers only change steerValue; the
 * physics step reads it and acts only while the hub reports FLYING. Enabling subscribes the
 * handlers and fetches the body, so it must come before either path can work.
 */
#include "flight/rocket_controller.h"

#include <string>

#include "core/game_master.h"
#include "platform/engine/physics.h"
#include "platform/engine/touch.h"
#include "platform/engine/widgets.h"
#include "ui/gui_manager.h"

namespace {
float Clamp(float value, float min, float max) {
    if (value < min) return min;
    if (value > max) return max;
    return value;
}
}  // namespace

void RocketController::OnEnabled() {
    TouchInput& touch = GetEngine().Touch();
    touch.touchStart.Add(this, [this](const Gesture& g) { OnTouchStartHandler(g); });
    touch.touchDown.Add(this, [this](const Gesture& g) { OnTouchDownHandler(g); });
    touch.touchUp.Add(this, [this](const Gesture& g) { OnTouchUpHandler(g); });
    steerValue = 0;
    body_ = Object().Get<RigidBody>();
}

void RocketController::OnDisabled() {
    TouchInput& touch = GetEngine().Touch();
    touch.touchStart.Remove(this);
    touch.touchDown.Remove(this);
    touch.touchUp.Remove(this);
    steerValue = 0;
}

void RocketController::OnDestroyed() { steerValue = 0; }

void RocketController::OnTouchStartHandler(const Gesture& gesture) {
    if (gesture.pickedObject && (gesture.pickedObject == MoveLeft || gesture.pickedObject == MoveRight))
        steerValue = 0;
}

void RocketController::OnTouchDownHandler(const Gesture& gesture) {
    if (!gesture.pickedObject) return;
    if (gesture.pickedObject == MoveLeft) {
        // Steering builds up per event: with steerConstant 0.3, four events from 0 give -0.3,
        // -0.6, -0.9, then -1.
        steerValue = steerValue - steerConstant;
        if (steerValue <= -1) steerValue = -1;
    } else if (gesture.pickedObject == MoveRight) {
        steerValue = steerValue + steerConstant;
        if (steerValue >= 1) steerValue = 1;
    }
}

// The gesture is ignored, so a lift outside the zones also resets steering.
void RocketController::OnTouchUpHandler(const Gesture&) { steerValue = 0; }

void RocketController::OnFixedStep() {
    GameMaster* hub = GameMaster::Instance();
    if (!hub || hub->rocketState() != GameMaster::RocketState::FLYING) return;
    if (!body_) return;

    // speedHorizontal scales the thrust too, so changing it also alters the climb.
    Vec3 v = Vec3{steerValue, rocketThrust, 0} * speedHorizontal;
    body_->SetVelocity(v);

    Vec3 p = body_->Position();
    // y passes through unclamped, leaving the climb unbounded.
    body_->SetPosition({Clamp(p.x, boundary.xMin, boundary.xMax), p.y, Clamp(p.z, boundary.zMin, boundary.zMax)});

    Vec3 set = body_->Velocity();
    // Negated so that rightward motion gives a negative z angle: x velocity 4 with tilt 5 gives
    // -20.
    body_->SetRotation({0, 0, -(set.x * tilt)});

    if (hub->GAMEMODE == GameMaster::GameMode::MARATHON) {
        // Counts flying steps, not height: 50 steps add 50 m at whatever speed.
        hub->rocketDistance += 1;
        GUIManager* gui = GUIManager::Instance();
        if (gui && gui->heightLabelInGame) gui->heightLabelInGame->text = std::to_string(hub->rocketDistance) + " m";
    }
}

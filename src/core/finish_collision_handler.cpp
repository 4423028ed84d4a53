/*
 * Turns the rocket's entry into the finish trigger into a new rocket state on the hub, chosen by
 * game mode.
 */
#include "core/finish_collision_handler.h"

#include "core/game_constants.h"
#include "core/game_master.h"
#include "platform/base/log.h"
#include "platform/engine/physics.h"

void FinishCollisionHandler::OnTrigger(Collider& entering) {
    SceneObject& other = entering.Object();
    if (other.tag != GameConstants::TAG_ROCKET) return;
    GameMaster* hub = GameMaster::Instance();
    if (!hub) return;
    if (hub->GAMEMODE == GameMaster::GameMode::LEVELS) {
        Log::Info("Game Finished");
        // The whole reaction to FINISH_LEVEL (achievements, WON, fireworks) runs in here.
        hub->SetRocketState(GameMaster::RocketState::FINISH_LEVEL);
        // Comes after the whole win reaction has run; from here on physics forces no longer move
        // the rocket.
        if (RigidBody* body = other.Get<RigidBody>()) body->SetKinematic(true);
    } else if (hub->GAMEMODE == GameMaster::GameMode::MARATHON) {
        hub->SetRocketState(GameMaster::RocketState::NEXT_MARATHON);
    }
}

/*
 * Turns the rocket's contact with an enemy into a crash: the body is stopped, the visuals swap to
 * the explosion and the sounds start, all before GameMaster gets the new state that depends on the
 * game mode.
 */
#include "core/rocket_collision_handler.h"

#include "core/game_constants.h"
#include "core/game_master.h"
#include "platform/engine/audio.h"
#include "platform/engine/physics.h"
#include "platform/store/settings.h"
#include "ui/gui_manager.h"

namespace {
void HideRenderer(SceneObject* object) {
    // The part fields start as null, so one left unset is skipped.
    if (!object) return;
    if (Renderer* renderer = object->Get<Renderer>()) renderer->enabled = false;
}
}  // namespace

void RocketCollisionHandler::OnContact(const Contact& contact) {
    if (!contact.other || contact.other->tag != GameConstants::TAG_ENEMY) return;

    if (RigidBody* body = Object().Get<RigidBody>()) {
        body->SetUseGravity(true);
        body->SetKinematic(true);
    }
    HideRenderer(rocketQuad);
    HideRenderer(rocketExhaust);
    if (Settings().GetInt(GameConstants::PREF_AUDIO, 1) == 1)
        if (AudioSource* explosion = Object().Get<AudioSource>()) explosion->Play();
    // The losing sound follows the music preference, not the audio one; with neither stored, the
    // default 1 plays both.
    if (Settings().GetInt(GameConstants::PREF_MUSIC, 1) == 1) {
        GUIManager* gui = GUIManager::Instance();
        if (gui && gui->loseAudio) gui->loseAudio->Play();
    }
    if (rocketExplode) rocketExplode->SetActive(true);

    // Null once the singleton was destroyed in this run; the crash then shows without a state
    // change.
    GameMaster* hub = GameMaster::Instance();
    if (!hub) return;
    // The scene controller's reaction runs inside the setter.
    if (hub->GAMEMODE == GameMaster::GameMode::LEVELS)
        hub->SetRocketState(GameMaster::RocketState::PAUSE);
    else if (hub->GAMEMODE == GameMaster::GameMode::MARATHON)
        hub->SetRocketState(GameMaster::RocketState::FINISH_MARATHON);
}

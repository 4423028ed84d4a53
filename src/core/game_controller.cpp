/*
 * Plays one flight by answering the hub's rocket states. Enabling subscribes to the hub's events
 * and finds the rocket; starting sets LOAD, whose reaction draws a sky, switches a level on and
 * sets FLYING. A finish, loss or pause arrives as a further rocket state. Events are raised
 * synchronously, so a state set inside a reaction is handled in full before the next line runs.
 * The hub's CurrentLevel links the steps: it picks the level object, the achievements and the
 * score board.
 */
#include "core/game_controller.h"

#include <algorithm>
#include <string>

#include "core/game_constants.h"
#include "core/game_master.h"
#include "flight/rocket_controller.h"
#include "platform/ads/ads.h"
#include "platform/base/log.h"
#include "platform/base/random.h"
#include "platform/engine/audio.h"
#include "platform/engine/physics.h"
#include "platform/engine/widgets.h"
#include "platform/store/settings.h"
#include "progress/game_utils.h"
#include "progress/stage_manager.h"
#include "services/gpg_services.h"
#include "ui/gui_manager.h"

namespace {

using RocketState = GameMaster::RocketState;
using GameMode = GameMaster::GameMode;

constexpr int kFireworkChoices = 4;  // one of the first four effects goes off
constexpr float kEasyMarathonStep = 0.005f;
constexpr float kNormalMarathonStep = 0.001f;
constexpr float kMaxThrust = 1.2f;

bool EasyDifficulty(const GameMaster& hub) {
    // Without a stage model the model's own default, EASY, holds.
    return !hub.stageManager || hub.stageManager->gameDifficulty == StageManager::Difficulty::EASY;
}

}  // namespace

// Must have run before OnStarted, or the LOAD raised there would not reach this controller.
void GameController::OnEnabled() {
    GameMaster* hub = GameMaster::Instance();
    if (!hub) return;
    hub->OnRocketStateChange.Add(this, &GameController::HandleOnRocketStateChanged);
    hub->OnGameStateChange.Add(this, &GameController::HandleOnGameStateChanged);

    Rocket = GetEngine().Find("rocket");
    rocket_ = Rocket ? Rocket->Get<RocketController>() : nullptr;
    startTime = static_cast<float>(GetEngine().Time().time);
    hub->rocketDistance = 0;
    if (GUIManager* gui = GUIManager::Instance(); gui && gui->heightLabelInGame) gui->heightLabelInGame->text = "0 m";
    // A starting value from the stage model; the FLYING reaction sets the thrust again from the
    // stored setting.
    if (rocket_) rocket_->rocketThrust = EasyDifficulty(*hub) ? GameConstants::THRUST_EASY : GameConstants::THRUST_NORMAL;
}

// Each Remove undoes one Add from OnEnabled. The event holds a bare pointer, so an entry left
// behind could call a controller that is gone.
void GameController::OnDisabled() {
    GameMaster* hub = GameMaster::Instance();
    if (!hub) return;
    hub->OnRocketStateChange.Remove(this, &GameController::HandleOnRocketStateChanged);
    hub->OnGameStateChange.Remove(this, &GameController::HandleOnGameStateChanged);
}

void GameController::OnStarted() {
    // The reaction to LOAD runs inside and ends by setting FLYING.
    if (GameMaster* hub = GameMaster::Instance()) hub->SetRocketState(RocketState::LOAD);
}

void GameController::HandleOnGameStateChanged() {}

void GameController::HandleOnRocketStateChanged() {
    GameMaster* hub = GameMaster::Instance();
    if (!hub) return;
    GUIManager* gui = GUIManager::Instance();

    // The event carries no argument. The state read here is the newest one, even if an earlier
    // subscriber changed it during the same raise.
    switch (hub->rocketState()) {
        case RocketState::FLYING: {
            // A missing setting counts as NORMAL, but any other word gives the easy thrust.
            std::string difficulty =
                Settings().GetString(GameConstants::PREF_DIFFICULTY, GameConstants::NORMAL_DIFFICULTY);
            if (rocket_)
                rocket_->rocketThrust = difficulty == GameConstants::NORMAL_DIFFICULTY ? GameConstants::THRUST_NORMAL
                                                                                        : GameConstants::THRUST_EASY;
            if (gui && gui->bannerView_Bottom) gui->bannerView_Bottom->Hide();
            break;
        }

        case RocketState::FINISH_LEVEL: {
            int attempts = Settings().GetInt(GameUtils::AttemptsKey(hub->CurrentLevel), 1);
            GPGServices& services = GPGServices::Instance();
            // The limits overlap, so one win can unlock several: 60 attempts unlock attempts10 and
            // attempts50, and a single attempt on level 12 unlocks attempts2 and attempts1.
            if (attempts <= 2) services.UnlockAchievement(GPGServices::attempts2);
            if (attempts >= 10) services.UnlockAchievement(GPGServices::attempts10);
            if (attempts >= 51) services.UnlockAchievement(GPGServices::attempts50);
            if (attempts >= 100) services.UnlockAchievement(GPGServices::attempts100);
            if (attempts == 1 && hub->CurrentLevel >= 11) services.UnlockAchievement(GPGServices::attempts1);
            // The screen flow's reaction to WON runs inside this call and hides the rocket.
            hub->SetGameState(GameMaster::GameState::WON);
            SetOffFireworks();
            break;
        }

        case RocketState::LOST:
            if (hub->GAMEMODE == GameMode::LEVELS) {
                // The loss is counted before RETRY is raised, since that event's subscribers run
                // inside the call.
                GameUtils::SetTotalAttemptsOnCurrentLevel();
                CountLoss();
                hub->SetGameState(GameMaster::GameState::RETRY);
            } else if (hub->GAMEMODE == GameMode::MARATHON) {
                hub->SetGameState(GameMaster::GameState::MARATHON_OVER);
            }
            break;

        case RocketState::READY:
            break;

        case RocketState::LOAD:
            DrawSky();
            if (hub->GAMEMODE == GameMode::LEVELS)
                SwitchLevel(hub->CurrentLevel, true);
            else if (hub->GAMEMODE == GameMode::MARATHON)
                MarathonLevelSetUp();
            else
                break;
            // Reached even when no level object was found, which LevelObject only logs.
            hub->SetRocketState(RocketState::FLYING);
            break;

        case RocketState::PAUSE:
            if (gui) {
                if (gui->ingameLoop) gui->ingameLoop->Stop();
                gui->ShowAdmbobAds();
            }
            StartRoutine(ShowRetryPanel());
            break;

        case RocketState::FINISH_MARATHON:
            hub->SetGameState(GameMaster::GameState::MARATHON_OVER);
            SetOffFireworks();
            if (gui) gui->ShowAdmbobAds();
            SubmitMarathonHeight();
            break;

        case RocketState::NEXT_MARATHON:
            AfterMarathonLevelPassed();
            break;
    }
}

// Relies on the caller having checked the hub, as do the other helpers below that fetch it without
// a test.
void GameController::DrawSky() {
    GameMaster* hub = GameMaster::Instance();
    const auto& skies = hub->AllSkyTextures;
    if (skies.empty()) return;
    // The last picture of the list is never drawn; a list of one uses its only picture.
    int i = Random::Range(0, static_cast<int>(skies.size()) - 1);
    if (!SkyBG) return;
    if (Renderer* renderer = SkyBG->Get<Renderer>()) renderer->material.mainTexture = skies[static_cast<std::size_t>(i)];
}

// Turns the 1-based level number into a list index: level 1 is entry 0, and with 48 entries level
// 49 is logged and gives null.
SceneObject* GameController::LevelObject(int level) const {
    if (level < 1 || level > static_cast<int>(AllLevels.size())) {
        Log::Error("no level object for level " + std::to_string(level));
        return nullptr;
    }
    return AllLevels[static_cast<std::size_t>(level - 1)];
}

void GameController::SwitchLevel(int level, bool on) {
    if (SceneObject* object = LevelObject(level)) object->SetActive(on);
}

// Stores the random pick in CurrentLevel, because AfterMarathonLevelPassed later switches that
// level off and SubmitMarathonHeight chooses the board by it.
void GameController::MarathonLevelSetUp() {
    GameMaster* hub = GameMaster::Instance();
    hub->CurrentLevel = GameUtils::FindRandomLevelToLoad();
    SceneObject* level = LevelObject(hub->CurrentLevel);
    if (!level) return;
    level->SetActive(true);
    // The finish line is not drawn in a marathon; its trigger stays.
    if (SceneObject* finish = level->FindChild("Finish"))
        if (SceneObject* quad = finish->FindChild("Quad"))
            if (Renderer* renderer = quad->Get<Renderer>()) renderer->enabled = false;
}

void GameController::CountLoss() {
    GameMaster* hub = GameMaster::Instance();
    if (hub->CurrentLevel < 4) return;  // losses on the first three levels neither count nor show ads
    hub->TotalAttemptsGlobal += 1;
    // Ads follow a cycle of five counted losses: the 3rd requests one and the 5th shows it, then
    // the 8th and the 10th. The gap gives the ad time to load.
    int r = hub->TotalAttemptsGlobal % 5;
    if (r == 3)
        hub->RequestInterstitial();
    else if (r == 0)
        hub->showNewInterStetialAd();
}

void GameController::SetOffFireworks() {
    if (FireworksCamera && Rocket) {
        FireworksCamera->Object().transform().SetPosition(Rocket->transform().Position());
        FireworksCamera->Object().SetActive(true);
    }
    int choices = std::min(kFireworkChoices, static_cast<int>(AllExlposionparticles.size()));
    if (choices == 0) return;
    // The draw covers four effects even when the list is shorter: with two entries, a 2 or 3 sets
    // off nothing.
    int i = Random::Range(0, kFireworkChoices);
    if (i < choices && AllExlposionparticles[static_cast<std::size_t>(i)])
        AllExlposionparticles[static_cast<std::size_t>(i)]->SetActive(true);
}

// Easy play has a single board. Otherwise the current level picks it: 16 goes to the first board,
// 17 to the next, and above 48 the board stays null and nothing is submitted.
void GameController::SubmitMarathonHeight() {
    GameMaster* hub = GameMaster::Instance();
    const std::string* board = nullptr;
    if (EasyDifficulty(*hub))
        board = &GPGServices::MarathonCasualChamp_LB;
    else if (hub->CurrentLevel <= 16)
        board = &GPGServices::MarathonChamp_LB;
    else if (hub->CurrentLevel <= 32)
        board = &GPGServices::Marathon17_32_LB;
    else if (hub->CurrentLevel <= 48)
        board = &GPGServices::Marathon33_48_LB;
    if (board) GPGServices::Instance().SubmitScoreToGPG(*board, hub->rocketDistance);
}

void GameController::AfterMarathonLevelPassed() {
    GameMaster* hub = GameMaster::Instance();
    // The old level goes off while CurrentLevel still names it; MarathonLevelSetUp below
    // overwrites the number.
    SwitchLevel(hub->CurrentLevel, false);
    Vec3 spawn = RocketSpawnPoint ? RocketSpawnPoint->transform().Position() : Vec3{};
    if (Rocket) {
        // The rocket keeps its sideways position and only returns to the spawn height, which is 0
        // without a spawn point.
        Vec3 at{Rocket->transform().Position().x, spawn.y, 0};
        if (RigidBody* body = Rocket->Get<RigidBody>())
            body->SetPosition(at);
        else
            Rocket->transform().SetPosition(at);
    }
    if (MainCamera) {
        Transform& camera = MainCamera->Object().transform();
        camera.SetPosition({spawn.x, spawn.y, camera.Position().z});
    }
    MarathonLevelSetUp();
    // FLYING's reaction resets the thrust to the base of the stored difficulty first.
    hub->SetRocketState(RocketState::FLYING);
    if (rocket_) {
        // Has to follow the FLYING state, whose reaction overwrites the thrust: an easy 0.6
        // becomes 0.605, a normal 0.9 becomes 0.901.
        rocket_->rocketThrust += EasyDifficulty(*hub) ? kEasyMarathonStep : kNormalMarathonStep;
        if (rocket_->rocketThrust > kMaxThrust) rocket_->rocketThrust = kMaxThrust;
    }
}

// Looks the screen manager up only after the one-second wait, so no pointer to it is held across
// the pause.
Routine GameController::ShowRetryPanel() {
    co_await Seconds{1.0f};
    if (GUIManager* gui = GUIManager::Instance()) gui->HideAllAndShow(gui->RetryPanel);
}

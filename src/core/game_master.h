// The state hub: game and rocket states with their change events, and the shared state of play.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/event.h"
#include "core/singleton.h"
#include "platform/engine/engine.h"

class StageManager;
class InterstitialAd;

/// The one long-lived object through which the game shares its state of play.
class GameMaster : public Singleton<GameMaster> {
public:
    static constexpr const char* kTypeName = "GameMaster";

    enum class GameState : std::int32_t {
        MAIN = 0,
        STARTGAME = 1,
        NEXTLEVEL = 2,
        WON = 3,
        RETRY = 4,
        PAUSE = 5,
        GAMEOVER = 6,
        SHOWSTAGE = 7,
        MARATHON_OVER = 8,
    };
    enum class RocketState : std::int32_t {
        FLYING = 0,
        FINISH_LEVEL = 1,
        LOST = 2,
        READY = 3,
        LOAD = 4,
        PAUSE = 5,
        FINISH_MARATHON = 6,
        NEXT_MARATHON = 7,
    };
    enum class GameMode : std::int32_t { LEVELS = 0, MARATHON = 1 };

    GameMaster();
    ~GameMaster() override;

    std::vector<std::shared_ptr<const Texture>> AllSkyTextures;
    std::shared_ptr<const Texture> CloudSaveImage;
    std::int32_t CurrentLevel = 1;
    std::int32_t CurrentStage = 1;
    StageManager* stageManager = nullptr;
    std::int32_t TotalAttemptsGlobal = 0;
    std::string GameVersion = "2.1";
    bool IsLoggedIntoFB = false;
    std::int32_t rocketDistance = 0;
    std::unique_ptr<InterstitialAd> AdmobInterstetial;
    GameMode GAMEMODE = GameMode::LEVELS;
    Event OnRocketStateChange;
    Event OnGameStateChange;

    RocketState rocketState() const { return rocketState_; }
    GameState gameState() const { return gameState_; }

    /// Stores the state, then raises OnRocketStateChange at once (also when it did not change).
    void SetRocketState(RocketState state);
    /// Stores the state, then raises OnGameStateChange at once (also when it did not change).
    void SetGameState(GameState state);

    float RocketHealth() const { return rocketHealth; }
    /// A value of 1 or less stores 1.
    void SetRocketHealth(float value);

    /// Creates and loads a fresh interstitial for the game's ad unit; nothing waits for it.
    void RequestInterstitial();
    /// Shows the stored interstitial if it has loaded.
    void showNewInterStetialAd();

    /// The hub's start-up, once per run.
    void OnStarted() override;

private:
    float rocketHealth = 100;
    RocketState rocketState_ = RocketState::FLYING;
    GameState gameState_ = GameState::MAIN;
};

/// The text form of a state, as scripts and logs name it ("MAIN", "FLYING", ...).
const char* ToString(GameMaster::GameState state);
const char* ToString(GameMaster::RocketState state);

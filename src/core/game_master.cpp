#include "core/game_master.h"

#include "build_settings.h"
#include "platform/ads.h"

GameMaster::GameMaster() = default;
GameMaster::~GameMaster() = default;

void GameMaster::SetRocketState(RocketState state) {
    rocketState_ = state;
    OnRocketStateChange.Raise();
}

void GameMaster::SetGameState(GameState state) {
    gameState_ = state;
    OnGameStateChange.Raise();
}

void GameMaster::SetRocketHealth(float value) { rocketHealth = value <= 1 ? 1 : value; }

void GameMaster::RequestInterstitial() {
    AdmobInterstetial = Ads().CreateInterstitial(BuildSettings::kInterstitialAdUnit);
    AdmobInterstetial->LoadAd(AdRequest{});
}

void GameMaster::showNewInterStetialAd() {
    if (AdmobInterstetial && AdmobInterstetial->IsLoaded()) {
        Log::Info("Interstetial ad should  play now");
        AdmobInterstetial->Show();
    }
}

void GameMaster::OnStarted() {}

const char* ToString(GameMaster::GameState state) {
    using S = GameMaster::GameState;
    switch (state) {
        case S::MAIN: return "MAIN";
        case S::STARTGAME: return "STARTGAME";
        case S::NEXTLEVEL: return "NEXTLEVEL";
        case S::WON: return "WON";
        case S::RETRY: return "RETRY";
        case S::PAUSE: return "PAUSE";
        case S::GAMEOVER: return "GAMEOVER";
        case S::SHOWSTAGE: return "SHOWSTAGE";
        case S::MARATHON_OVER: return "MARATHON_OVER";
    }
    return "?";
}

const char* ToString(GameMaster::RocketState state) {
    using S = GameMaster::RocketState;
    switch (state) {
        case S::FLYING: return "FLYING";
        case S::FINISH_LEVEL: return "FINISH_LEVEL";
        case S::LOST: return "LOST";
        case S::READY: return "READY";
        case S::LOAD: return "LOAD";
        case S::PAUSE: return "PAUSE";
        case S::FINISH_MARATHON: return "FINISH_MARATHON";
        case S::NEXT_MARATHON: return "NEXT_MARATHON";
    }
    return "?";
}

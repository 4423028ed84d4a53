/*
 * Turns the rocket's position and the game's counters into the words and the bar on the screens
 * over a flight, and decides whether a marathon climb is a new best. One function takes a snapshot
 * of the flight as plain values, and the figures behaviour reads it afresh on each frame and
 * writes it to its widgets. The best mark does its work once per enabling, and gets the board's
 * best from the same display readout as the snapshot.
 */
#include "ui/flight_figures.h"

#include <algorithm>
#include <cmath>

#include "core/game_controller.h"
#include "core/game_master.h"
#include "platform/engine/widgets.h"
#include "platform/store/settings.h"
#include "progress/game_utils.h"
#include "progress/stage_manager.h"
#include "ui/gui_manager.h"
#include "ui/hud_readout.h"

namespace {

constexpr int kGameScenePosition = 2;

// Skips a missing label, and leaves an unchanged text unassigned because this is called every
// frame.
void SetText(Label* label, std::string text) {
    if (label && label->text != text) label->text = std::move(text);
}

/// The in-game display's readout, shown or not: it keeps the best asked as the marathon started.
const HudReadout* Readout() {
    if (!Engine::HasCurrent() || !Engine::Current().FindObjectOfType<GUIManager>()) return nullptr;
    const GUIManager* gui = GUIManager::Instance();
    return gui && gui->HUDPanel ? gui->HUDPanel->Get<HudReadout>() : nullptr;
}

}  // namespace

float LevelProgress(const GameMaster& hub) {
    Engine& engine = Engine::Current();
    const GameController* controller = engine.FindObjectOfType<GameController>();
    SceneObject* rocket = GameController::Rocket;
    // The rocket is a static pointer that can outlast its object, so it is checked with Alive
    // before use. Levels count from 1 and the list from 0, hence the range test before the index
    // below.
    if (!controller || !controller->RocketSpawnPoint || !rocket || !engine.Alive(rocket) ||
        hub.CurrentLevel < 1 || hub.CurrentLevel > static_cast<int>(controller->AllLevels.size()))
        return 0;
    const SceneObject* level = controller->AllLevels[static_cast<std::size_t>(hub.CurrentLevel - 1)];
    const SceneObject* finish = level ? level->FindChild("Finish") : nullptr;
    const float from = controller->RocketSpawnPoint->transform().Position().y;
    // A level without a finish gets the spawn height here, which the next test turns into 0.
    const float to = finish ? finish->transform().Position().y : from;
    // Also keeps the division below from having a zero or negative divisor.
    if (!(to > from)) return 0;
    // Spawn at 2, finish at 52 and rocket at 34 give 32 / 50 = 0.64. The clamp holds a rocket
    // below the spawn point at 0 and one past the finish at 1.
    return std::clamp((rocket->transform().Position().y - from) / (to - from), 0.0f, 1.0f);
}

FlightStanding ReadFlightStanding() {
    FlightStanding standing;
    const GameMaster* hub = GameMaster::Instance();
    if (!hub || !Engine::HasCurrent() || Engine::Current().ActiveScenePosition() != kGameScenePosition)
        return standing;
    standing.marathon = hub->GAMEMODE == GameMaster::GameMode::MARATHON;
    standing.level = hub->CurrentLevel;
    if (standing.marathon) {
        // A marathon takes its climb from the game's own counter, not from the spawn point, and
        // leaves attempt and progress at 0.
        standing.metres = std::max(0, hub->rocketDistance);
        if (const HudReadout* readout = Readout()) standing.best = readout->BoardBest();
        return standing;
    }
    standing.attempt = GameUtils::GetTotalAttemptsOnCurrentLevel();
    standing.progress = LevelProgress(*hub);
    const GameController* controller = Engine::Current().FindObjectOfType<GameController>();
    SceneObject* rocket = GameController::Rocket;
    if (controller && controller->RocketSpawnPoint && rocket && Engine::Current().Alive(rocket)) {
        const float climbed =
            rocket->transform().Position().y - controller->RocketSpawnPoint->transform().Position().y;
        // Whole metres only: 42.8 shows as 42, and a rocket below its spawn point as 0.
        standing.metres = climbed > 0 ? static_cast<std::int32_t>(std::floor(climbed)) : 0;
    }
    return standing;
}

void FlightFigures::OnEnabled() {
    Fill();
}

void FlightFigures::OnFrame() {
    Fill();
}

void FlightFigures::Fill() {
    const FlightStanding s = ReadFlightStanding();
    const GameMaster* hub = GameMaster::Instance();
    if (s.marathon) {
        const int stage = hub && hub->stageManager ? hub->stageManager->CurrentMarathonStage : 1;
        SetText(standing, "MARATHON   STAGE " + std::to_string(stage));
        std::string line = std::to_string(s.metres) + " m climbed";
        if (s.best) line += "   best " + std::to_string(*s.best) + " m";
        SetText(climb, std::move(line));
    } else {
        SetText(standing, "LEVEL " + std::to_string(s.level) + "   ATTEMPT " + std::to_string(s.attempt));
        // The percentage is cut, not rounded: 0.999 shows as 99, so 100 appears only once progress
        // has reached 1.
        SetText(climb, std::to_string(s.metres) + " m   " +
                           std::to_string(static_cast<int>(s.progress * 100)) + " % of the way");
    }
    if (bar) {
        bar->value = s.progress;
        // The bar should be active exactly when this is not a marathon, so equal values mean it
        // has to be switched; otherwise SetActive is not called.
        if (bar->Object().ActiveSelf() == s.marathon) bar->Object().SetActive(!s.marathon);
    }
    SetText(hint, s.marathon && !marathonKeys.empty() ? marathonKeys : keys);
}

std::string MarathonBestMark::BestKey(const std::string& board) {
    return "marathon.best." + board;
}

void MarathonBestMark::OnEnabled() {
    const GameMaster* hub = GameMaster::Instance();
    if (!mark || !hub) return;
    const std::int64_t climbed = std::max(0, hub->rocketDistance);
    const std::string key = BestKey(HudReadout::MarathonBoard());
    SettingsStore& settings = Settings();
    std::int64_t before = settings.GetInt(key, 0);
    // Without a readout or a known board best, the best stored on this device decides alone.
    if (const HudReadout* readout = Readout())
        if (std::optional<std::int64_t> board = readout->BoardBest()) before = std::max(before, *board);
    // Strictly greater, so equalling the best is no new best. With 180 stored and 200 on the
    // board, a climb of 190 shows no mark and leaves 180 stored, while 210 shows it and stores
    // 210.
    const bool beaten = climbed > before;
    mark->Object().SetActive(beaten);
    if (beaten) settings.SetInt(key, static_cast<int>(std::min<std::int64_t>(climbed, INT32_MAX)));
}

/*
 * Flies a kept level flight again as a translucent picture, and keeps a settings toggle in step
 * with the stored switch. Enabling the ghost picks a flight that fits the level, difficulty and
 * build now in play; from then on each fixed step raises a counter, and position and roll are
 * worked out afresh from that count. Chosen flight and counter are the state shared between these
 * steps, and without a flight a step does nothing.
 */
#include "replay/ghost.h"

#include <algorithm>

#include "content/levels.h"
#include "content/sprites.h"
#include "core/game_master.h"
#include "platform/engine/widgets.h"
#include "platform/store/settings.h"
#include "progress/stage_manager.h"
#include "replay/flight_recorder.h"
#include "replay/replay_keeper.h"

namespace {

/// Steps past its end that a ghost stays in sight, where its flight stopped.
constexpr std::uint32_t kLingerSteps = 25;

bool SwitchOn() {
    return Settings().GetInt(kGhostSetting, 1) == 1;
}

}  // namespace

// Finds the stretch of path holding the step and interpolates along it. With points every 5 steps
// and an end at step 12, step 7 lies 0.4 of the way from point 1 to point 2, and step 11 halfway
// from point 2 to the ending.
Vec3 Ghost::PlaceAt(const Replay& flight, std::uint32_t steps, float* roll) {
    const Replay::Ending& end = flight.ending;
    const Replay::Point last{end.x, end.y};
    auto point = [&](std::size_t i) { return i < flight.path.size() ? flight.path[i] : last; };
    // A spacing of 0 would divide by zero below.
    const std::uint32_t every = std::max<std::uint32_t>(1, flight.pathEvery);
    // Later steps stay at the ending, which holds the picture still while it lingers.
    const std::uint32_t at = std::min(steps, end.steps);
    const std::size_t i = at / every;
    // Between two points of the path; the last stretch runs to where the flight ended.
    const std::uint32_t from = static_cast<std::uint32_t>(i) * every;
    const std::uint32_t to = std::min(from + every, end.steps);
    const Replay::Point a = point(i), b = i + 1 < flight.path.size() ? flight.path[i + 1] : last;
    // The stretch is empty when the end falls on a path point, as at step 10 of 10; 1 then picks
    // the ending.
    const float t = to > from ? static_cast<float>(at - from) / static_cast<float>(to - from) : 1.0f;
    // Roll follows sideways speed: moving towards greater x turns it negative, and a finished
    // flight stands upright.
    if (roll) {
        const float seconds =
            static_cast<float>(std::max<std::uint32_t>(1, to - from)) * FlightTuning::kFixedStep;
        *roll = at >= end.steps ? 0 : -((b.x - a.x) / seconds * FlightTuning::kTilt);
    }
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, 0};
}

void Ghost::OnEnabled() {
    flight_.reset();
    steps_ = 0;
    GameMaster* hub = GameMaster::Instance();
    if (hub && hub->GAMEMODE == GameMaster::GameMode::LEVELS && SwitchOn()) {
        const bool normal =
            hub->stageManager && hub->stageManager->gameDifficulty == StageManager::Difficulty::NORMAL;
        const auto difficulty = normal ? Replay::Difficulty::Normal : Replay::Difficulty::Easy;
        std::shared_ptr<const Replay> flight = Ghosts().GhostFor(hub->CurrentLevel, difficulty);
        if (flight && flight->mode == Replay::Mode::Levels && flight->level == hub->CurrentLevel &&
            flight->difficulty == difficulty && flight->build == ThisBuild())
            flight_ = std::move(flight);
    }
    if (picture) picture->SetActive(flight_ != nullptr);
    // Sets the start position now, before the first fixed step.
    Place();
}

void Ghost::OnFixedStep() {
    if (!flight_) return;
    ++steps_;
    // A flight of 100 steps is shown through step 125 and hidden from 126.
    if (steps_ > flight_->ending.steps + kLingerSteps) {
        if (picture) picture->SetActive(false);
        return;
    }
    Place();
}

void Ghost::Place() {
    if (!flight_) return;
    float roll = 0;
    const Vec3 at = PlaceAt(*flight_, steps_, &roll);
    Object().transform().SetPosition(at);
    Object().transform().SetEuler({0, 0, roll});
}

void GhostSwitch::OnEnabled() {
    Toggle* toggle = Object().Get<Toggle>();
    if (toggle && toggle->Value() != SwitchOn()) toggle->SetValue(SwitchOn());
}

void GhostSwitch::OnChanged() {
    Toggle* toggle = Object().Get<Toggle>();
    if (!toggle) return;
    const int value = toggle->Value() ? 1 : 0;
    // A missing key is written even when the value equals the default.
    if (Settings().GetInt(kGhostSetting, 1) != value || !Settings().HasKey(kGhostSetting))
        Settings().SetInt(kGhostSetting, value);
}

void AddFlightRecording(Engine& engine, int ghostLayer) {
    engine.CreateObject("FlightRecorder").Add<FlightRecorder>();

    SceneObject& ghost = engine.CreateObject("Ghost");
    Ghost& flier = ghost.Add<Ghost>();
    SceneObject& picture = engine.CreateObject("GhostRocket", &ghost);
    Renderer& drawn = picture.Add<Renderer>();
    drawn.shape = Renderer::Shape::Quad;
    drawn.width = FlightTuning::kRocketPictureWidth;
    drawn.height = FlightTuning::kRocketPictureHeight;
    drawn.layer = ghostLayer;
    drawn.material.mainTexture = Sprites::Rocket();
    drawn.material.color = {0.75f, 0.9f, 1, Ghost::kAlpha};
    flier.picture = &picture;
}

#include "replay/flight_recorder.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "content/levels.h"
#include "core/game_constants.h"
#include "core/game_master.h"
#include "flight/rocket_controller.h"
#include "platform/base/log.h"
#include "platform/engine/touch.h"
#include "platform/store/settings.h"
#include "progress/game_utils.h"
#include "progress/stage_manager.h"
#include "replay/replay_keeper.h"

namespace {

using RocketState = GameMaster::RocketState;
using GameMode = GameMaster::GameMode;

constexpr int kLastStage = 3;

/// A path point as the file keeps it, to a thousandth of a unit, so a read replay equals the
/// recorded one.
Replay::Point Kept(Vec3 p) {
    auto kept = [](float v) {
        return static_cast<float>(std::llround(static_cast<double>(v) * 1000)) / 1000;
    };
    return {kept(p.x), kept(p.y)};
}

}  // namespace

void FlightRecorder::OnEnabled() {
    GameMaster* hub = GameMaster::Instance();
    if (!hub || replay_ || finished_) return;
    Engine& engine = GetEngine();
    rocketObject_ = engine.Find("rocket");
    rocket_ = rocketObject_ ? rocketObject_->Get<RocketController>() : nullptr;
    if (!rocket_) return;

    auto replay = std::make_shared<Replay>();
    replay->build = ThisBuild();
    const bool marathon = hub->GAMEMODE == GameMode::MARATHON;
    replay->mode = marathon ? Replay::Mode::Marathon : Replay::Mode::Levels;
    const bool normal =
        hub->stageManager && hub->stageManager->gameDifficulty == StageManager::Difficulty::NORMAL;
    replay->difficulty = normal ? Replay::Difficulty::Normal : Replay::Difficulty::Easy;
    replay->level = hub->CurrentLevel;
    replay->stage =
        marathon ? (hub->stageManager ? hub->stageManager->CurrentMarathonStage : 1) : hub->CurrentStage;
    replay->attempts = marathon ? 1 : GameUtils::GetTotalAttemptsOnCurrentLevel();
    replay->random = Random::Where();
    replay->fixedPhase = engine.FixedAccumulator();
    replay->pathEvery = kPathEvery;

    // A replay sets the flight up from these alone. The base thrust follows the stored word and the
    // rest of the rules the model's difficulty: a flight where the two disagree is not one a replay
    // could set up, and nor is one out of the bounds a replay file keeps to.
    const bool storedNormal =
        Settings().GetString(GameConstants::PREF_DIFFICULTY, GameConstants::NORMAL_DIFFICULTY) ==
        GameConstants::NORMAL_DIFFICULTY;
    const bool inBounds = replay->level >= 1 && replay->level <= FlightTuning::kLevelCount &&
                          replay->stage >= 1 && replay->stage <= kLastStage && replay->attempts >= 1 &&
                          replay->random.draws <= ReplayLimits::kMaxRandomDraws && replay->fixedPhase >= 0 &&
                          replay->fixedPhase < 1;
    if (storedNormal != normal || !inBounds) return;

    firstFrame_ = engine.Time().frameCount;
    TouchInput& touch = engine.Touch();
    touch.touchStart.SetObserver([this](const Gesture& g) { OnTouch(Replay::Touch::Start, g); });
    touch.touchDown.SetObserver([this](const Gesture& g) { OnTouch(Replay::Touch::Down, g); });
    touch.touchUp.SetObserver([this](const Gesture& g) { OnTouch(Replay::Touch::Up, g); });
    hub->OnRocketStateChange.Add(this, &FlightRecorder::OnRocketStateChanged);
    hub->OnGameStateChange.Add(this, &FlightRecorder::OnGameStateChanged);
    subscribed_ = true;
    replay_ = std::move(replay);
    Reach();
}

void FlightRecorder::OnDisabled() {
    Unsubscribe();
    // A flight that did not end is one the player left: nothing to keep.
    if (!finished_) replay_.reset();
}

void FlightRecorder::Unsubscribe() {
    if (!subscribed_) return;
    subscribed_ = false;
    TouchInput& touch = GetEngine().Touch();
    touch.touchStart.SetObserver(nullptr);
    touch.touchDown.SetObserver(nullptr);
    touch.touchUp.SetObserver(nullptr);
    if (GameMaster* hub = GameMaster::Instance()) {
        hub->OnRocketStateChange.Remove(this, &FlightRecorder::OnRocketStateChanged);
        hub->OnGameStateChange.Remove(this, &FlightRecorder::OnGameStateChanged);
    }
}

void FlightRecorder::OnFrame() {
    if (replay_ && !finished_) Reach();
}

void FlightRecorder::OnFixedStep() {
    if (!replay_ || finished_) return;
    Reach();
    GameMaster* hub = GameMaster::Instance();
    // The same test as the rocket's own step, which has just run: this step flies.
    if (!hub || hub->rocketState() != RocketState::FLYING) return;
    if (replay_->ending.steps % kPathEvery == 0 && rocketObject_ && pathGoesOn_) {
        const Vec3 at = rocketObject_->transform().Position();
        // A path that ran off that far ends there; the flight goes on.
        pathGoesOn_ = std::abs(at.x) <= ReplayLimits::kMaxPathDistance &&
                      std::abs(at.y) <= ReplayLimits::kMaxPathDistance &&
                      replay_->path.size() == replay_->ending.steps / kPathEvery;
        if (pathGoesOn_) replay_->path.push_back(Kept(at));
    }
    ++replay_->ending.steps;
}

Replay::Zone FlightRecorder::ZoneOf(const Gesture& gesture) const {
    if (!gesture.pickedObject) return Replay::Zone::None;
    if (gesture.pickedObject == rocket_->MoveLeft) return Replay::Zone::Left;
    if (gesture.pickedObject == rocket_->MoveRight) return Replay::Zone::Right;
    return Replay::Zone::None;
}

void FlightRecorder::OnTouch(Replay::Touch touch, const Gesture& gesture) {
    if (!replay_ || finished_) return;
    Reach();
    if (notices_.size() == ReplayLimits::kMaxNoticesPerFrame) {
        // More fingers than a replay keeps in a frame: this flight cannot be replayed.
        replay_.reset();
        return;
    }
    notices_.push_back({touch, ZoneOf(gesture)});
}

void FlightRecorder::Reach() {
    const Clock& clock = GetEngine().Time();
    const std::uint64_t now = clock.frameCount - firstFrame_;
    if (frameOpen_ && now == frame_) return;
    if (frameOpen_) CloseFrame();
    // Frames in which nothing of the recorder ran still count; they ran as this one does.
    while (frame_ < now) {
        replay_->frames.back().frames += 1;
        ++frame_;
    }
    const Replay::FrameRun here{1, clock.unscaledDeltaTime, clock.frameTimeScale};
    auto& runs = replay_->frames;
    if (!runs.empty() && runs.back().seconds == here.seconds && runs.back().scale == here.scale)
        runs.back().frames += 1;
    else
        runs.push_back(here);
    frameOpen_ = true;
}

void FlightRecorder::CloseFrame() {
    if (!notices_.empty()) {
        auto& runs = replay_->touches;
        const bool same = !runs.empty() && runs.back().frame + runs.back().frames == frame_ &&
                          runs.back().notices == notices_;
        if (same)
            runs.back().frames += 1;
        else
            runs.push_back({static_cast<std::uint32_t>(frame_), 1, notices_});
        notices_.clear();
    }
    ++frame_;
    frameOpen_ = false;
}

void FlightRecorder::OnRocketStateChanged() {
    if (!replay_ || finished_) return;
    GameMaster* hub = GameMaster::Instance();
    if (!hub) return;
    Reach();
    const bool marathon = replay_->mode == Replay::Mode::Marathon;
    switch (hub->rocketState()) {
        case RocketState::FLYING:
            // Each level of a marathon starts flying right after it is drawn.
            if (marathon) {
                if (replay_->draws.empty()) replay_->level = hub->CurrentLevel;
                replay_->draws.push_back(hub->CurrentLevel);
            }
            break;
        case RocketState::FINISH_LEVEL:
            if (!marathon) Finish(true);
            break;
        case RocketState::PAUSE:
            if (!marathon) Finish(false);
            break;
        case RocketState::FINISH_MARATHON:
            if (marathon) Finish(false);
            break;
        default:
            break;
    }
}

void FlightRecorder::OnGameStateChanged() {
    if (!replay_ || finished_ || replay_->mode != Replay::Mode::Marathon) return;
    GameMaster* hub = GameMaster::Instance();
    // The controller's answer to FINISH_MARATHON sets MARATHON_OVER first and reports the height
    // after it: ending the flight here keeps it before the report, which can then carry it. The
    // rocket and the frame are those the rocket state's own raise would find.
    if (hub && hub->gameState() == GameMaster::GameState::MARATHON_OVER &&
        hub->rocketState() == RocketState::FINISH_MARATHON) {
        Reach();
        Finish(false);
    }
}

void FlightRecorder::Finish(bool won) {
    GameMaster* hub = GameMaster::Instance();
    Replay& r = *replay_;
    const bool marathon = r.mode == Replay::Mode::Marathon;
    if (marathon && (r.draws.empty() || r.draws.front() != r.level)) {
        replay_.reset();
        Unsubscribe();
        return;
    }
    // The rocket may be switched off by now (a win hides it); its place is where it stopped.
    const Vec3 at =
        rocketObject_ && GetEngine().Alive(rocketObject_) ? rocketObject_->transform().Position() : Vec3{};
    r.ending.won = won;
    r.ending.frames = static_cast<std::uint32_t>(frame_ + 1);
    r.ending.x = at.x;
    r.ending.y = at.y;
    if (marathon) {
        r.ending.height = hub ? std::max(0, hub->rocketDistance) : 0;
    } else {
        const double climbed = std::floor(static_cast<double>(at.y));
        r.ending.height = climbed <= 0 ? 0 : static_cast<std::int32_t>(std::min(climbed, 2.0e9));
    }
    // This frame's notifications so far are part of the flight; later ones reach a rocket that
    // no longer flies.
    CloseFrame();
    finished_ = true;
    Unsubscribe();
    if (r.ending.frames > ReplayLimits::kMaxFrames) {
        replay_.reset();
        return;
    }
    Log::Info("Flight recorded: " + DescribeEnding(r.ending));
    Replays().Keep(replay_);
}

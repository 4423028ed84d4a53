// The game scene: a fixed step of a loaded level beside bare Box2D stepping the same bodies, and
// the load of the scene (every retry) fresh and after a thousand reloads.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <unistd.h>
#include <vector>

#include "content/levels.h"
#include "content/scenes.h"
#include "core/game_constants.h"
#include "core/game_controller.h"
#include "core/game_master.h"
#include "flight/rocket_controller.h"
#include "platform/ads/ads.h"
#include "platform/engine/engine.h"
#include "platform/engine/physics.h"
#include "platform/engine/touch.h"
#include "platform/engine/tween.h"
#include "platform/games/games_client.h"
#include "platform/store/settings.h"

namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kStep = FlightTuning::kFixedStep;
constexpr float kAside = 50;  // the rocket climbs beside the level so that it never ends the flight

/// The level with the most to simulate: the most obstacles, moving ones counting double.
int BusiestLevel() {
    const LevelsLoad& levels = GameLevels();
    int best = 1, bestScore = -1;
    for (const LevelData& level : levels.levels) {
        int score = 0;
        for (const LevelObstacle& o : level.obstacles) score += (o.slide || o.spin) ? 2 : 1;
        if (score > bestScore) best = level.level, bestScore = score;
    }
    return best;
}

/// The real game, headless, on a store in memory and offline services.
class Game {
public:
    Game() : settings_(MakeMemorySettings()) {
        UseSettings(settings_.get());
        engine_ = std::make_unique<Engine>();
        RegisterScenes(*engine_);
        engine_->Launch();
        engine_->RunFrame();
    }
    ~Game() {
        engine_.reset();
        UseSettings(nullptr);
    }
    Engine& engine() { return *engine_; }
    GameMaster& hub() { return *GameMaster::Instance(); }

    /// Starts a flight of the level as the level grid does.
    void Fly(int level) {
        hub().GAMEMODE = GameMaster::GameMode::LEVELS;
        hub().CurrentLevel = level;
        hub().CurrentStage = (level - 1) / 16 + 1;
        hub().SetGameState(GameMaster::GameState::STARTGAME);
        engine_->RunFrame();
    }

private:
    std::unique_ptr<SettingsStore> settings_;
    std::unique_ptr<Engine> engine_;
};

long ResidentKb() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void BM_FixedStepLoadedLevel(benchmark::State& state) {
    Game game;
    const int level = BusiestLevel();
    game.Fly(level);
    RocketController* rocket = GameController::Rocket->Get<RocketController>();
    rocket->boundary.xMin = rocket->boundary.xMax = kAside;
    // Frames of exactly `steps` fixed steps each; the time is given per fixed step, so with more
    // steps a frame the frame's own stages (input, frame updates, routines, tweens) weigh less.
    const int steps = static_cast<int>(state.range(0));
    const float frame = kStep * static_cast<float>(steps);
    for (int i = 0; i < 10; ++i) game.engine().RunFrame(frame);
    for (auto _ : state) game.engine().RunFrame(frame);
    state.SetItemsProcessed(state.iterations() * steps);
    state.counters["ns/step"] = benchmark::Counter(static_cast<double>(state.iterations() * steps),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["level"] = level;
    int behaviours = 0;
    for (const auto& o : game.engine().Objects())
        for (const auto& c : o->Components()) behaviours += dynamic_cast<Behaviour*>(c.get()) ? 1 : 0;
    state.counters["behaviours"] = behaviours;
    state.counters["bodies"] = static_cast<double>(game.engine().Physics().BodyCount());
    state.counters["flying"] = game.hub().rocketState() == GameMaster::RocketState::FLYING ? 1 : 0;
}
BENCHMARK(BM_FixedStepLoadedLevel)->ArgName("stepsPerFrame")->Arg(1)->Arg(Engine::kMaxFixedStepsPerFrame);

/// Where a slide or spin stands after some seconds (linear, back and forth), for the bare world.
float SlideOffset(const LevelSlide& s, double seconds) {
    double loops = seconds / s.moveTime;
    double p = loops - std::floor(loops);
    if (s.loop == LoopType::Yoyo && std::fmod(std::floor(loops), 2.0) != 0) p = 1 - p;
    return static_cast<float>(s.moveToX * p);
}

void BM_BareBox2DStepSameBodies(benchmark::State& state) {
    const LevelData& level = GameLevels().levels.at(static_cast<std::size_t>(BusiestLevel() - 1));
    b2World world(b2Vec2(0, PhysicsWorld::kGravityY));
    struct Moved {
        b2Body* body;
        const LevelObstacle* obstacle;
    };
    std::vector<Moved> moved;
    for (const LevelObstacle& o : level.obstacles) {
        b2BodyDef def;
        def.position.Set(o.x, o.y);
        def.angle = o.rotation * kPi / 180;
        b2Body* body = world.CreateBody(&def);
        b2FixtureDef fixture;
        fixture.density = 1;
        b2PolygonShape box;
        b2CircleShape circle;
        if (o.shape == LevelObstacle::Shape::Circle) {
            circle.m_radius = o.radius;
            fixture.shape = &circle;
        } else {
            box.SetAsBox(o.width / 2, o.height / 2);
            fixture.shape = &box;
        }
        body->CreateFixture(&fixture);
        if (o.slide || o.spin) moved.push_back({body, &o});
    }
    b2BodyDef finishDef;
    finishDef.position.Set(0, level.length);
    b2Body* finish = world.CreateBody(&finishDef);
    b2PolygonShape band;
    band.SetAsBox(FlightTuning::kFinishWidth / 2, FlightTuning::kFinishHeight / 2,
                  b2Vec2(0, FlightTuning::kFinishHeight / 2), 0);
    b2FixtureDef sensor;
    sensor.shape = &band;
    sensor.isSensor = true;
    finish->CreateFixture(&sensor);

    b2BodyDef rocketDef;
    rocketDef.type = b2_dynamicBody;
    rocketDef.fixedRotation = true;
    rocketDef.gravityScale = 0;
    rocketDef.allowSleep = false;
    rocketDef.position.Set(kAside, 0);
    b2Body* rocket = world.CreateBody(&rocketDef);
    b2CircleShape hull;
    hull.m_radius = FlightTuning::kRocketRadius;
    rocket->CreateFixture(&hull, 1);

    const float climb = GameConstants::THRUST_EASY * FlightTuning::kSpeedHorizontal;
    double elapsed = 0;
    for (auto _ : state) {
        // What the rocket's step does: velocity, clamped position, roll.
        rocket->SetLinearVelocity(b2Vec2(0, climb));
        rocket->SetTransform(b2Vec2(kAside, rocket->GetPosition().y), rocket->GetAngle());
        rocket->SetTransform(rocket->GetPosition(), 0);
        for (const Moved& m : moved) {
            b2Vec2 p(m.obstacle->x, m.obstacle->y);
            if (m.obstacle->slide) p.x += SlideOffset(*m.obstacle->slide, elapsed);
            float angle = m.obstacle->rotation;
            if (m.obstacle->spin)
                angle += static_cast<float>(m.obstacle->spin->rotateTo * elapsed / m.obstacle->spin->rotationTime);
            m.body->SetTransform(p, angle * kPi / 180);
        }
        world.Step(kStep, PhysicsWorld::kVelocityIterations, PhysicsWorld::kPositionIterations);
        elapsed += kStep;
    }
    state.counters["level"] = level.level;
    state.counters["bodies"] = static_cast<double>(world.GetBodyCount());
}
BENCHMARK(BM_BareBox2DStepSameBodies);

/// A retry: the game scene unloaded, built afresh and started (LOAD, then FLYING), in one frame.
/// The argument is the number of reloads done before timing; the counters show what stays alive.
void BM_LoadGameScene(benchmark::State& state) {
    Game game;
    game.Fly(BusiestLevel());
    Engine& engine = game.engine();
    auto reload = [&engine] {
        engine.LoadScene(GameConstants::SCENE_GAME);
        engine.RunFrame();
    };
    reload();
    const long residentBefore = ResidentKb();
    for (long i = 1; i < state.range(0); ++i) reload();
    long reloads = state.range(0);
    for (auto _ : state) {
        reload();
        ++reloads;
    }
    state.counters["reloads"] = static_cast<double>(reloads);
    state.counters["objects"] = static_cast<double>(engine.Objects().size());
    state.counters["bodies"] = static_cast<double>(engine.Physics().BodyCount());
    state.counters["tweens"] = static_cast<double>(engine.Tweens().Count());
    state.counters["touchSubs"] = static_cast<double>(engine.Touch().touchDown.Count());
    state.counters["stateSubs"] = static_cast<double>(game.hub().OnRocketStateChange.Count());
    state.counters["rssGrowthKb"] = static_cast<double>(ResidentKb() - residentBefore);
    state.counters["flying"] = game.hub().rocketState() == GameMaster::RocketState::FLYING ? 1 : 0;
}
BENCHMARK(BM_LoadGameScene)->ArgName("warm")->Arg(1)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

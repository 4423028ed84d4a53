// A fixed step of a level-sized scene through the engine, beside bare Box2D stepping the same bodies.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <cmath>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/physics.h"
#include "platform/engine/tween.h"

namespace {

constexpr float kStep = 0.02f;
constexpr float kPi = 3.14159265358979323846f;
constexpr float kClimb = 4;      // the rocket's upward speed
constexpr float kTop = 62;       // where the rocket starts over at the bottom
constexpr float kSlideTime = 3;  // seconds per slide loop
constexpr float kSpinTime = 5;   // seconds per spin loop

/// A static obstacle, a sliding one or a spinning one, as a level places them.
struct Block {
    float x, y, w, h;
    enum { Still, Slide, Spin } motion = Still;
};

/// Twenty-five still obstacles in staggered rows, with three sliders and two spinners between.
std::vector<Block> Level() {
    std::vector<Block> blocks;
    for (int row = 0; row < 25; ++row) {
        float side = row % 2 == 0 ? -1.0f : 1.0f;
        blocks.push_back({side * 2.6f, 4.0f + row * 2.2f, 2.4f, 0.4f});
    }
    for (int i = 0; i < 3; ++i) blocks.push_back({-3, 10.0f + i * 16, 1.6f, 0.4f, Block::Slide});
    for (int i = 0; i < 2; ++i) blocks.push_back({0, 18.0f + i * 16, 2.0f, 0.3f, Block::Spin});
    return blocks;
}

/// Steers like the rocket: sets the velocity every fixed step and starts over at the top.
class Climber : public Behaviour {
public:
    void OnFixedStep() override {
        auto* body = Object().Get<RigidBody>();
        if (body->Position().y > kTop) body->SetPosition({0, 0, 0});
        body->SetVelocity({0, kClimb, 0});
    }
};

void BM_PhysicsStepEngine(benchmark::State& state) {
    Engine engine;
    engine.RegisterScene("bench", [](Engine& e) {
        for (const Block& b : Level()) {
            SceneObject& o = e.CreateObject("obstacle");
            o.tag = "Enemy";
            o.transform().SetPosition({b.x, b.y, 0});
            o.Add<BoxCollider>(b.w, b.h);
            if (b.motion == Block::Slide)
                e.Tweens().MoveLocalX(o, b.x, -b.x, kSlideTime).SetLoops(-1, LoopType::Yoyo);
            if (b.motion == Block::Spin)
                e.Tweens().RotateBy(o, {0, 0, -360}, kSpinTime).SetLoops(-1, LoopType::Incremental);
        }
        SceneObject& rocket = e.CreateObject("rocket");
        rocket.tag = "Rocket";
        rocket.Add<RigidBody>().SetUseGravity(false);
        rocket.Add<BoxCollider>(0.4f, 1.0f);
        rocket.Add<Climber>();
    });
    engine.Launch();
    engine.RunFrame(kStep);
    for (auto _ : state) engine.RunFrame(kStep);  // exactly one fixed step a frame
    state.counters["bodies"] = static_cast<double>(engine.Physics().BodyCount());
    state.counters["events/step"] = benchmark::Counter(
        static_cast<double>(engine.Physics().EventsDelivered()), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PhysicsStepEngine);

void BM_PhysicsStepBareBox2D(benchmark::State& state) {
    b2World world(b2Vec2(0, PhysicsWorld::kGravityY));
    struct Moved {
        b2Body* body;
        Block block;
    };
    std::vector<Moved> moved;
    for (const Block& b : Level()) {
        b2BodyDef def;
        def.position.Set(b.x, b.y);
        b2Body* body = world.CreateBody(&def);
        b2PolygonShape box;
        box.SetAsBox(b.w / 2, b.h / 2);
        body->CreateFixture(&box, 1);
        if (b.motion != Block::Still) moved.push_back({body, b});
    }
    b2BodyDef def;
    def.type = b2_dynamicBody;
    def.fixedRotation = true;
    def.gravityScale = 0;
    def.allowSleep = false;
    b2Body* rocket = world.CreateBody(&def);
    b2PolygonShape shape;
    shape.SetAsBox(0.2f, 0.5f);
    rocket->CreateFixture(&shape, 1);

    double elapsed = 0;
    for (auto _ : state) {
        if (rocket->GetPosition().y > kTop) rocket->SetTransform(b2Vec2(0, 0), 0);
        rocket->SetLinearVelocity(b2Vec2(0, kClimb));
        for (const Moved& m : moved) {
            if (m.block.motion == Block::Slide) {
                double loop = std::floor(elapsed / kSlideTime);
                double p = elapsed / kSlideTime - loop;
                if (std::fmod(loop, 2.0) != 0) p = 1 - p;
                float x = static_cast<float>(m.block.x + (-2 * m.block.x) * p);
                m.body->SetTransform(b2Vec2(x, m.block.y), 0);
            } else {
                float degrees = static_cast<float>(-360 * elapsed / kSpinTime);
                m.body->SetTransform(m.body->GetPosition(), degrees * kPi / 180);
            }
        }
        world.Step(kStep, PhysicsWorld::kVelocityIterations, PhysicsWorld::kPositionIterations);
        elapsed += kStep;
    }
    state.counters["bodies"] = static_cast<double>(world.GetBodyCount());
}
BENCHMARK(BM_PhysicsStepBareBox2D);

}  // namespace

/*
 * Checks the flight scene as the game builds it from the level file, then how long its levels take
 * to climb. StartFlight brings up the scene with the chosen level switched on, and the tests walk
 * the resulting objects through the controller, the rocket and the engine's lookups, holding the
 * levels against the same file data. The climb limits need no scene: they are worked out from
 * lengths and tuning constants. The last test runs the physics step by step and compares the steps
 * taken with that same formula.
 */
#include <gtest/gtest.h>

#include <string>

#include "content/levels.h"
#include "core/finish_collision_handler.h"
#include "core/rocket_collision_handler.h"
#include "flight/flight_fixture.h"
#include "flight/move_in_x.h"
#include "flight/rotate_in_z.h"
#include "flight/smooth_follow2.h"
#include "platform/engine/audio.h"
#include "platform/engine/touch.h"

namespace {

class GameSceneTest : public FlightFixture {};

TEST_F(GameSceneTest, TheLevelsAreBuiltFromTheFileAndOnlyTheCurrentOneIsOn) {
    StartFlight(9);
    const LevelsLoad& file = GameLevels();
    ASSERT_TRUE(file.Ok()) << file.error;
    ASSERT_EQ(engine->FindObjectsOfType<GameController>().size(), 1u);
    const auto& levels = Controller().AllLevels;
    ASSERT_EQ(levels.size(), 48u);
    // Expected body count: the rocket, then for the switched-on level its obstacles and one for
    // the finish. With 5 obstacles that makes 1 + 5 + 1 = 7.
    std::size_t bodies = 1;  // the rocket
    for (std::size_t i = 0; i < levels.size(); ++i) {
        SceneObject& level = *levels[i];
        const LevelData& data = file.levels[i];
        SCOPED_TRACE(level.Name());
        EXPECT_EQ(level.Name(), "GameLevel" + std::to_string(i + 1));
        EXPECT_EQ(level.ActiveSelf(), i + 1 == 9);
        std::size_t obstacles = 0;
        for (SceneObject* child : level.Children()) {
            if (child->Name() == "Finish") continue;
            // Obstacles are paired with the file's by position, so the children must stand in file
            // order. One child too many makes at() throw; one too few shows in the count after the
            // loop.
            const LevelObstacle& o = data.obstacles.at(obstacles++);
            EXPECT_EQ(child->tag, GameConstants::TAG_ENEMY);
            Collider* collider = child->Get<Collider>();
            ASSERT_NE(collider, nullptr);
            // Obstacles are solid while the finish below is a trigger, which lets the rocket pass
            // into it and still be noticed.
            EXPECT_FALSE(collider->isTrigger);
            EXPECT_NE(child->Get<Renderer>(), nullptr);
            EXPECT_EQ(child->Get<MoveInX>() != nullptr, o.slide.has_value());
            EXPECT_EQ(child->Get<RotateInZ>() != nullptr, o.spin.has_value());
            if (o.spin) {
                EXPECT_EQ(child->Get<RotateInZ>()->rotationType, o.spin->clockwise
                                                                     ? RotateInZ::RotationType::CLOCKWISE
                                                                     : RotateInZ::RotationType::ANTI_CLOCKWISE);
            }
        }
        EXPECT_EQ(obstacles, data.obstacles.size());
        SceneObject* finish = level.FindChild("Finish");
        ASSERT_NE(finish, nullptr);
        EXPECT_FLOAT_EQ(finish->transform().Position().y, data.length);
        ASSERT_NE(finish->Get<Collider>(), nullptr);
        EXPECT_TRUE(finish->Get<Collider>()->isTrigger);
        EXPECT_NE(finish->Get<FinishCollisionHandler>(), nullptr);
        ASSERT_NE(finish->FindChild("Quad"), nullptr);
        EXPECT_NE(finish->FindChild("Quad")->Get<Renderer>(), nullptr);
        if (level.ActiveSelf()) bodies += obstacles + 1;
    }
    // Switched-off levels have no bodies in the world.
    EXPECT_EQ(engine->Physics().BodyCount(), bodies);
}

TEST_F(GameSceneTest, TheRocketTheCamerasTheZonesAndTheEffectsAreInPlace) {
    StartFlight(1);
    SceneObject& rocket = RocketObject();
    EXPECT_EQ(rocket.tag, GameConstants::TAG_ROCKET);
    ASSERT_NE(rocket.Get<Collider>(), nullptr);
    EXPECT_FALSE(rocket.Get<Collider>()->isTrigger);
    EXPECT_FALSE(RocketBody().IsKinematic());
    EXPECT_FALSE(RocketBody().UseGravity());
    ASSERT_NE(rocket.Get<AudioSource>(), nullptr);
    EXPECT_TRUE(rocket.Get<AudioSource>()->clip);
    EXPECT_EQ(Rocket().speedHorizontal, FlightTuning::kSpeedHorizontal);
    EXPECT_EQ(Rocket().MoveLeft, engine->Find("MoveLeft"));
    EXPECT_EQ(Rocket().MoveRight, engine->Find("MoveRight"));
    auto* crash = rocket.Get<RocketCollisionHandler>();
    ASSERT_NE(crash, nullptr);
    EXPECT_EQ(crash->rocketQuad, rocket.FindChild("RocketQuad"));
    EXPECT_EQ(crash->rocketExhaust, rocket.FindChild("RocketExhaust"));
    EXPECT_EQ(crash->rocketExplode, rocket.FindChild("RocketExplode"));
    EXPECT_NE(crash->rocketQuad->Get<Renderer>(), nullptr);
    EXPECT_NE(crash->rocketExhaust->Get<Renderer>(), nullptr);
    EXPECT_NE(crash->rocketExplode->Get<ParticleEffect>(), nullptr);
    EXPECT_FALSE(crash->rocketExplode->ActiveSelf());

    GameController& controller = Controller();
    SceneObject& camera = controller.MainCamera->Object();
    EXPECT_EQ(camera.Name(), "MainCamera");
    auto* follow = camera.Get<SmoothFollow2>();
    ASSERT_NE(follow, nullptr);
    // Addresses are compared: the camera has to follow this rocket's live transform, not a copy of
    // its position.
    EXPECT_EQ(follow->target, &rocket.transform());
    EXPECT_EQ(follow->distance, camera.transform().Position().z);
    EXPECT_EQ(controller.FireworksCamera->Object().Name(), "FireworksCamera");
    EXPECT_FALSE(controller.FireworksCamera->Object().ActiveSelf());
    ASSERT_GE(controller.AllExlposionparticles.size(), 4u);
    for (SceneObject* fx : controller.AllExlposionparticles) {
        EXPECT_NE(fx->Get<ParticleEffect>(), nullptr);
        EXPECT_FALSE(fx->ActiveSelf());
    }
    ASSERT_NE(controller.SkyBG, nullptr);
    EXPECT_EQ(controller.SkyBG->Name(), "SkyBG");
    EXPECT_TRUE(controller.SkyBG->Get<Renderer>()->material.mainTexture);
    EXPECT_EQ(controller.RocketSpawnPoint->Name(), "RocketSpawnPoint");
    EXPECT_EQ(controller.RocketSpawnPoint->transform().Position(), (Vec3{0, 0, 0}));

    // Pick takes fractions of the screen, with y counted from the top. The boundary at x 0.5
    // belongs to the right zone, and y 0.2 is already below the pause button's row.
    EXPECT_EQ(engine->Touch().Pick(0.1f, 0.5f), engine->Find("MoveLeft"));
    EXPECT_EQ(engine->Touch().Pick(0.49f, 0.9f), engine->Find("MoveLeft"));
    EXPECT_EQ(engine->Touch().Pick(0.5f, 0.2f), engine->Find("MoveRight"));
    EXPECT_EQ(engine->Touch().Pick(0.99f, 0.5f), engine->Find("MoveRight"));
    EXPECT_EQ(engine->Touch().Pick(0.7f, 0.05f), nullptr);  // the top row is the pause button's
}

TEST_F(GameSceneTest, EveryLevelTakesEightToTwentyFiveSecondsToClimbAtEasy) {
    const LevelsLoad& file = GameLevels();
    ASSERT_TRUE(file.Ok()) << file.error;
    const float climb = GameConstants::THRUST_EASY * FlightTuning::kSpeedHorizontal;
    for (const LevelData& level : file.levels) {
        // The top of the rocket leads its centre by one radius, so the climb is shorter than the
        // level by that much. At 5 units a second, a length of 100.5 and a radius of 0.5 would
        // give 20 seconds, inside the limits.
        float seconds = (level.length - FlightTuning::kRocketRadius) / climb;
        EXPECT_GE(seconds, 8) << "level " << level.level;
        EXPECT_LE(seconds, 25) << "level " << level.level;
    }
}

TEST_F(GameSceneTest, AStraightClimbThroughAClearedLevelReachesItsFinishInTheExpectedTime) {
    StartFlight(12);
    // With the obstacles off the rocket needs no steering; the finish must stay on, since entering
    // it is what ends the flight.
    for (SceneObject* child : LevelObject(12).Children())
        if (child->Name() != "Finish") child->SetActive(false);
    const float length = GameLevels().levels.at(11).length;
    const float climb = Rocket().rocketThrust * FlightTuning::kSpeedHorizontal;
    int steps = 0;
    // The cap ends the loop if the finish is never reached, and the state checks below then fail.
    while (hub().rocketState() == RocketState::FLYING && steps < 5000) {
        Steps(1);
        ++steps;
    }
    EXPECT_EQ(hub().gameState(), GameState::WON);
    EXPECT_EQ(hub().rocketState(), RocketState::FINISH_LEVEL);
    EXPECT_TRUE(RocketBody().IsKinematic());
    EXPECT_FALSE(RocketObject().ActiveSelf());  // the win screen hid it
    // Entered once its top passed the finish line.
    const float expected = (length - FlightTuning::kRocketRadius) / climb / FlightTuning::kFixedStep;
    // Dividing by the fixed step turns seconds into steps: 10 seconds at 0.02 a step are 500. Two
    // steps of slack allow for the finish being noticed only at a whole step.
    EXPECT_NEAR(steps, expected, 2);
}

}  // namespace

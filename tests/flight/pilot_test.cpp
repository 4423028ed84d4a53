#include "flight/pilot.h"

#include <gtest/gtest.h>

#include <string>

#include "flight/flight_fixture.h"
#include "flight/move_in_x.h"
#include "platform/engine/touch.h"
#include "platform/engine/tween.h"

namespace {

constexpr int kFrameLimit = 60 * 60;

class PilotTest : public FlightFixture {
protected:
    /// Starts a flight of the level, lets its obstacles start moving, runs their motions on by
    /// headStart seconds and puts the rocket at x: a flight the pilot has not seen from the spawn.
    void StartFrom(int level, bool easy, float x, double headStart = 0) {
        Launch();
        SetDifficulty(easy);
        BeginFlight(level);
        Frames(1);
        if (headStart > 0) engine->Tweens().Advance(static_cast<float>(headStart));
        RocketBody().SetPosition({x, RocketBody().Position().y, 0});
    }

    /// Steers with the pilot until the rocket flies above y or leaves FLYING.
    void FlyAbove(Pilot& pilot, float y) {
        for (int i = 0;
             i < kFrameLimit && hub().rocketState() == RocketState::FLYING && RocketBody().Position().y < y;
             ++i) {
            pilot.Steer();
            engine->RunFrame();
        }
    }

    /// A wide bar that always covers x = 0 at height y and slides back and forth by 3.
    void SweepingBar(float y) {
        SceneObject& bar = Block({-1.5f, y, 0}, 6, 0.6f, GameConstants::TAG_ENEMY);
        MoveInX& slide = bar.Add<MoveInX>();
        slide.MoveToX = 3;
        slide.MoveTime = 1.3f;
        slide.looptype = LoopType::Yoyo;
        slide.easeType = Ease::InOutSine;
    }
};

// --- Winning -------------------------------------------------------------------------------------

struct FromCase {
    int level;
    bool easy;
    float x;
    double headStart;
};

class PilotFromTest : public PilotTest, public ::testing::WithParamInterface<FromCase> {};

TEST_P(PilotFromTest, WinsTheLevel) {
    const FromCase& c = GetParam();
    StartFrom(c.level, c.easy, c.x, c.headStart);
    Pilot pilot(*engine, Pilot::Goal::Finish);
    EXPECT_TRUE(pilot.FlyUntilLanded(kFrameLimit));
    EXPECT_EQ(hub().rocketState(), RocketState::FINISH_LEVEL);
}

// The last level of each stage and levels a marathon draws, from both sides, with their motions
// as a marathon may show them again.
INSTANTIATE_TEST_SUITE_P(AnySidewaysPositionAndMotionPhase, PilotFromTest,
                         ::testing::Values(FromCase{16, false, -4, 0.0}, FromCase{16, true, 4, 1.7},
                                           FromCase{24, false, 4, 2.3}, FromCase{31, true, -4, 0.9},
                                           FromCase{32, false, -4, 3.1}, FromCase{40, false, 4, 0.4},
                                           FromCase{47, true, 4, 2.6}, FromCase{47, false, -4, 1.2},
                                           FromCase{48, false, 4, 0.0}, FromCase{48, true, -4, 4.4}),
                         [](const auto& info) {
                             const FromCase& c = info.param;
                             // "Level16NormalFromTheLeftAfter0s", "Level31EasyFromTheRightAfter0_9s"
                             std::string after = std::to_string(static_cast<int>(c.headStart)) + "_" +
                                                 std::to_string(static_cast<int>(c.headStart * 10 + 0.5) % 10);
                             return "Level" + std::to_string(c.level) + (c.easy ? "Easy" : "Normal") +
                                    (c.x < 0 ? "FromTheLeft" : "FromTheRight") + "After" + after + "s";
                         });

TEST_F(PilotTest, CrossesTheWholeWidthToAFarOpening) {
    // A wall at height 12 open only beyond x = 2.6, with the rocket at the other side at the
    // faster climb: barely 1.7 s to cross.
    StartFrom(1, false, -4);
    EmptySky();
    Block({-0.95f, 12, 0}, 7.1f, 0.6f, GameConstants::TAG_ENEMY);
    Pilot pilot(*engine, Pilot::Goal::Finish);
    FlyAbove(pilot, 14);
    EXPECT_EQ(hub().rocketState(), RocketState::FLYING);
    EXPECT_GT(RocketBody().Position().x, 2.6f);
}

class PilotSweepTest : public PilotTest, public ::testing::WithParamInterface<bool> {};

TEST_P(PilotSweepTest, PassesABarOnlyByForeseeingItsSlide) {
    const bool withPilot = GetParam();
    StartFrom(1, true, 0);
    EmptySky();
    SweepingBar(9);
    Frames(1);  // the slide starts
    Pilot pilot(*engine, Pilot::Goal::Finish);
    for (int i = 0;
         i < kFrameLimit && hub().rocketState() == RocketState::FLYING && RocketBody().Position().y < 11;
         ++i) {
        if (withPilot) pilot.Steer();
        engine->RunFrame();
    }
    // Flying straight meets the bar wherever it is; the pilot is where it is not.
    EXPECT_EQ(hub().rocketState(), withPilot ? RocketState::FLYING : RocketState::PAUSE);
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutThePilot, PilotSweepTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "WithThePilot" : "FlyingStraight"; });

// --- Touching the zones only ---------------------------------------------------------------------

TEST_F(PilotTest, TouchesOnlyTheZonesAndLiftsEveryFingerWhenLanded) {
    StartFrom(9, true, 0);
    int touches = 0, offZone = 0;
    const SceneObject* left = engine->Find("MoveLeft");
    const SceneObject* right = engine->Find("MoveRight");
    engine->Touch().touchStart.Add(this, [&](const Gesture& g) {
        ++touches;
        if (g.pickedObject != left && g.pickedObject != right) ++offZone;
    });
    Pilot pilot(*engine, Pilot::Goal::Finish);
    EXPECT_TRUE(pilot.FlyUntilLanded(kFrameLimit));
    engine->Touch().touchStart.Remove(this);
    EXPECT_EQ(hub().rocketState(), RocketState::FINISH_LEVEL);
    EXPECT_GT(touches, 0);
    EXPECT_EQ(offZone, 0);
    EXPECT_EQ(engine->Touch().FingerCount(), 0u);
}

TEST_F(PilotTest, TakesOverFromAFingerAlreadyHeld) {
    // The player held the left zone for half a second; the pilot lifts it and flies on.
    StartFrom(5, false, 0);
    const SceneObject* left = engine->Find("MoveLeft");
    const HitArea* area = left->Get<HitArea>();
    engine->Touch().PutFinger(1, (area->xMin + area->xMax) / 2, (area->yMin + area->yMax) / 2);
    Frames(30);
    ASSERT_LT(Rocket().SteerValue(), -0.9f);
    Pilot pilot(*engine, Pilot::Goal::Finish);
    EXPECT_TRUE(pilot.FlyUntilLanded(kFrameLimit));
    EXPECT_EQ(hub().rocketState(), RocketState::FINISH_LEVEL);
    EXPECT_EQ(engine->Touch().FingerCount(), 0u);
}

TEST_F(PilotTest, OutsideFlightItOnlyLiftsItsFingers) {
    StartFrom(3, true, 0);
    hub().SetRocketState(RocketState::READY);
    Pilot pilot(*engine, Pilot::Goal::Finish);
    EXPECT_TRUE(pilot.FlyUntilLanded(kFrameLimit));  // already landed: nothing to fly
    pilot.Steer();
    EXPECT_EQ(engine->Touch().FingerCount(), 0u);
    EXPECT_EQ(pilot.Plans(), 0u);
}

// --- Crashing ------------------------------------------------------------------------------------

struct CrashCase {
    int level;
    bool easy;
};

class PilotCrashTest : public PilotTest, public ::testing::WithParamInterface<CrashCase> {};

TEST_P(PilotCrashTest, SteersIntoAnObstacle) {
    const CrashCase& c = GetParam();
    StartFrom(c.level, c.easy, 0);
    float length = GameLevels().levels.at(static_cast<std::size_t>(c.level - 1)).length;
    Pilot pilot(*engine, Pilot::Goal::Crash);
    EXPECT_TRUE(pilot.FlyUntilLanded(kFrameLimit));
    EXPECT_EQ(hub().rocketState(), RocketState::PAUSE);  // a crash in LEVELS mode
    EXPECT_LT(RocketBody().Position().y, length);
}

INSTANTIATE_TEST_SUITE_P(Levels, PilotCrashTest,
                         ::testing::Values(CrashCase{1, true}, CrashCase{3, false}, CrashCase{20, true},
                                           CrashCase{40, false}),
                         [](const auto& info) {
                             return "Level" + std::to_string(info.param.level) + (info.param.easy ? "Easy" : "Normal");
                         });

}  // namespace

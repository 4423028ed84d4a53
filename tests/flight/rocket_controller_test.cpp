/*
 * Runs the flight frame by frame and compares the rocket's steering command, velocity, roll,
 * position and distance with worked-out numbers. A steering script is a list of frames: its
 * touches are handed in, one step runs, then the command is read. A step flies with the command
 * the previous step left and only afterwards applies its touch notifications, so the velocity
 * checks read SteerValue before stepping. A finger put down stays down across steps until it is
 * lifted, which is why many frames carry no touches.
 */
#include "flight/rocket_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "flight/flight_fixture.h"
#include "platform/engine/touch.h"
#include "platform/engine/widgets.h"

namespace {

// --- Steering ------------------------------------------------------------------------------------

enum class Where { Left, Right, Widget };

// A lift is matched by the finger number alone, so {false, 1} may leave the zone at its default.
struct Touch {
    bool put;  // false: lift
    int finger;
    Where where = Where::Left;
};

struct Frame {
    std::vector<Touch> touches;  // before the frame
    float steer;                 // after it
};

struct SteerCase {
    // Becomes part of the generated test's name, so it must be unique within its suite and a plain
    // identifier without spaces.
    const char* name;
    std::vector<Frame> frames;
};

/// One finger put on a zone and held: the command after each held notification.
std::vector<Frame> Held(Where where, int frames) {
    std::vector<Frame> out;
    float sign = where == Where::Left ? -1.0f : 1.0f;
    for (int k = 1; k <= frames; ++k) {
        // The command grows by 0.06 per notification and stops at full steer: 16 give 0.96, the
        // 17th would give 1.02 and is cut to 1.
        float expected = k >= 17 ? sign : sign * 0.06f * static_cast<float>(k);
        // Only the first frame puts the finger down; putting it again would restart the command
        // instead of holding it.
        out.push_back({k == 1 ? std::vector<Touch>{{true, 0, where}} : std::vector<Touch>{}, expected});
    }
    return out;
}

// A touch outside the zones neither steers nor restarts, but its lift does reset the command. In
// the fifth frame finger 0 first raises 0.24 to 0.30, then finger 1's lift sets 0, and the next
// frame climbs from there.
std::vector<Frame> OutsideWhileRightHeld() {
    return {
        {{{true, 0, Where::Right}}, 0.06f},
        {{}, 0.12f},
        {{{true, 1, Where::Widget}}, 0.18f},  // lands outside both zones: no restart
        {{}, 0.24f},
        {{{false, 1}}, 0.0f},  // its lift still zeroes (after the held finger's increment)
        {{}, 0.06f},
    };
}

// In the first frame the left finger's -0.06 is wiped when the right finger lands, and the right
// adds 0.06. After that -0.06 and +0.06 are both applied in a frame, so the value stays put.
std::vector<Frame> OppositeZones() {
    std::vector<Frame> out{{{{true, 0, Where::Left}, {true, 1, Where::Right}}, 0.06f}};
    for (int i = 0; i < 12; ++i) out.push_back({{}, 0.06f});  // the increments cancel every frame
    return out;
}

// Ten frames left reach -0.60. The eleventh takes it to -0.66, the right finger's landing sets 0
// and its hold gives 0.06. The lift of finger 0 sets 0 again before finger 1 adds 0.06, so the
// lift frame shows no growth.
std::vector<Frame> NewTouchRestarts() {
    std::vector<Frame> out = Held(Where::Left, 10);
    out.push_back({{{true, 1, Where::Right}}, 0.06f});  // left's increment, the restart, right's
    out.push_back({{{false, 0}}, 0.06f});  // fingers go in landing order: left's lift, then right's increment
    out.push_back({{}, 0.12f});
    return out;
}

class SteeringTest : public FlightFixture, public ::testing::WithParamInterface<SteerCase> {};

TEST_P(SteeringTest, HeldNotificationsMoveTheCommandByTheTable) {
    StartFlight(1);
    EmptySky();
    // A strip at the top of the screen stands for a shown widget: touches there pick nothing.
    engine->Touch().SetWidgetHitTest([](float, float y) { return y < 0.1f; });
    TouchInput& touch = engine->Touch();
    int frame = 0;
    for (const Frame& f : GetParam().frames) {
        ++frame;
        for (const Touch& t : f.touches) {
            if (!t.put) {
                touch.LiftFinger(t.finger);
                continue;
            }
            // The widget point lies in the strip above y = 0.1; the two zone points lie below it,
            // so the hit test lets them through.
            float x = t.where == Where::Left ? 0.25f : t.where == Where::Right ? 0.75f : 0.5f;
            float y = t.where == Where::Widget ? 0.05f : 0.5f;
            touch.PutFinger(t.finger, x, y);
        }
        Steps(1);
        float steer = Rocket().SteerValue();
        // Full steer comes from a clamp and must be exactly 1; the other values are sums of 0.06
        // in float and need a tolerance.
        if (std::abs(f.steer) == 1)
            EXPECT_EQ(steer, f.steer) << "frame " << frame;
        else
            EXPECT_NEAR(steer, f.steer, 1e-5) << "frame " << frame;
        EXPECT_GE(steer, -1.0f);
        EXPECT_LE(steer, 1.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SteeringTest,
                         ::testing::Values(SteerCase{"HeldLeft", Held(Where::Left, 20)},
                                           SteerCase{"HeldRight", Held(Where::Right, 20)},
                                           SteerCase{"OutsideWhileRightHeld", OutsideWhileRightHeld()},
                                           SteerCase{"OppositeZones", OppositeZones()},
                                           SteerCase{"NewTouchRestarts", NewTouchRestarts()}),
                         [](const auto& info) { return std::string(info.param.name); });

class RocketControllerTest : public FlightFixture {};

// Counts the listeners on the three touch signals, since a leftover one would steer twice as fast
// or call into a rocket that is gone.
TEST_F(RocketControllerTest, TouchesReachOnlyAnEnabledRocketAndReloadsLeaveOneSubscription) {
    StartFlight(1);
    EmptySky();
    TouchInput& touch = engine->Touch();
    EXPECT_EQ(touch.touchStart.Count(), 1u);
    EXPECT_EQ(touch.touchDown.Count(), 1u);
    EXPECT_EQ(touch.touchUp.Count(), 1u);

    touch.PutFinger(0, 0.75f, 0.5f);
    Steps(3);
    EXPECT_NEAR(Rocket().SteerValue(), 0.18f, 1e-5);
    Rocket().SetEnabled(false);
    EXPECT_EQ(Rocket().SteerValue(), 0);
    EXPECT_EQ(touch.touchDown.Count(), 0u);
    // The finger is still down here, so a subscription that survived disabling would move the
    // command off zero.
    Steps(3);
    EXPECT_EQ(Rocket().SteerValue(), 0);
    Rocket().SetEnabled(true);
    EXPECT_EQ(touch.touchDown.Count(), 1u);
    touch.LiftAll();

    // A retry reloads the scene: the old rocket's subscriptions go with it.
    for (int i = 0; i < 3; ++i) {
        engine->LoadScene(GameConstants::SCENE_GAME);
        Steps(1);
    }
    // If reloads left old listeners behind, three of them would bring the count to 4.
    EXPECT_EQ(touch.touchStart.Count(), 1u);
    EXPECT_EQ(touch.touchDown.Count(), 1u);
    EXPECT_EQ(touch.touchUp.Count(), 1u);
}

// --- The flight step -------------------------------------------------------------------------------

struct StepCase {
    const char* name;
    GameMaster::GameMode mode;
    GameMaster::RocketState state;  // FLYING, or the state set before stepping
};

class FlightStepTest : public FlightFixture, public ::testing::WithParamInterface<StepCase> {};

// The finger stays down throughout, so in the states other than FLYING a held steer command must
// not move, turn or count anything either.
TEST_P(FlightStepTest, FliesCountsAndShowsOnlyWhileFlying) {
    const StepCase& c = GetParam();
    StartFlight(5, c.mode);
    EmptySky();
    // Four held notifications leave the command at 0.24, so the first step checked below already
    // flies sideways.
    engine->Touch().PutFinger(0, 0.75f, 0.5f);
    Steps(4);
    ASSERT_EQ(hub().rocketState(), RocketState::FLYING);
    const std::string label = gui().heightLabelInGame->text;
    const int distance = hub().rocketDistance;

    if (c.state != RocketState::FLYING) {
        // The body would otherwise coast on the speed from the four flying steps, and the position
        // check could not tell that from a flight step still running.
        RocketBody().SetVelocity({0, 0, 0});
        hub().SetRocketState(c.state);
        Vec3 p = RocketBody().Position();
        Vec3 euler = RocketObject().transform().Euler();
        Steps(6);
        EXPECT_EQ(RocketBody().Position(), p);
        EXPECT_EQ(RocketBody().Velocity(), (Vec3{0, 0, 0}));
        EXPECT_EQ(RocketObject().transform().Euler(), euler);
        EXPECT_EQ(hub().rocketDistance, distance);
        EXPECT_EQ(gui().heightLabelInGame->text, label);
        return;
    }

    for (int i = 0; i < 6; ++i) {
        // In the first pass this is 0.24: at a speed of 8 the body moves sideways at 1.92 and
        // rolls by -6 degrees, a rightward command giving a negative roll.
        float steer = Rocket().SteerValue();  // the command the next step flies with
        Vec3 before = RocketBody().Position();
        Steps(1);
        Vec3 v = RocketBody().Velocity();
        EXPECT_FLOAT_EQ(v.x, steer * FlightTuning::kSpeedHorizontal);
        EXPECT_FLOAT_EQ(v.y, Rocket().rocketThrust * FlightTuning::kSpeedHorizontal);
        EXPECT_FLOAT_EQ(RocketObject().transform().Euler().z, -(v.x * FlightTuning::kTilt));
        EXPECT_NEAR(RocketBody().Position().y - before.y, v.y * FlightTuning::kFixedStep, 1e-4);
    }
    if (c.mode == GameMaster::GameMode::MARATHON) {
        // Marathon counts one unit of distance per flying step, whatever the speed; in levels the
        // counter and label stay at zero even while flying.
        EXPECT_EQ(hub().rocketDistance, distance + 6);
        EXPECT_EQ(gui().heightLabelInGame->text, std::to_string(distance + 6) + " m");
    } else {
        EXPECT_EQ(hub().rocketDistance, 0);
        EXPECT_EQ(gui().heightLabelInGame->text, "0 m");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FlightStepTest,
    ::testing::Values(StepCase{"LevelsFlying", GameMaster::GameMode::LEVELS, GameMaster::RocketState::FLYING},
                      StepCase{"MarathonFlying", GameMaster::GameMode::MARATHON, GameMaster::RocketState::FLYING},
                      StepCase{"LevelsReady", GameMaster::GameMode::LEVELS, GameMaster::RocketState::READY},
                      StepCase{"LevelsPause", GameMaster::GameMode::LEVELS, GameMaster::RocketState::PAUSE},
                      StepCase{"MarathonReady", GameMaster::GameMode::MARATHON, GameMaster::RocketState::READY}),
    [](const auto& info) { return std::string(info.param.name); });

// Steers into the right limit, then across to the left one, and checks that each new position is
// the clamped old one plus one step of travel. Afterwards it places the rocket by hand, with no
// steering, to see the clamp alone.
TEST_F(RocketControllerTest, EachStepClampsTheSidewaysPositionAndRollsByTheTilt) {
    StartFlight(1);
    EmptySky();
    Steps(1);
    EXPECT_EQ(RocketBody().Velocity().x, 0);
    EXPECT_EQ(RocketObject().transform().Euler(), (Vec3{0, 0, 0}));

    // The step clamps where the body stands, then the physics step moves it on by one step's
    // sideways travel: at full steer the rocket rides at most 8 x 0.02 beyond the limit.
    const float overshoot = FlightTuning::kSpeedHorizontal * FlightTuning::kFixedStep;
    struct Side {
        float x, limit, roll;
    } sides[] = {{0.75f, FlightTuning::kBoundaryXMax, -25}, {0.25f, FlightTuning::kBoundaryXMin, 25}};
    for (const Side& side : sides) {
        engine->Touch().LiftAll();
        // Lets the lift be handled before finger 0 is used again for the other side.
        Steps(1);
        engine->Touch().PutFinger(0, side.x, 0.5f);
        // Enough to cross from one limit to the other: full steer is reached after 17
        // notifications, and from then on a step covers 0.16.
        for (int i = 0; i < 150; ++i) {
            float before = RocketBody().Position().x;
            float clamped = std::clamp(before, FlightTuning::kBoundaryXMin, FlightTuning::kBoundaryXMax);
            Steps(1);
            float v = RocketBody().Velocity().x;
            EXPECT_NEAR(RocketBody().Position().x, clamped + v * FlightTuning::kFixedStep, 1e-4);
            // One bound serves both sides, which holds only while the left limit is no farther
            // from zero than the right one.
            EXPECT_LE(std::abs(RocketBody().Position().x), FlightTuning::kBoundaryXMax + overshoot + 1e-4f);
        }
        EXPECT_NEAR(RocketBody().Position().x, side.limit + (side.limit > 0 ? overshoot : -overshoot), 1e-4);
        EXPECT_FLOAT_EQ(RocketObject().transform().Euler().z, side.roll);  // full steer rolls 25 degrees
    }

    // Without steering, a rocket put outside the limits is brought back onto them in one step.
    engine->Touch().LiftAll();
    // This step still flies with the old command and zeroes it at its end. Without it the first
    // placement below would be clamped and then carried 0.16 past the limit.
    Steps(1);
    // The third position lies inside the limits, so its x must come through unchanged while its z
    // is still reset.
    const struct {
        Vec3 at;
        float x;
    } outside[] = {{{6, 10, 3}, FlightTuning::kBoundaryXMax}, {{-7, 12, -2}, FlightTuning::kBoundaryXMin},
                   {{1.5f, 14, 0.5f}, 1.5f}};
    for (const auto& o : outside) {
        RocketBody().SetPosition(o.at);
        Steps(1);
        EXPECT_EQ(RocketBody().Position().x, o.x);
        // The step also pins the depth: the starting values 3, -2 and 0.5 all end at 0.
        EXPECT_EQ(RocketObject().transform().Position().z, 0);
    }
}

}  // namespace

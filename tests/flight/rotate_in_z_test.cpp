/*
 * Checks that the spinning component turns its object about z by the configured angle, direction
 * and loop type. The component is added and its fields are set before the first frame; that frame
 * leaves one tween on the object, whose settings are read directly. The engine then runs to chosen
 * moments and the object's angle is compared with the expected turn.
 */
#include "flight/rotate_in_z.h"

#include <gtest/gtest.h>

#include "platform/engine/tween.h"

namespace {

// Takes an absolute engine time, not a duration, so calls with growing times continue one run. The
// small margin absorbs rounding in the summed frame times; without it a clock a hair short of the
// target would run one more frame and turn the object too far.
void RunUntil(Engine& engine, double seconds) {
    while (engine.Time().time + 1e-9 < seconds) engine.RunFrame();
}

struct SpinCase {
    const char* name;
    RotateInZ::RotationType type;
    LoopType loop;
    float rotateTo;
    float perLoop;     // degrees turned in each loop
    bool accumulates;  // each loop goes on from where the last ended
};

// Clockwise negates RotateTo, so -45 clockwise turns by +45. The start angle of 10 shows that the
// turn is added to the object's own orientation rather than replacing it.
TEST(RotateInZTest, EachLoopTurnsByRotateToInTheChosenDirection) {
    const SpinCase cases[] = {
        {"AntiClockwiseIncremental", RotateInZ::RotationType::ANTI_CLOCKWISE, LoopType::Incremental, 90, 90, true},
        {"ClockwiseIncremental", RotateInZ::RotationType::CLOCKWISE, LoopType::Incremental, 90, -90, true},
        {"ClockwiseNegativeTurnsBack", RotateInZ::RotationType::CLOCKWISE, LoopType::Incremental, -45, 45, true},
        // Restart plays the same turn again from the start orientation.
        {"AntiClockwiseRestart", RotateInZ::RotationType::ANTI_CLOCKWISE, LoopType::Restart, 90, 90, false},
    };
    for (const SpinCase& c : cases) {
        SCOPED_TRACE(c.name);
        Engine engine;
        SceneObject& obstacle = engine.CreateObject("obstacle");
        obstacle.transform().SetLocalEuler({0, 0, 10});
        RotateInZ& spin = obstacle.Add<RotateInZ>();
        spin.RotateTo = c.rotateTo;
        spin.RotationTime = 2;
        spin.looptype = c.loop;
        spin.easeType = Ease::Linear;
        spin.rotationType = c.type;
        // The fields must be set before this frame, because the tween built from them is inspected
        // right after it.
        engine.RunFrame();
        auto tweens = engine.Tweens().TweensOf(obstacle);
        ASSERT_EQ(tweens.size(), 1u);
        EXPECT_EQ(tweens[0]->RotationPerLoop(), (Vec3{0, 0, c.perLoop}));
        EXPECT_EQ(tweens[0]->Loops(), -1);
        for (int loop = 1; loop <= 4; ++loop) {
            RunUntil(engine, 2.0 * (loop - 1) + 1.5);  // three quarters into the loop
            // Third clockwise loop: -90 x (2 + 0.75) = -247.5, so z reads -237.5, not wrapped into
            // a single circle. With Restart the earlier loops do not count, and z is 10 + 67.5 =
            // 77.5 in all four.
            float turned = c.perLoop * ((c.accumulates ? loop - 1 : 0) + 0.75f);
            EXPECT_NEAR(obstacle.transform().LocalEuler().z, 10 + turned, 0.05) << "loop " << loop;
        }
    }
}

TEST(RotateInZTest, ByDefaultTurnsClockwiseAFullCircleInFiveSeconds) {
    Engine engine;
    SceneObject& obstacle = engine.CreateObject("obstacle");
    RotateInZ& spin = obstacle.Add<RotateInZ>();
    EXPECT_EQ(spin.rotationType, RotateInZ::RotationType::CLOCKWISE);
    // Pins the enumerator's number, so reordering the enum fails here.
    EXPECT_EQ(static_cast<int>(RotateInZ::RotationType::ANTI_CLOCKWISE), 1);
    engine.RunFrame();
    auto tweens = engine.Tweens().TweensOf(obstacle);
    ASSERT_EQ(tweens.size(), 1u);
    EXPECT_EQ(tweens[0]->RotationPerLoop(), (Vec3{0, 0, -360}));
    EXPECT_EQ(tweens[0]->Duration(), 5);
    // A quarter of the five seconds must give a quarter of the circle, -90 degrees, which also
    // depends on the default easing being linear at that point.
    RunUntil(engine, 1.25);
    EXPECT_NEAR(obstacle.transform().LocalEuler().z, -90, 0.1);
}

}  // namespace

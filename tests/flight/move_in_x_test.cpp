/*
 * Runs MoveInX on a bare Engine and checks that it slides an object from its starting local
 * position by MoveToX and MoveToY. The fields are set before the first frame, since the tweens
 * start from them there. One test samples positions over time; the other inspects the two tweens
 * and hides and shows the parent.
 */
#include "flight/move_in_x.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/engine/tween.h"

namespace {

/// Runs headless frames of 1/60 s until the engine's scaled time reaches the given second.
void RunUntil(Engine& engine, double seconds) {
    while (engine.Time().time + 1e-9 < seconds) engine.RunFrame();
}

TEST(MoveInXTest, ABackAndForthSlideOfTenTravelsInFiveSecondsAndBackInTheNextFive) {
    Engine engine;
    SceneObject& level = engine.CreateObject("level");
    // The parent's height tells local from world movement: local y 2 must stay world y 102.
    level.transform().SetPosition({0, 100, 0});
    SceneObject& obstacle = engine.CreateObject("obstacle", &level);
    obstacle.transform().SetLocalPosition({1, 2, 0});
    MoveInX& slide = obstacle.Add<MoveInX>();
    slide.looptype = LoopType::Yoyo;
    slide.easeType = Ease::Linear;  // MoveToX 10, MoveToY 0, MoveTime 5 by default

    // From x = 1, ten units in 5 s is 2 per second: 1 + 1.25 * 2 = 3.5, and 11 at 5 s. The way
    // back passes 6 at 7.5 s and ends at 1 at 10 s; 60 s is six round trips.
    struct Point {
        double at;
        float x;
    } points[] = {{1.25, 3.5}, {2.5, 6}, {5, 11}, {7.5, 6}, {10, 1}, {12.5, 6}, {15, 11}, {20, 1}, {60, 1}};
    for (const Point& p : points) {
        RunUntil(engine, p.at);
        EXPECT_NEAR(obstacle.transform().LocalPosition().x, p.x, 1e-3) << "at " << p.at << " s";
        EXPECT_FLOAT_EQ(obstacle.transform().LocalPosition().y, 2) << "at " << p.at << " s";
        EXPECT_FLOAT_EQ(obstacle.transform().Position().y, 102);
    }
}

TEST(MoveInXTest, StartsTwoEndlessTweensOnceEvenWhenItsLevelIsShownAgain) {
    Engine engine;
    SceneObject& level = engine.CreateObject("level");
    SceneObject& obstacle = engine.CreateObject("obstacle", &level);
    obstacle.transform().SetLocalPosition({-2, 4, 0});
    MoveInX& slide = obstacle.Add<MoveInX>();
    slide.MoveToX = 3;
    slide.MoveToY = -1;
    slide.MoveTime = 2;
    slide.looptype = LoopType::Incremental;
    slide.easeType = Ease::InOutSine;
    engine.RunFrame();

    auto tweens = engine.Tweens().TweensOf(obstacle);
    ASSERT_EQ(tweens.size(), 2u);
    EXPECT_EQ(tweens[0]->GetKind(), Tween::Kind::LocalX);
    EXPECT_EQ(tweens[0]->From(), -2);
    // The target is relative to the start: -2 + 3 = 1, and for y 4 - 1 = 3.
    EXPECT_EQ(tweens[0]->To(), 1);
    EXPECT_EQ(tweens[1]->GetKind(), Tween::Kind::LocalY);
    EXPECT_EQ(tweens[1]->From(), 4);
    EXPECT_EQ(tweens[1]->To(), 3);
    for (const Tween* t : tweens) {
        EXPECT_EQ(t->Loops(), -1);
        EXPECT_EQ(t->Loop(), LoopType::Incremental);
        EXPECT_EQ(t->GetEase(), Ease::InOutSine);
        EXPECT_EQ(t->Duration(), 2);
    }

    // Showing the level again must not add a second pair of tweens.
    level.SetActive(false);
    engine.RunFrame();
    level.SetActive(true);
    engine.RunFrame();
    EXPECT_EQ(engine.Tweens().TweensOf(obstacle).size(), 2u);

    // Incremental: each loop adds the change again.
    RunUntil(engine, 6);
    // Three loops of 2 s end at 6 s, giving x = 7 and y = 1.
    EXPECT_NEAR(obstacle.transform().LocalPosition().x, -2 + 3 * 3, 1e-3);
    EXPECT_NEAR(obstacle.transform().LocalPosition().y, 4 - 3, 1e-3);
}

}  // namespace

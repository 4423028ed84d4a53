/*
 * Checks tweens by running frames and comparing the object's transform with values worked out by
 * hand. A tween is made through the engine's runner, shaped by chained calls for loops and easing,
 * and then advances with the engine's scaled clock. The tests cover where each loop kind stands at
 * a given time, how a finite tween ends, how rotations combine, and what happens when time stops
 * or the object goes away. The last ones check the easing curves and name parsing on which the
 * tweens rest.
 */
#include "platform/engine/tween.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

struct TweenTest : ::testing::Test {
    Engine engine;

    void SetUp() override {
        engine.RegisterScene("tweens", [](Engine& e) {
            e.CreateObject("box").transform().SetLocalPosition({2, 3, 1});
            e.CreateObject("other");
        });
        engine.Launch();
    }
    // Looks the object up anew on each call and dereferences the result, so it may be used only
    // while the box exists.
    SceneObject& Box() { return *engine.Find("box"); }
    /// Runs headless frames of 1/60 s until the clock has advanced to the given scaled time.
    void RunTo(double seconds) {
        while (engine.Time().time + 1e-6 < seconds) engine.RunFrame();
    }
};

TEST_F(TweenTest, LoopKindsFollowEachLoopAsTheySay) {
    // MoveInX's motion: +10 along x in 5 s, endless.
    struct Case {
        LoopType loop;
        double at;
        float x;
        // Rows that leave this out run linearly. In the eased rows the curve applies within one
        // loop: Restart at 6.25 s is 1.25 s into its second loop, a quarter of the way, and InQuad
        // gives 0.0625, so x is 2 + 0.625. Yoyo at the same time is on its way back at three
        // quarters, which gives 0.5625 and x 7.625.
        Ease ease = Ease::Linear;
    } cases[] = {
        {LoopType::Yoyo, 0, 2},
        {LoopType::Yoyo, 2.5, 7},
        {LoopType::Yoyo, 5, 12},
        {LoopType::Yoyo, 7.5, 7},
        {LoopType::Yoyo, 10, 2},
        {LoopType::Yoyo, 15, 12},
        {LoopType::Yoyo, 60, 2},
        {LoopType::Restart, 2.5, 7},
        {LoopType::Restart, 5, 2},
        {LoopType::Restart, 7.5, 7},
        {LoopType::Restart, 50, 2},
        {LoopType::Incremental, 5, 12},
        {LoopType::Incremental, 7.5, 17},
        {LoopType::Incremental, 10, 22},
        {LoopType::Incremental, 60, 122},
        // Eased: the way back plays the curve backwards in time.
        {LoopType::Restart, 6.25, 2.625, Ease::InQuad},
        {LoopType::Yoyo, 1.25, 2.625, Ease::InQuad},
        {LoopType::Yoyo, 6.25, 7.625, Ease::InQuad},
        {LoopType::Yoyo, 8.75, 2.625, Ease::InQuad},
        {LoopType::Incremental, 7.5, 19.5, Ease::OutQuad},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << LoopTypeName(c.loop) << " " << EaseName(c.ease) << " at " << c.at);
        // A fresh engine for each case starts the clock at zero, so the case's time is also the
        // tween's elapsed time.
        Engine e;
        e.RegisterScene("s", [](Engine& en) {
            en.CreateObject("box").transform().SetLocalPosition({2, 3, 1});
        });
        e.Launch();
        SceneObject& box = *e.Find("box");
        // A loop count of -1 runs without end. On a boundary the next loop already counts: Restart
        // at 5 s stands at 2, not 12, while Incremental has added a full 10 for each finished
        // loop, 2 + 12 * 10 = 122 at 60 s.
        e.Tweens().MoveLocalX(box, 2, 12, 5).SetLoops(-1, c.loop).SetEase(c.ease);
        while (e.Time().time + 1e-6 < c.at) e.RunFrame();
        EXPECT_NEAR(box.transform().LocalPosition().x, c.x, 2e-3);
        // Exact, because a tween of x must leave the other axes untouched.
        EXPECT_EQ(box.transform().LocalPosition().y, 3);
        EXPECT_EQ(e.Tweens().Count(), 1u);
    }
}

TEST_F(TweenTest, FiniteLoopsEndOnTheirLastValueAndGoAway) {
    struct Case {
        // Zero loops play once, like one. Two Yoyo loops end back at the start, and three
        // Incremental ones at 2 + 3 * 10 = 32.
        int loops;
        LoopType loop;
        float endX;
    } cases[] = {{1, LoopType::Restart, 12},
                 {0, LoopType::Yoyo, 12},
                 {2, LoopType::Yoyo, 2},
                 {3, LoopType::Incremental, 32},
                 {2, LoopType::Restart, 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.loops << " " << LoopTypeName(c.loop));
        // The cases share the fixture's engine, so each begins by putting the box back.
        Box().transform().SetLocalPosition({2, 3, 1});
        TweenHandle h =
            engine.Tweens().MoveLocalX(Box(), 2, 12, 1).SetLoops(c.loops, c.loop).SetEase(Ease::OutCubic);
        // 240 frames are 4 s, longer than the longest case of three 1 s loops.
        for (int i = 0; i < 60 * 4; ++i) engine.RunFrame();
        // Compared exactly: the last step lands on the end value itself, however far the frame ran
        // past it.
        EXPECT_EQ(Box().transform().LocalPosition().x, c.endX);
        // The handle outlives its tween and gives null once the tween is finished.
        EXPECT_EQ(h.Get(), nullptr);
        EXPECT_EQ(engine.Tweens().Count(), 0u);
    }
}

TEST_F(TweenTest, RotationAddsItsTurnEachLoopAboutTheObjectsOwnAxes) {
    struct Case {
        LoopType loop;
        double at;
        float z;  // added to the starting roll of 30
    } cases[] = {
        {LoopType::Incremental, 2.5, 45}, {LoopType::Incremental, 5, 90}, {LoopType::Incremental, 10, 180},
        {LoopType::Restart, 2.5, 45},     {LoopType::Restart, 7.5, 45},   {LoopType::Yoyo, 5, 90},
        {LoopType::Yoyo, 7.5, 45},        {LoopType::Yoyo, 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << LoopTypeName(c.loop) << " at " << c.at);
        Engine e;
        e.RegisterScene("s", [](Engine& en) {
            SceneObject& parent = en.CreateObject("parent");
            // The parent's roll of 40 and the spinner's own 30 make a world roll of 70, so local
            // and world angles must grow by the same amount.
            parent.transform().SetLocalEuler({0, 0, 40});
            SceneObject& spinner = en.CreateObject("spinner", &parent);
            spinner.transform().SetLocalEuler({0, 0, 30});
        });
        e.Launch();
        SceneObject& spinner = *e.Find("spinner");
        e.Tweens().RotateBy(spinner, {0, 0, 90}, 5).SetLoops(-1, c.loop).SetEase(Ease::Linear);
        while (e.Time().time + 1e-6 < c.at) e.RunFrame();
        // Angles are not wrapped: after two Incremental loops the local roll is read as 210, not
        // -150.
        EXPECT_NEAR(spinner.transform().LocalEuler().z, 30 + c.z, 2e-3);
        EXPECT_NEAR(spinner.transform().Euler().z, 70 + c.z, 2e-3);
        EXPECT_EQ(spinner.transform().LocalEuler().x, 0);
    }
}

TEST_F(TweenTest, TwoSpinsOnOneObjectAddUp) {
    engine.Tweens().RotateBy(Box(), {0, 0, -360}, 5).SetLoops(-1, LoopType::Incremental);
    engine.Tweens().RotateBy(Box(), {0, 0, 90}, 5).SetLoops(-1, LoopType::Incremental);
    RunTo(10);
    // Together they turn -270 in each 5 s, so -540 after two loops. That works only if each spin
    // adds its own change to the angle; writing an absolute angle would let one overwrite the
    // other.
    EXPECT_NEAR(Box().transform().LocalEuler().z, -540, 2e-2);
}

TEST_F(TweenTest, AdvancesWithScaledTimeOnly) {
    engine.Tweens().MoveLocalY(Box(), 3, 13, 10).SetLoops(-1, LoopType::Yoyo);
    RunTo(2);
    float y = Box().transform().LocalPosition().y;
    double elapsed = engine.Tweens().TweensOf(Box())[0]->Elapsed();
    // One fifth of the way from 3 to 13. No ease was set, and 5 is what a linear default gives.
    EXPECT_NEAR(y, 5, 2e-3);
    engine.SetTimeScale(0);
    for (int i = 0; i < 120; ++i) engine.RunFrame();
    // With the scale at 0 frames still run, but neither the value nor the elapsed time may drift
    // at all, hence the exact comparisons.
    EXPECT_EQ(Box().transform().LocalPosition().y, y);
    EXPECT_EQ(engine.Tweens().TweensOf(Box())[0]->Elapsed(), elapsed);
    engine.SetTimeScale(0.5f);
    for (int i = 0; i < 120; ++i) engine.RunFrame();  // 2 s of real time, 1 s of game time
    EXPECT_NEAR(Box().transform().LocalPosition().y, 6, 2e-3);
}

TEST_F(TweenTest, ValueAtPredictsTheAdvancedValue) {
    TweenRunner& tweens = engine.Tweens();
    tweens.MoveLocalX(Box(), 2, 12, 3).SetLoops(-1, LoopType::Yoyo).SetEase(Ease::InOutSine);
    tweens.RotateBy(Box(), {0, 0, -360}, 4).SetLoops(-1, LoopType::Incremental).SetEase(Ease::OutBounce);
    // A tween on another object, which must not turn up in the box's list.
    tweens.MoveLocalY(*engine.Find("other"), 0, 5, 1);
    RunTo(1.3);
    std::vector<const Tween*> of = tweens.TweensOf(Box());
    ASSERT_EQ(of.size(), 2u);
    // The list keeps the order in which the tweens were made.
    const Tween& slide = *of[0];
    const Tween& spin = *of[1];
    EXPECT_EQ(slide.GetKind(), Tween::Kind::LocalX);
    EXPECT_EQ(spin.GetKind(), Tween::Kind::Rotation);
    // Exact, since the value applied in the last frame and the one asked for here belong to the
    // same elapsed time.
    EXPECT_EQ(slide.ValueAt(slide.Elapsed()), Box().transform().LocalPosition().x);

    // Predicted 7 s ahead, across loop boundaries of both.
    double ahead = slide.Elapsed() + 7;
    float predictedX = slide.ValueAt(ahead);
    // A rotation tween adds to the angle, so the prediction takes the present angle plus the
    // difference between the two times. Both tweens began together, so one elapsed time serves for
    // both.
    float predictedZ =
        Box().transform().LocalEuler().z + spin.RotationAt(ahead).z - spin.RotationAt(spin.Elapsed()).z;
    while (slide.Elapsed() + 1e-9 < ahead) engine.RunFrame();
    EXPECT_NEAR(Box().transform().LocalPosition().x, predictedX, 1e-3);
    EXPECT_NEAR(Box().transform().LocalEuler().z, predictedZ, 1e-2);
}

TEST_F(TweenTest, GoesAwayWithItsObjectButRunsWhileItIsInactive) {
    TweenRunner& tweens = engine.Tweens();
    SceneObject* box = &Box();
    tweens.MoveLocalX(*box, 2, 12, 5).SetLoops(-1, LoopType::Restart);
    int values = 0;
    // This tween drives a callback and no transform; passing the box as its owner ties its life to
    // the box.
    tweens
        .To(
            0, 1, 5, [&](float) { ++values; }, box)
        .SetLoops(-1);
    tweens.MoveLocalX(*engine.Find("other"), 0, 1, 5).SetLoops(-1);
    box->SetActive(false);
    RunTo(1);
    EXPECT_NEAR(box->transform().LocalPosition().x, 4, 2e-3);
    // One call for each of the 60 frames in the first second, although the object is inactive.
    EXPECT_EQ(values, 60);
    engine.Destroy(*box);
    engine.RunFrame();
    EXPECT_EQ(tweens.Count(), 1u);
    EXPECT_EQ(tweens.TweensOf(*engine.Find("other")).size(), 1u);
    // A new object, perhaps at the old one's address, has no tweens.
    SceneObject& fresh = engine.CreateObject("fresh");
    EXPECT_TRUE(tweens.TweensOf(fresh).empty());
    RunTo(2);
    // The single call beyond 60 came no later than the frame after Destroy, as the tween was
    // already gone by the count above.
    EXPECT_EQ(values, 61);
}

TEST(Ease, EveryCurveStartsAtZeroAndEndsAtOne) {
    for (Ease ease : kAllEases) {
        SCOPED_TRACE(std::string(EaseName(ease)));
        EXPECT_EQ(EaseValue(ease, 0), 0);
        // Exact ends matter because a finished tween must stand precisely on its end value.
        EXPECT_EQ(EaseValue(ease, 1), 1);
        // Progress outside 0 to 1 is clamped to the ends.
        EXPECT_EQ(EaseValue(ease, -0.5f), 0);
        EXPECT_EQ(EaseValue(ease, 1.5f), 1);
        // Each name must parse back to the curve it came from.
        EXPECT_EQ(ParseEase(EaseName(ease)), ease);
    }
    EXPECT_NEAR(EaseValue(Ease::Linear, 0.25f), 0.25f, 1e-6);
    EXPECT_NEAR(EaseValue(Ease::InQuad, 0.5f), 0.25f, 1e-6);
    EXPECT_NEAR(EaseValue(Ease::InOutSine, 0.5f), 0.5f, 1e-6);
    EXPECT_LT(EaseValue(Ease::InBack, 0.2f), 0);  // backs off before it goes
}

TEST(Ease, NamesAreReadAsTheLevelsFileWritesThem) {
    struct Case {
        const char* name;
        std::optional<Ease> ease;
    } cases[] = {{"linear", Ease::Linear},
                 {"Linear", Ease::Linear},
                 {"easeInOutSine", Ease::InOutSine},
                 {"InOutSine", Ease::InOutSine},
                 {"EASEOUTBOUNCE", Ease::OutBounce},
                 {"easeInElastic", Ease::InElastic},
                 {"easeInOutSines", std::nullopt},
                 {"ease", std::nullopt},
                 {"", std::nullopt}};
    // Letter case is ignored and a leading "ease" is optional, but the rest must match a whole
    // name: one letter too many fails, and so does the prefix alone.
    for (const Case& c : cases) EXPECT_EQ(ParseEase(c.name), c.ease) << c.name;

    struct LoopCase {
        const char* name;
        std::optional<LoopType> loop;
    } loops[] = {{"restart", LoopType::Restart},
                 {"Yoyo", LoopType::Yoyo},
                 {"incremental", LoopType::Incremental},
                 {"pingpong", std::nullopt},
                 {"", std::nullopt}};
    for (const LoopCase& c : loops) EXPECT_EQ(ParseLoopType(c.name), c.loop) << c.name;
}

}  // namespace

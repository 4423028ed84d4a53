/*
 * Plays fingers into a launched engine and checks which gestures come out, in which order and with
 * which object picked. The fixture's scene lays hit areas over a canvas running from 0 to 1 both
 * ways, and its handlers write what they are told into one log. A test places, moves or lifts
 * fingers first and then calls Frame(), because the gestures are raised while the frame runs.
 * Picking is also asked for directly, without a frame.
 */
#include "platform/engine/touch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct TouchTest : ::testing::Test {
    Engine engine;
    std::vector<std::string> heard;  // "start 1 MoveLeft", "down 2 -", ...

    void SetUp() override {
        engine.RegisterScene("zones", [](Engine& e) {
            // The four numbers are left, top, right and bottom edges. The zones start at 0.2, so a
            // finger at y 0.1 lies above them and picks nothing.
            e.CreateObject("MoveLeft").Add<HitArea>(0.0f, 0.2f, 0.5f, 1.0f);
            e.CreateObject("MoveRight").Add<HitArea>(0.5f, 0.2f, 1.0f, 1.0f);
            // Made later, so it wins where it overlaps the zones.
            e.CreateObject("Overlay").Add<HitArea>(0.4f, 0.4f, 0.6f, 0.6f);
            SceneObject& hidden = e.CreateObject("Hidden");
            // Made last and lying across the bottom of both zones, so it would win there if an
            // inactive object counted.
            hidden.Add<HitArea>(0.0f, 0.8f, 1.0f, 1.0f);
            hidden.SetActive(false);
        });
        engine.Launch();
        Listen(this);
    }
    // The owner is the key by which handlers are removed again; who is a prefix that tells two
    // listeners apart in the shared log. The lambdas copy who because they outlive this call.
    void Listen(const void* owner, const std::string& who = "") {
        TouchInput& touch = engine.Touch();
        touch.touchStart.Add(owner, [this, who](const Gesture& g) { Note(who + "start", g); });
        touch.touchDown.Add(owner, [this, who](const Gesture& g) { Note(who + "down", g); });
        touch.touchUp.Add(owner, [this, who](const Gesture& g) { Note(who + "up", g); });
    }
    void Note(const std::string& what, const Gesture& g) {
        // A finger over nothing has a null pickedObject and is logged as "-".
        heard.push_back(what + " " + std::to_string(g.finger) + " " +
                        (g.pickedObject ? g.pickedObject->Name() : std::string("-")));
    }
    std::vector<std::string> Frame() {
        // Clearing first means the returned list holds this frame's gestures and none from earlier
        // ones.
        heard.clear();
        engine.RunFrame();
        return heard;
    }
    using Heard = std::vector<std::string>;
};

TEST_F(TouchTest, StartDownAndUpFollowTheFingerFrameByFrame) {
    TouchInput& touch = engine.Touch();
    touch.PutFinger(1, 0.25f, 0.5f);
    // The landing frame raises the start and the first down together; later frames raise a down
    // alone.
    EXPECT_EQ(Frame(), (Heard{"start 1 MoveLeft", "down 1 MoveLeft"}));
    EXPECT_EQ(Frame(), (Heard{"down 1 MoveLeft"}));
    touch.PutFinger(2, 0.75f, 0.5f);
    EXPECT_EQ(Frame(), (Heard{"down 1 MoveLeft", "start 2 MoveRight", "down 2 MoveRight"}));
    touch.MoveFinger(1, 0.8f, 0.9f);  // slides onto the other zone
    touch.LiftFinger(2);
    // The frame of a lift raises an up in place of the down. Finger 1 is now at x 0.8, so its down
    // names the right zone: the pick follows the finger.
    EXPECT_EQ(Frame(), (Heard{"down 1 MoveRight", "up 2 MoveRight"}));
    EXPECT_TRUE(touch.IsDown(1));
    EXPECT_FALSE(touch.IsDown(2));
    touch.LiftFinger(1);
    EXPECT_EQ(Frame(), (Heard{"up 1 MoveRight"}));
    EXPECT_EQ(Frame(), Heard{});
    EXPECT_EQ(touch.FingerCount(), 0u);

    // A tap within one frame still lands, is held once and leaves; lifting wherever it is.
    touch.PutFinger(3, 0.3f, 0.1f);
    touch.LiftFinger(3);
    touch.PutFinger(4, 0.3f, 0.5f);
    // Finger 3 goes through its whole life before finger 4 starts, so gestures are grouped by
    // finger and not by kind.
    EXPECT_EQ(Frame(), (Heard{"start 3 -", "down 3 -", "up 3 -", "start 4 MoveLeft", "down 4 MoveLeft"}));
    touch.LiftAll();
    EXPECT_EQ(Frame(), (Heard{"up 4 MoveLeft"}));
}

TEST_F(TouchTest, PicksTheLatestActiveHitAreaUnderTheFinger) {
    struct Case {
        float x, y;
        const char* picked;  // null: nothing
    } cases[] = {
        {0.1f, 0.3f, "MoveLeft"},  {0.9f, 0.3f, "MoveRight"}, {0.5f, 0.5f, "Overlay"},
        {0.45f, 0.3f, "MoveLeft"}, {0.5f, 0.3f, "MoveRight"},  // left edge in, right edge out
        {0.2f, 0.9f, "MoveLeft"},                              // the hidden area does not count
        {0.5f, 0.1f, nullptr},     {1.0f, 0.5f, nullptr},
    };
    TouchInput& touch = engine.Touch();
    for (const Case& c : cases) {
        SceneObject* picked = touch.Pick(c.x, c.y);
        // Null becomes an empty string on both sides, which no object in this scene has as its
        // name.
        EXPECT_EQ(picked ? picked->Name() : "", c.picked ? c.picked : "") << c.x << "," << c.y;
    }
    SceneObject* hidden = nullptr;
    for (auto& o : engine.Objects())
        if (o->Name() == "Hidden") hidden = o.get();
    hidden->SetActive(true);
    // Once active, the area made last beats MoveLeft at the same point.
    EXPECT_EQ(touch.Pick(0.2f, 0.9f), hidden);
    hidden->SetActive(false);
    engine.Find("Overlay")->SetActive(false);
    EXPECT_EQ(touch.Pick(0.45f, 0.5f), engine.Find("MoveLeft"));
}

TEST_F(TouchTest, FingerLandingOnAWidgetPicksNothingWhileItStays) {
    TouchInput& touch = engine.Touch();
    touch.SetWidgetHitTest([](float x, float y) { return x < 0.2f && y > 0.8f; });
    touch.PutFinger(1, 0.1f, 0.9f);  // on the widget, over the left zone
    touch.PutFinger(2, 0.3f, 0.9f);  // beside it
    EXPECT_EQ(Frame(), (Heard{"start 1 -", "down 1 -", "start 2 MoveLeft", "down 2 MoveLeft"}));
    // Finger 1 now lies over the left zone but still picks nothing, since the widget is asked
    // about where a finger lands, not where it goes.
    touch.MoveFinger(1, 0.3f, 0.5f);
    touch.MoveFinger(2, 0.1f, 0.9f);  // moving onto a widget does not hand the finger over
    EXPECT_EQ(Frame(), (Heard{"down 1 -", "down 2 MoveLeft"}));
    touch.LiftAll();
    EXPECT_EQ(Frame(), (Heard{"up 1 -", "up 2 MoveLeft"}));
    // The next finger on the same spot is judged afresh.
    touch.SetWidgetHitTest(nullptr);
    touch.PutFinger(1, 0.1f, 0.9f);
    EXPECT_EQ(Frame(), (Heard{"start 1 MoveLeft", "down 1 MoveLeft"}));
}

TEST_F(TouchTest, OnlySubscribedOwnersAreTold) {
    int other = 0;
    Listen(&other, "other ");
    TouchInput& touch = engine.Touch();
    touch.PutFinger(1, 0.25f, 0.5f);
    // Each gesture reaches its subscribers in the order they subscribed before the next gesture is
    // raised.
    EXPECT_EQ(Frame(), (Heard{"start 1 MoveLeft", "other start 1 MoveLeft", "down 1 MoveLeft",
                              "other down 1 MoveLeft"}));
    touch.touchStart.Remove(&other);
    touch.touchDown.Remove(&other);
    touch.touchUp.Remove(&other);
    EXPECT_EQ(Frame(), (Heard{"down 1 MoveLeft"}));

    // Removed during a raise, a later subscriber is not called by that raise.
    touch.touchDown.Add(this, [&](const Gesture&) { touch.touchDown.Remove(&other); });
    Listen(&other, "other ");
    EXPECT_EQ(Frame(), (Heard{"down 1 MoveLeft"}));
    EXPECT_EQ(touch.touchDown.Count(), 2u);  // this fixture's two handlers
    touch.touchStart.Remove(this);
    touch.touchDown.Remove(this);
    touch.touchUp.Remove(this);
    touch.LiftFinger(1);
    // The removal during the raise touched touchDown alone, so the other listener's up handler is
    // still there.
    EXPECT_EQ(Frame(), (Heard{"other up 1 MoveLeft"}));
}

}  // namespace

#include "flight/smooth_follow2.h"

#include <gtest/gtest.h>

#include "flight/flight_fixture.h"

namespace {

struct FollowCase {
    const char* name;
    Vec3 camera;
    float targetY;
    float damping;
    Vec3 after;  // the camera after one fixed step of 0.02 s
};

TEST(SmoothFollow2Test, OneFixedStepMovesTheCameraByTheTable) {
    const FollowCase cases[] = {
        // height 3, distance -10: the wanted position is (camera x, target y + 3, -10).
        {"AtTheWantedPositionItStays", {1.25f, 8.5f, -10}, 5.5f, 10, {1.25f, 8.5f, -10}},
        {"DampingTenCoversAFifth", {0, 0, -10}, 7, 10, {0, 2, -10}},
        {"DampingAboveOneAStepLandsOnIt", {1.3f, 0.7f, -4.1f}, 12.345f, 60, {1.3f, 15.345f, -10}},
        {"TheXIsNeverChanged", {-3.7f, 1, 5}, 0, 1000, {-3.7f, 3, -10}},
        {"TheZIsDrawnToTheDistance", {0, 3, 0}, 0, 10, {0, 3, -2}},
    };
    for (const FollowCase& c : cases) {
        SCOPED_TRACE(c.name);
        Engine engine;
        SceneObject& target = engine.CreateObject("target");
        target.transform().SetPosition({4, c.targetY, 0});
        SceneObject& camera = engine.CreateObject("camera");
        camera.transform().SetPosition(c.camera);
        SmoothFollow2& follow = camera.Add<SmoothFollow2>();
        follow.target = &target.transform();
        follow.distance = -10;
        follow.damping = c.damping;
        engine.RunFrame(0.02f);
        Vec3 p = camera.transform().Position();
        EXPECT_EQ(p.x, c.after.x);
        EXPECT_FLOAT_EQ(p.y, c.after.y);
        EXPECT_FLOAT_EQ(p.z, c.after.z);
        if (c.damping * 0.02f >= 1) {
            EXPECT_EQ(p, (Vec3{c.camera.x, c.targetY + 3, -10}));  // exactly, not beyond
        }
        if (c.camera == c.after) {
            EXPECT_EQ(p, c.camera);
        }
    }
}

class CameraInSceneTest : public FlightFixture {};

TEST_F(CameraInSceneTest, TheMainCameraClimbsWithTheRocketAndKeepsTheSkyInView) {
    StartFlight(1);
    EmptySky();
    Steps(300);  // 6 s of flight: the camera has settled behind the climbing rocket
    Transform& camera = Controller().MainCamera->Object().transform();
    float rocketY = RocketObject().transform().Position().y;
    EXPECT_GT(rocketY, 20);
    // In a steady climb the camera lags by the climb of one step over the damping's share.
    float speed = Rocket().rocketThrust * FlightTuning::kSpeedHorizontal;
    EXPECT_NEAR(camera.Position().y, rocketY + FlightTuning::kCameraHeight - speed / FlightTuning::kCameraDamping,
                0.2f);
    EXPECT_EQ(camera.Position().x, 0);
    EXPECT_EQ(camera.Position().z, FlightTuning::kCameraZ);
    SceneObject* sky = Controller().SkyBG;
    ASSERT_NE(sky, nullptr);
    EXPECT_EQ(sky->Parent(), &Controller().MainCamera->Object());
    EXPECT_FLOAT_EQ(sky->transform().Position().y, camera.Position().y);
}

}  // namespace

// The ghost: the best flight of a level flies beside the next attempt on the path the rocket took
// then, translucent and untouchable; and it stays away where it does not belong.
#include "replay/ghost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>

#include "platform/base/random.h"
#include "platform/engine/touch.h"
#include "platform/store/settings.h"
#include "replay/flight_recorder.h"
#include "replay/replay_fixture.h"
#include "replay/replay_run.h"

namespace {

/// Writes down where the rocket was before each fixed step of flight, by the steps flown so far.
class RocketTrace : public Behaviour {
public:
    std::map<std::uint32_t, Vec3> at;
    void OnFixedStep() override {
        auto* recorder = GetEngine().FindObjectOfType<FlightRecorder>();
        SceneObject* rocket = GameController::Rocket;
        if (recorder && recorder->Recording() && rocket && GetEngine().Alive(rocket))
            at.emplace(recorder->Recording()->ending.steps, rocket->transform().Position());
    }
};

class GhostTest : public ReplayFixture {
protected:
    SceneObject& GhostObject() { return *engine->Find("Ghost"); }
    bool GhostShown() {
        SceneObject* picture = GhostObject().FindChild("GhostRocket");
        return picture && picture->ActiveInHierarchy();
    }
    std::uint32_t StepsFlown() {
        return engine->FindObjectOfType<FlightRecorder>()->Recording()->ending.steps;
    }
};

TEST_F(GhostTest, TheBestFlightFliesBesideTheNextAttemptOnThePathItTook) {
    Launch();
    RocketTrace& trace = hub().Object().Add<RocketTrace>();
    BeginFlight(2);
    ASSERT_TRUE(Fly());
    const std::shared_ptr<const Replay> best = kept->BestOf(2, Replay::Difficulty::Easy);
    ASSERT_TRUE(best);
    const std::map<std::uint32_t, Vec3> then = trace.at;

    BeginFlight(2);
    ASSERT_TRUE(GhostShown());
    const Renderer* picture = GhostObject().FindChild("GhostRocket")->Get<Renderer>();
    EXPECT_LT(picture->material.color.a, 1.0f);
    EXPECT_TRUE(GhostObject().GetAll<Collider>().empty() && picture->Object().GetAll<Collider>().empty());

    // Steer elsewhere than the pilot did: the ghost keeps to the old path all the same.
    engine->Touch().PutFinger(1, 0.25f, 0.5f);
    int compared = 0;
    for (int frame = 0; frame < 240 && hub().rocketState() == RocketState::FLYING; ++frame) {
        engine->RunFrame();
        const std::uint32_t steps = StepsFlown();
        if (steps % FlightRecorder::kPathEvery != 0 || !then.count(steps)) continue;
        const Vec3 ghost = GhostObject().transform().Position();
        EXPECT_NEAR(ghost.x, then.at(steps).x, 1e-3) << "after " << steps << " steps";
        EXPECT_NEAR(ghost.y, then.at(steps).y, 1e-3) << "after " << steps << " steps";
        ++compared;
    }
    engine->Touch().LiftAll();
    EXPECT_GT(compared, 10);
}

TEST_F(GhostTest, ItDoesNotChangeTheFlightFlownBesideIt) {
    Launch();
    BeginFlight(2);
    ASSERT_TRUE(Fly());
    const std::shared_ptr<const Replay> best = Flown();
    // The same flight from two fresh launches with that best kept, the ghost off and then on.
    Replay::Ending endings[2];
    for (int on = 0; on < 2; ++on) {
        TearDown();
        settings = MakeMemorySettings();
        SetUp();
        kept->Keep(best);
        settings->SetInt(kGhostSetting, on);
        Random::Seed(3);
        Launch();
        BeginFlight(2);
        EXPECT_EQ(GhostShown(), on == 1);
        ASSERT_TRUE(Fly());
        endings[on] = Flown()->ending;
    }
    EXPECT_EQ(endings[1], endings[0]);
}

struct Absent {
    const char* name;
    std::function<void(GhostTest&)>
        before;  // run between the won flight of level 2 at EASY and the next flight
    int level;
    GameMaster::GameMode mode;
};

class NoGhostTest : public GhostTest, public ::testing::WithParamInterface<Absent> {
public:
    void SwitchOff() { settings->SetInt(kGhostSetting, 0); }
    void Normal() { SetDifficulty(false); }
    void OtherBuild() {
        Replay other = *kept->BestOf(2, Replay::Difficulty::Easy);
        other.build = "0.9.0+000000000000";
        other.attempts = 0;  // better than the flight it replaces as the best
        kept->Keep(std::make_shared<const Replay>(other));
    }
};

TEST_P(NoGhostTest, ShowsNoGhost) {
    Launch();
    hub().stageManager->CurrentMarathonStage = 1;
    BeginFlight(2);
    ASSERT_TRUE(Fly());
    GetParam().before(*this);
    BeginFlight(GetParam().level, GetParam().mode);
    ASSERT_EQ(hub().rocketState(), RocketState::FLYING);
    EXPECT_FALSE(GhostShown());
}

INSTANTIATE_TEST_SUITE_P(
    Flights, NoGhostTest,
    ::testing::Values(Absent{"TheSwitchIsOff", [](GhostTest& t) { static_cast<NoGhostTest&>(t).SwitchOff(); },
                             2, GameMaster::GameMode::LEVELS},
                      Absent{"AnotherLevel", [](GhostTest&) {}, 3, GameMaster::GameMode::LEVELS},
                      Absent{"AnotherDifficulty", [](GhostTest& t) { static_cast<NoGhostTest&>(t).Normal(); },
                             2, GameMaster::GameMode::LEVELS},
                      Absent{"AMarathon", [](GhostTest&) {}, 2, GameMaster::GameMode::MARATHON},
                      Absent{"AFlightOfAnotherBuild",
                             [](GhostTest& t) { static_cast<NoGhostTest&>(t).OtherBuild(); }, 2,
                             GameMaster::GameMode::LEVELS}),
    [](const ::testing::TestParamInfo<Absent>& info) { return std::string(info.param.name); });

}  // namespace

// Flights recorded in the real game and flown again in an engine of their own: to the bit, after
// other flights, across a pause, a marathon's draws; a tampered replay and one of another build
// refused; and the running game left exactly as it was by a replay flown in the middle of a frame.
#include "replay/replay_run.h"

#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <string>

#include "content/scenes.h"
#include "core/game_controller.h"
#include "platform/base/random.h"
#include "platform/engine/touch.h"
#include "replay/flight_recorder.h"
#include "replay/replay_fixture.h"
#include "ui/gui_manager.h"

namespace {

using RocketState = GameMaster::RocketState;

/// The two floats of an ending's position, bit for bit, for a readable failure.
std::string Bits(const Replay::Ending& e) {
    return std::to_string(std::bit_cast<std::uint32_t>(e.x)) + "/" +
           std::to_string(std::bit_cast<std::uint32_t>(e.y));
}

class ReplayRunTest : public ReplayFixture {
protected:
    /// A marathon of stage 1 at EASY: several levels flown by the pilot, then a crash.
    std::shared_ptr<const Replay> FlyMarathon() {
        Launch();
        hub().stageManager->CurrentMarathonStage = 1;
        BeginFlight(1, Mode::MARATHON);
        FlyFrames(60 * 25);
        EXPECT_EQ(hub().rocketState(), RocketState::FLYING) << "the pilot crashed early";
        EXPECT_TRUE(Fly(Pilot::Goal::Crash));
        EXPECT_EQ(hub().rocketState(), RocketState::FINISH_MARATHON);
        return Flown();
    }
};

TEST_F(ReplayRunTest, AFlightAfterOthersWithAPauseAndTouchesWhilePausedReplaysToTheBit) {
    Launch();
    SetDifficulty(false);
    // Flights before it leave the engine's clock, its fixed steps and its physics world where
    // they happen to be: the replay starts from nothing of that.
    BeginFlight(3);
    ASSERT_TRUE(Fly(Pilot::Goal::Crash));
    Frames(70);
    gui().OnRetryButtonClicked();
    Frames(8);  // the reload, a tenth of a second later
    ASSERT_EQ(hub().rocketState(), RocketState::FLYING);
    Frames(1);
    FlyFrames(97);
    gui().OnPauseClicked();
    engine->Touch().PutFinger(1, 0.75f, 0.5f);  // steers while paused, as a held finger does
    Frames(20);
    engine->Touch().LiftAll();
    Frames(5);
    gui().OnResumeClicked();
    ASSERT_TRUE(Fly());
    ASSERT_EQ(hub().rocketState(), RocketState::FINISH_LEVEL);

    std::shared_ptr<const Replay> flight = Flown();
    ASSERT_TRUE(flight);
    EXPECT_EQ(flight->attempts, 2);
    EXPECT_GT(flight->fixedPhase, 0);
    EXPECT_EQ(flight->difficulty, Replay::Difficulty::Normal);
    bool paused = false;
    for (const Replay::FrameRun& run : flight->frames) paused = paused || run.scale == 0;
    EXPECT_TRUE(paused);

    const ReplayCheck check = PlayReplay(flight);
    EXPECT_TRUE(check.Reproduces()) << check.message;
    EXPECT_EQ(check.flown, flight->ending) << Bits(check.flown) << " against " << Bits(flight->ending);
    EXPECT_TRUE(check.flown.won);
}

TEST_F(ReplayRunTest, AMarathonReplaysItsDrawsAndItsHeight) {
    std::shared_ptr<const Replay> flight = FlyMarathon();
    ASSERT_TRUE(flight);
    EXPECT_EQ(flight->mode, Replay::Mode::Marathon);
    EXPECT_GE(flight->draws.size(), 3u) << "the pilot passed too few levels to show the draws";
    EXPECT_EQ(flight->ending.height, hub().rocketDistance);
    EXPECT_EQ(flight->draws.back(), hub().CurrentLevel);

    const ReplayCheck check = PlayReplay(flight);
    EXPECT_TRUE(check.Reproduces()) << check.message;
    EXPECT_EQ(check.draws, flight->draws);
    EXPECT_EQ(check.flown.height, hub().rocketDistance);
    EXPECT_EQ(check.flown, flight->ending) << Bits(check.flown) << " against " << Bits(flight->ending);
}

struct Tamper {
    const char* name;
    std::function<void(Replay&)> change;
    ReplayError error;
};

class TamperedReplayTest : public ReplayRunTest, public ::testing::WithParamInterface<Tamper> {};

TEST_P(TamperedReplayTest, IsRefused) {
    std::shared_ptr<const Replay> flight = FlyMarathon();
    ASSERT_TRUE(flight);
    ASSERT_TRUE(PlayReplay(flight).Reproduces());
    Replay changed = *flight;
    GetParam().change(changed);
    const ReplayCheck check = PlayReplay(std::make_shared<const Replay>(changed));
    EXPECT_EQ(check.error, GetParam().error) << check.message;
    EXPECT_FALSE(check.message.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Changes, TamperedReplayTest,
    ::testing::Values(
        Tamper{"AnInputOneFrameLater",
               [](Replay& r) {
                   // The first run that steers, a frame later (the run before it, if any, a frame longer).
                   for (std::size_t i = 0; i < r.touches.size(); ++i)
                       if (r.touches[i].notices.front().zone != Replay::Zone::None) {
                           r.touches[i].frame += 1;
                           if (i > 0 &&
                               r.touches[i - 1].frame + r.touches[i - 1].frames == r.touches[i].frame - 1)
                               r.touches[i - 1].frames += 1;
                           return;
                       }
               },
               ReplayError::DoesNotReproduce},
        Tamper{"AHeightRaisedByOne", [](Replay& r) { r.ending.height += 1; }, ReplayError::DoesNotReproduce},
        Tamper{"ARandomSourceOneDrawOn", [](Replay& r) { r.random.draws += 1; },
               ReplayError::DoesNotReproduce},
        Tamper{"AnotherBuild", [](Replay& r) { r.build = "0.9.0+000000000000"; }, ReplayError::OtherBuild}),
    [](const ::testing::TestParamInfo<Tamper>& info) { return std::string(info.param.name); });

TEST_F(ReplayRunTest, AReplayOfAnotherBuildSaysWhichBuilds) {
    Replay other;
    other.build = "0.9.0+000000000000";
    const ReplayCheck check = PlayReplay(std::make_shared<const Replay>(other));
    EXPECT_EQ(check.error, ReplayError::OtherBuild);
    EXPECT_NE(check.message.find("0.9.0+000000000000"), std::string::npos) << check.message;
    EXPECT_NE(check.message.find(ThisBuild()), std::string::npos) << check.message;
}

/// Plays a replay in its OnFrame once, at a given frame, as a watch button's click does in the
/// middle of a frame; and notes what the running game looked like around it.
class WatchInTheMiddle : public Behaviour {
public:
    std::shared_ptr<const Replay> replay;
    std::uint64_t atFrame = 0;
    ReplayCheck check;
    bool unchanged = false;
    void OnFrame() override {
        if (GetEngine().Time().frameCount != atFrame || !replay) return;
        Engine* current = &Engine::Current();
        SettingsStore* store = &Settings();
        ReplayKeeper* keeper = &Replays();
        SceneObject* rocket = GameController::Rocket;
        GameMaster* hub = GameMaster::Instance();
        const Random::Position random = Random::Where();
        check = PlayReplay(replay);
        unchanged = current == &Engine::Current() && store == &Settings() && keeper == &Replays() &&
                    rocket == GameController::Rocket && hub == GameMaster::Instance() &&
                    random == Random::Where();
    }
};

TEST_F(ReplayRunTest, AReplayFlownInTheMiddleOfAFrameLeavesTheGameFlyingAsItWould) {
    // The same flight of level 2, twice from a fresh launch: once as it is, once with a replay of
    // the first flown while it is in the air.
    Replay::Ending endings[2];
    std::shared_ptr<const Replay> first;
    for (int run = 0; run < 2; ++run) {
        if (run == 1) {
            TearDown();
            settings = MakeMemorySettings();
            SetUp();
        }
        Random::Seed(5);
        Launch();
        WatchInTheMiddle& watch = hub().Object().Add<WatchInTheMiddle>();
        BeginFlight(2);
        watch.replay = first;
        watch.atFrame = engine->Time().frameCount + 90;
        ASSERT_TRUE(Fly());
        ASSERT_TRUE(Flown());
        endings[run] = Flown()->ending;
        if (run == 0) first = Flown();
        if (run == 1) {
            EXPECT_TRUE(watch.unchanged);
            EXPECT_TRUE(watch.check.Reproduces()) << watch.check.message;
        }
    }
    EXPECT_EQ(endings[1], endings[0]) << Bits(endings[1]) << " against " << Bits(endings[0]);
}

}  // namespace

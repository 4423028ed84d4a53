/*
 * Flies the rocket into obstacles and finish triggers through real physics steps and checks what
 * each contact does to the hub's states, the rocket's body, its pictures and the recorded sounds.
 * Each test starts a flight, empties the sky and puts its own object in the way, so that the
 * outcome comes from that contact alone. Where the order of effects matters, a probe subscribes to
 * the hub after the flight has started and so hears each change after the scene controller has
 * reacted to it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "core/finish_collision_handler.h"
#include "core/rocket_collision_handler.h"
#include "flight/flight_fixture.h"
#include "platform/engine/audio.h"
#include "platform/engine/physics.h"
#include "support/log_lines.h"

namespace {

/// Watches the hub's rocket-state changes from outside the scene controller.
struct StateProbe : Behaviour {
    // One entry for each call. The state is read back from the hub, so if an earlier subscriber
    // sets another state while reacting, the entry shows that later state and not the one first
    // announced. Count entries with care when changes nest.
    std::vector<GameMaster::RocketState> seen;
    // Optional hook that runs in the middle of the hub's notification, for looking at things
    // before the code that set the state carries on.
    std::function<void()> onChange;
    // Call it after the flight has started: subscribers are told in the order they joined, and the
    // probe is meant to come after the controller.
    void Watch() { GameMaster::Instance()->OnRocketStateChange.Add(this, &StateProbe::Changed); }
    void Changed() {
        seen.push_back(GameMaster::Instance()->rocketState());
        if (onChange) onChange();
    }
    void OnDisabled() override {
        // The hub may already be gone when the scene is taken down. While it lives, the probe has
        // to unsubscribe, or the hub would go on calling an object that no longer exists.
        if (GameMaster* hub = GameMaster::Instance()) hub->OnRocketStateChange.Remove(this, &StateProbe::Changed);
    }
};

class CollisionTest : public FlightFixture {
protected:
    // Looks through the calls recorded since the last ClearCalls, so clear them just before the
    // contact under test.
    bool Played(const std::string& source) const {
        const auto& calls = const_cast<CollisionTest*>(this)->audio().Calls();
        return std::any_of(calls.begin(), calls.end(),
                           [&](const AudioCall& c) { return c.source == source && c.play; });
    }
    bool Crashed() { return RocketBody().IsKinematic(); }
    // Expects a flight that goes on as if nothing had been touched: still flying, rocket and
    // exhaust drawn, explosion off, neither crash sound played.
    void ExpectUntouched() {
        EXPECT_EQ(hub().rocketState(), RocketState::FLYING);
        EXPECT_FALSE(RocketBody().IsKinematic());
        EXPECT_TRUE(RocketObject().FindChild("RocketQuad")->Get<Renderer>()->enabled);
        EXPECT_TRUE(RocketObject().FindChild("RocketExhaust")->Get<Renderer>()->enabled);
        EXPECT_FALSE(RocketObject().FindChild("RocketExplode")->ActiveSelf());
        EXPECT_FALSE(Played("rocket"));
        EXPECT_FALSE(Played("loseAudio"));
    }
};

// --- The rocket's contacts ----------------------------------------------------------------------

class ContactTagTest : public CollisionTest, public ::testing::WithParamInterface<const char*> {};

/// "Tag_Enemy_0": the tag with every other character than a letter or digit as '_', and its place.
std::string TagCaseName(const ::testing::TestParamInfo<const char*>& info) {
    std::string name;
    // isalnum needs an unsigned value, as a negative char would be undefined behaviour. "Enemy "
    // at index 4 becomes "Tag_Enemy__4".
    for (char ch : std::string(info.param)) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    // The index keeps the names apart, which GoogleTest requires, and the empty tag still gets a
    // name: "Tag__1".
    return "Tag_" + name + "_" + std::to_string(info.index);
}

// The tag has to match exactly: another case, a trailing space or an empty tag leaves the flight
// running although the block stands in the same place.
TEST_P(ContactTagTest, OnlyAnObstacleTaggedEnemyEndsTheFlight) {
    const std::string tag = GetParam();
    StartFlight(2);
    EmptySky();
    Block({0, 3, 0}, 2, 0.5f, tag);
    audio().ClearCalls();
    Steps(90);  // the rocket reaches the block in half a second
    if (tag != GameConstants::TAG_ENEMY) {
        ExpectUntouched();
        return;
    }
    EXPECT_EQ(hub().rocketState(), RocketState::PAUSE);
    EXPECT_TRUE(RocketBody().IsKinematic());
    // Gravity is on after the crash, yet a kinematic body is not moved by it. The position
    // compared after 100 more steps depends on that.
    EXPECT_TRUE(RocketBody().UseGravity());
    EXPECT_FALSE(RocketObject().FindChild("RocketQuad")->Get<Renderer>()->enabled);
    EXPECT_FALSE(RocketObject().FindChild("RocketExhaust")->Get<Renderer>()->enabled);
    EXPECT_TRUE(RocketObject().FindChild("RocketExplode")->ActiveInHierarchy());
    Vec3 at = RocketBody().Position();
    Steps(100);
    EXPECT_EQ(RocketBody().Position(), at);  // frozen where it touched, gravity or not
    EXPECT_EQ(hub().rocketState(), RocketState::PAUSE);  // LOST comes only from the retry command
}

INSTANTIATE_TEST_SUITE_P(Tags, ContactTagTest,
                         ::testing::Values("Enemy", "", "Untagged", "enemy", "Enemy ", "Rocket", "Finish"),
                         TagCaseName);

struct SoundCase {
    // The values as stored in the settings, not yet read as on or off.
    int audio, music;
    // Whether the "rocket" source (the explosion) and the "loseAudio" source (the jingle) are
    // expected to play.
    bool explosion, jingle;
};

class CrashSoundTest : public CollisionTest, public ::testing::WithParamInterface<SoundCase> {};

// The two switches work apart from each other: audio decides only the explosion, music only the
// jingle, and the crash itself happens in all six cases.
TEST_P(CrashSoundTest, TheSwitchesChooseTheExplosionAndTheLossJingle) {
    const SoundCase& c = GetParam();
    StartFlight(2);
    EmptySky();
    // Stored after the flight has started, so the values in force at the moment of the crash have
    // to count.
    settings->SetInt(GameConstants::PREF_AUDIO, c.audio);
    settings->SetInt(GameConstants::PREF_MUSIC, c.music);
    Block({0, 3, 0}, 2, 0.5f, GameConstants::TAG_ENEMY);
    audio().ClearCalls();
    Steps(90);
    EXPECT_EQ(Played("rocket"), c.explosion);
    EXPECT_EQ(Played("loseAudio"), c.jingle);
    // Everything else happens as usual.
    EXPECT_EQ(hub().rocketState(), RocketState::PAUSE);
    EXPECT_TRUE(RocketBody().IsKinematic());
    EXPECT_TRUE(RocketObject().FindChild("RocketExplode")->ActiveInHierarchy());
}

INSTANTIATE_TEST_SUITE_P(Switches, CrashSoundTest,
                         ::testing::Values(SoundCase{1, 1, true, true}, SoundCase{0, 1, false, true},
                                           SoundCase{1, 0, true, false}, SoundCase{0, 0, false, false},
                                           // only 1 is on: a stored 2 is off
                                           SoundCase{2, 1, false, true}, SoundCase{1, 2, true, false}),
                         [](const auto& info) {
                             auto name = [](int value) {
                                 // An off value keeps its number, so that 0 and 2 give different
                                 // test names: {0, 1} is "AudioOff0MusicOn" and {2, 1} is
                                 // "AudioOff2MusicOn".
                                 return value == 1 ? std::string("On") : "Off" + std::to_string(value);
                             };
                             return "Audio" + name(info.param.audio) + "Music" + name(info.param.music);
                         });

// The same contact that leaves a level flight in PAUSE ends a marathon at once, with no retry in
// between.
TEST_F(CollisionTest, AMarathonCrashEndsTheMarathon) {
    StartFlight(1, Mode::MARATHON);
    EmptySky();
    Block({0, 3, 0}, 2, 0.5f, GameConstants::TAG_ENEMY);
    Steps(90);
    EXPECT_EQ(hub().rocketState(), RocketState::FINISH_MARATHON);
    EXPECT_EQ(hub().gameState(), GameState::MARATHON_OVER);
    EXPECT_TRUE(RocketBody().IsKinematic());
}

// --- The finish -----------------------------------------------------------------------------------

class FinishTest : public CollisionTest {
protected:
    /// A finish trigger of the test's own, at height y above the spawn.
    void AddFinish(float y) {
        SceneObject& finish = engine->CreateObject("TestFinish");
        finish.transform().SetPosition({0, y, 0});
        // A trigger reports what enters it without stopping it, so bodies can fly on through the
        // finish.
        finish.Add<BoxCollider>(2, 1).isTrigger = true;
        finish.Add<FinishCollisionHandler>();
    }
};

class FinishTagTest : public FinishTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(FinishTagTest, AnyColliderButTheRocketsEnteringTheFinishChangesNothing) {
    StartFlight(3);
    EmptySky();
    // Without thrust the rocket stays below and cannot set off the finish itself.
    Rocket().rocketThrust = 0;  // the rocket hovers at the spawn point
    AddFinish(3);
    SceneObject& intruder = engine->CreateObject("Intruder");
    intruder.tag = GetParam();
    // Starts between the rocket at height 0 and the finish at 3, so it moves away from the rocket
    // and meets only the trigger.
    intruder.transform().SetPosition({0, 1.5f, 0});
    RigidBody& body = intruder.Add<RigidBody>();
    // Without gravity the upward speed of 5 is not lost on the way.
    body.SetUseGravity(false);
    intruder.Add<CircleCollider>(0.3f);
    body.SetVelocity({0, 5, 0});
    Steps(60);
    EXPECT_GT(intruder.transform().Position().y, 4);  // it went right through
    EXPECT_FALSE(log.Contains("Game Finished"));
    EXPECT_FALSE(body.IsKinematic());
    EXPECT_EQ(hub().rocketState(), RocketState::FLYING);
    EXPECT_NE(hub().gameState(), GameState::WON);
}

INSTANTIATE_TEST_SUITE_P(Tags, FinishTagTest, ::testing::Values("", "Enemy", "rocket", "Rocket ", "Finish"),
                         TagCaseName);

TEST_F(FinishTest, ALevelWinLogsBeforeTheStateChangeAndFreezesTheRocketAfterTheReaction) {
    StartFlight(3);
    EmptySky();
    AddFinish(3);
    auto& probe = engine->CreateObject("Probe").Add<StateProbe>();
    probe.Watch();
    // Each starts at the value that fails the checks below, so a probe that is never called cannot
    // pass the test.
    bool loggedFirst = false, frozenDuring = true;
    GameState gameStateDuring = GameState::MAIN;
    probe.onChange = [&] {
        if (hub().rocketState() != RocketState::FINISH_LEVEL) return;
        loggedFirst = Logged(log, Log::Level::Info, "Game Finished");
        // The finish handler freezes the body only after SetRocketState has returned, so during
        // the notification it has to be free still.
        frozenDuring = RocketBody().IsKinematic();
        gameStateDuring = hub().gameState();  // the controller's reaction, subscribed first, has run
    };
    Steps(60);
    // Exactly once: staying inside the trigger over several steps must not count as a second win.
    ASSERT_EQ(std::count(probe.seen.begin(), probe.seen.end(), RocketState::FINISH_LEVEL), 1);
    EXPECT_TRUE(loggedFirst);
    EXPECT_FALSE(frozenDuring);
    EXPECT_EQ(gameStateDuring, GameState::WON);
    EXPECT_TRUE(RocketBody().IsKinematic());
    EXPECT_EQ(hub().rocketState(), RocketState::FINISH_LEVEL);
    EXPECT_EQ(hub().gameState(), GameState::WON);
}

TEST_F(FinishTest, AMarathonFinishLogsNothingAndLeavesTheRocketFlyingFromTheStart) {
    StartFlight(3, Mode::MARATHON);
    EmptySky();
    AddFinish(3);
    auto& probe = engine->CreateObject("Probe").Add<StateProbe>();
    probe.Watch();
    // The chain sets FLYING inside NEXT_MARATHON's reaction: the rocket dropping back shows it.
    float y = RocketBody().Position().y;
    int steps = 0;
    // Takes one step at a time and keeps the greatest height so far in y. The first drop means the
    // chain has put the rocket back at the spawn; 120 steps without one means it never happened.
    for (; steps < 120; ++steps) {
        Steps(1);
        if (RocketBody().Position().y < y) break;
        y = RocketBody().Position().y;
    }
    ASSERT_LT(steps, 120);
    // The height just before the drop shows that the rocket had climbed close to the finish at 3
    // and was not reset early.
    EXPECT_GT(y, 2);
    EXPECT_EQ(probe.seen.size(), 2u);  // NEXT_MARATHON, and FLYING nested in its reaction
    EXPECT_FALSE(log.Contains("Game Finished"));
    EXPECT_FALSE(RocketBody().IsKinematic());
    EXPECT_EQ(hub().rocketState(), RocketState::FLYING);
    EXPECT_FLOAT_EQ(RocketBody().Position().y, 0);  // back at the spawn height
    Steps(5);
    EXPECT_GT(RocketBody().Position().y, 0);  // and climbing again
}

}  // namespace

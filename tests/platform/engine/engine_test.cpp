/*
 * Drives whole engines through registered scenes and checks what their behaviours are told, and
 * when. A test registers a scene builder, launches, then runs frames; a frame stands for a
 * sixtieth of a second, so waits and fixed steps can be counted exactly. Recorders write
 * notifications into a journal shared by their objects, which shows order across objects, while a
 * waiter's counter shows how far its routine has come. The later tests put a backend with a
 * settable clock behind the engine to tell real time from simulated time and to count held frames.
 */
#include "platform/engine/engine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/clocked_backend.h"

namespace {

/// Writes every notification it gets into a shared journal.
class Recorder : public Behaviour {
public:
    explicit Recorder(std::vector<std::string>& journal) : journal_(journal) {}
    void OnCreated() override { Note("created"); }
    void OnEnabled() override { Note("enabled"); }
    void OnStarted() override { Note("started"); }
    void OnFrame() override { Note("frame"); }
    void OnFixedStep() override { Note("fixed"); }
    void OnDisabled() override { Note("disabled"); }
    void OnDestroyed() override { Note("destroyed"); }

private:
    // An entry is the object's name and the event, as in "a created", so one journal can hold the
    // events of several objects in order.
    void Note(const char* what) { journal_.push_back(Object().Name() + " " + what); }
    std::vector<std::string>& journal_;
};

// Counts its progress: 1 once started, 2 after a second of game time, 3 one frame later. Tests
// read the counter to see where the routine is waiting.
class Waiter : public Behaviour {
public:
    int steps = 0;
    void OnStarted() override { StartRoutine(Wait()); }
    Routine Wait() {
        ++steps;
        co_await Seconds{1.0f};
        ++steps;
        co_await NextFrame{};
        ++steps;
    }
};

struct EngineTest : ::testing::Test {
    std::vector<std::string> journal;  // outlives the engine, which still reports as it goes
    Engine engine;
};

TEST_F(EngineTest, SceneObjectsAreCreatedEnabledAndStartedInOrder) {
    engine.RegisterScene("first", [&](Engine& e) {
        e.CreateObject("a").Add<Recorder>(journal);
        SceneObject& off = e.CreateObject("off");
        off.Add<Recorder>(journal);
        // The recorder was added while this object was still active, yet the journal shows nothing
        // from it. Creation is therefore reported only after the builder has had the chance to
        // switch objects off.
        off.SetActive(false);
        e.CreateObject("b").Add<Recorder>(journal);
    });
    engine.Launch();
    EXPECT_EQ(journal, (std::vector<std::string>{"a created", "a enabled", "b created", "b enabled"}));
    journal.clear();
    engine.RunFrame();
    // Guards the indexing below. The first frame gives at least a start and a frame entry for both
    // active objects.
    ASSERT_GE(journal.size(), 4u);
    EXPECT_EQ(journal[0], "a started");
    EXPECT_EQ(journal[1], "b started");
    engine.Find("a");
    EXPECT_EQ(engine.Find("off"), nullptr);  // inactive objects are not found
}

TEST_F(EngineTest, ActivationEnablesAndDisablesDownTheHierarchy) {
    engine.RegisterScene("s", [&](Engine& e) {
        SceneObject& parent = e.CreateObject("parent");
        e.CreateObject("child", &parent).Add<Recorder>(journal);
        parent.SetActive(false);
    });
    engine.Launch();
    EXPECT_TRUE(journal.empty());
    SceneObject* parent = nullptr;
    // Find skips inactive objects, so the parent has to be looked up in the full list.
    for (auto& o : engine.Objects())
        if (o->Name() == "parent") parent = o.get();
    parent->SetActive(true);
    parent->SetActive(false);
    parent->SetActive(true);
    // Creation is reported once, at the first activation; later switches give only enabled and
    // disabled.
    EXPECT_EQ(journal, (std::vector<std::string>{"child created", "child enabled", "child disabled", "child enabled"}));
}

TEST_F(EngineTest, LoadHappensNextFrameAndKeepsMarkedObjects) {
    engine.RegisterScene("one", [&](Engine& e) {
        e.CreateObject("kept").KeepAcrossLoads();
        e.CreateObject("old").Add<Recorder>(journal);
    });
    engine.RegisterScene("two", [&](Engine& e) { e.CreateObject("new").Add<Recorder>(journal); });
    engine.Launch();
    engine.RunFrame();
    journal.clear();
    // The load is only requested here. The old scene stays in place until the next frame begins,
    // so code running after this call can still use its objects.
    engine.LoadScene("two");
    EXPECT_NE(engine.Find("old"), nullptr);  // not before the next frame
    engine.RunFrame();
    ASSERT_GE(journal.size(), 5u);
    // Only the first five entries are compared, because the same frame goes on to run the new
    // object. The old scene is torn down completely before the new one is created.
    EXPECT_EQ(std::vector<std::string>(journal.begin(), journal.begin() + 5),
              (std::vector<std::string>{"old disabled", "old destroyed", "new created", "new enabled", "new started"}));
    EXPECT_EQ(engine.Find("old"), nullptr);
    EXPECT_NE(engine.Find("kept"), nullptr);
    EXPECT_EQ(engine.ActiveSceneName(), "two");
    // Positions count from zero in the order of registration, so the second scene is at 1.
    EXPECT_EQ(engine.ActiveScenePosition(), 1);
}

TEST_F(EngineTest, FrameRunsFixedStepsBeforeFramesAndHoldsThemAtTimeScaleZero) {
    engine.RegisterScene("s", [&](Engine& e) { e.CreateObject("r").Add<Recorder>(journal); });
    engine.Launch();
    for (int i = 0; i < 6; ++i) engine.RunFrame();  // 0.1 s: five fixed steps of 0.02 s
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "r fixed"), 5);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "r frame"), 6);
    // A frame of about 0.0167 s is shorter than a fixed step of 0.02 s, so no frame runs two steps
    // and a frame entry must come right after each fixed one.
    for (std::size_t i = 0; i + 1 < journal.size(); ++i)
        if (journal[i] == "r fixed") {
            EXPECT_EQ(journal[i + 1], "r frame") << "a fixed step runs before the frame";
        }

    journal.clear();
    engine.SetTimeScale(0);
    for (int i = 0; i < 60; ++i) engine.RunFrame();
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "r fixed"), 0);
    // A time scale of zero stops the fixed steps but not the frame notifications, so OnFrame code
    // still runs while paused.
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "r frame"), 60);
}

TEST_F(EngineTest, RoutineWaitsScaledSecondsAndStandsStillAtTimeScaleZero) {
    Waiter* waiter = nullptr;
    engine.RegisterScene("s", [&](Engine& e) { waiter = &e.CreateObject("w").Add<Waiter>(); });
    engine.Launch();
    engine.RunFrame();
    EXPECT_EQ(waiter->steps, 1);
    engine.SetTimeScale(0);
    for (int i = 0; i < 180; ++i) engine.RunFrame();
    EXPECT_EQ(waiter->steps, 1);  // three seconds of real time, none of game time
    engine.SetTimeScale(1);
    // The wait began in the first frame, which does not count towards it. 59 more frames make
    // about 0.983 s, and the sixtieth completes the second.
    for (int i = 0; i < 59; ++i) engine.RunFrame();
    EXPECT_EQ(waiter->steps, 1);
    engine.RunFrame();
    EXPECT_EQ(waiter->steps, 2);
    engine.RunFrame();
    EXPECT_EQ(waiter->steps, 3);
    // A routine that has run to its end is no longer counted as running.
    EXPECT_EQ(waiter->RunningRoutines(), 0u);
}

TEST_F(EngineTest, RoutinesEndWithTheirObject) {
    Waiter* waiter = nullptr;
    engine.RegisterScene("s", [&](Engine& e) { waiter = &e.CreateObject("w").Add<Waiter>(); });
    engine.Launch();
    engine.RunFrame();
    waiter->Object().SetActive(false);
    // Two seconds of frames, twice the wait, would have shown a second step had the routine
    // survived.
    for (int i = 0; i < 120; ++i) engine.RunFrame();
    EXPECT_EQ(waiter->steps, 1);
}

TEST_F(EngineTest, FindByTagAndTypeSeeActiveObjectsOnly) {
    engine.RegisterScene("s", [&](Engine& e) {
        SceneObject& a = e.CreateObject("a");
        a.tag = "Enemy";
        a.Add<Waiter>();
        SceneObject& b = e.CreateObject("b");
        b.tag = "Enemy";
        b.Add<Waiter>();
        // The inactive object is the one created first, so a search in creation order that ignored
        // activity would return it instead of b.
        a.SetActive(false);
    });
    engine.Launch();
    EXPECT_EQ(engine.FindWithTag("Enemy")->Name(), "b");
    EXPECT_EQ(engine.FindObjectsOfType<Waiter>().size(), 1u);
    EXPECT_EQ(&engine.FindObjectOfType<Waiter>()->Object(), engine.Find("b"));
}

TEST_F(EngineTest, SpawnFillsAFreshObjectFromTheTemplate) {
    engine.RegisterScene("s", [](Engine&) {});
    engine.Launch();
    // Moves the clock on from launch, so a start time taken now differs from one taken at launch.
    for (int i = 0; i < 3; ++i) engine.RunFrame();
    // A prefab is a function that fills the new object it is given; Spawn supplies the object, its
    // place and its name.
    Prefab prefab = [](SceneObject& o) { o.Add<ParticleEffect>().sparks = 7; };
    SceneObject& copy = engine.Spawn(prefab, {1, 2, 3}, "burst");
    EXPECT_EQ(copy.transform().Position(), (Vec3{1, 2, 3}));
    EXPECT_EQ(copy.Get<ParticleEffect>()->sparks, 7);
    EXPECT_EQ(engine.Find("burst"), &copy);
    // A burst added to an object that is already active plays from that moment, as one switched on does.
    EXPECT_EQ(copy.Get<ParticleEffect>()->startedAt, engine.Time().time);
    // Time must advance here, or the start time from the spawn would equal the one expected after
    // switching on again.
    engine.RunFrame();
    copy.SetActive(false);
    copy.SetActive(true);
    EXPECT_EQ(copy.Get<ParticleEffect>()->startedAt, engine.Time().time);
}

TEST_F(EngineTest, ChildPositionsFollowTheParentsPositionAndRoll) {
    engine.RegisterScene("s", [](Engine& e) {
        SceneObject& parent = e.CreateObject("parent");
        SceneObject& child = e.CreateObject("child", &parent);
        parent.transform().SetPosition({10, 0, 0});
        parent.transform().SetLocalEuler({0, 0, 90});
        child.transform().SetLocalPosition({1, 0, 0});
    });
    engine.Launch();
    // The parent's roll of 90 degrees turns the child's local x into world y, so (1, 0) lands at
    // (10, 0) + (0, 1) = (10, 1).
    Vec3 p = engine.Find("child")->transform().Position();
    EXPECT_NEAR(p.x, 10, 1e-5);
    EXPECT_NEAR(p.y, 1, 1e-5);
    engine.Find("child")->transform().SetPosition({0, 0, 0});
    // Setting a world position works backwards through the parent: the origin is (-10, 0) from it,
    // which turned back by 90 degrees is (0, 10) locally.
    EXPECT_NEAR(engine.Find("child")->transform().LocalPosition().y, 10, 1e-4);
}

TEST_F(EngineTest, KeyReleaseCountsInTheNextFrameOnly) {
    engine.RegisterScene("s", [](Engine&) {});
    engine.Launch();
    // A release is held until the next frame starts and is dropped by the one after, so it is seen
    // for exactly one frame.
    engine.ReleaseKey(Key::Back);
    EXPECT_FALSE(engine.KeyReleased(Key::Back));
    engine.RunFrame();
    EXPECT_TRUE(engine.KeyReleased(Key::Back));
    engine.RunFrame();
    EXPECT_FALSE(engine.KeyReleased(Key::Back));
}

TEST_F(EngineTest, OpenLinkIsRecordedHeadless) {
    engine.OpenLink("market://details?id=x");
    EXPECT_EQ(engine.OpenedLinks(), (std::vector<std::string>{"market://details?id=x"}));
    EXPECT_FALSE(engine.CanOpenLink("market")) << "headless, only the schemes set";
    engine.SetLinkSchemes({"appstream"});
    EXPECT_TRUE(engine.CanOpenLink("appstream"));
    EXPECT_FALSE(engine.CanOpenLink("market"));
}

TEST_F(EngineTest, SecondsSinceLaunchAreTheBackendsRealOnesElseTheFramesOnes) {
    engine.RegisterScene("s", [](Engine&) {});
    engine.Launch();
    for (int i = 0; i < 90; ++i) engine.RunFrame();
    EXPECT_NEAR(engine.SecondsSinceLaunch(), 1.5, 1e-6) << "headless: the frames' simulated time";

    Engine windowed;
    ClockedBackend backend;
    windowed.SetBackend(&backend);
    windowed.RegisterScene("s", [](Engine&) {});
    windowed.Launch();
    for (int i = 0; i < 30; ++i) windowed.RunFrame();  // half a second of frames, which ran slowly
    // Thirty frames are 0.5 s of simulated time, but the backend's clock has moved 7.9 s and is
    // the one that counts.
    backend.now += std::chrono::milliseconds(7900);
    EXPECT_DOUBLE_EQ(windowed.SecondsSinceLaunch(), 7.9);
}

TEST_F(EngineTest, AHeldFrameTakesEventsAndDrawsAndRunsNothingOfTheGame) {
    Waiter* waiter = nullptr;
    engine.RegisterScene("s", [&](Engine& e) { waiter = &e.CreateObject("w").Add<Waiter>(); });
    ClockedBackend backend;
    engine.SetBackend(&backend);
    engine.Launch();
    engine.RunFrame();
    ASSERT_EQ(waiter->steps, 1);
    bool held = true;
    // The condition reads the variable by reference, so changing it later ends the hold without
    // another call.
    engine.SetHold([&held] { return held; });
    // A copy of the clock, to compare with after the held frames.
    const Clock before = engine.Time();
    for (int i = 0; i < 120; ++i) engine.RunFrame();
    // One normal frame and 120 held ones: the backend begins and draws them all, while the game's
    // clock and frame count stand still.
    EXPECT_EQ(backend.begun, 121);
    EXPECT_EQ(backend.drawn, 121);
    EXPECT_EQ(engine.Time().unscaledTime, before.unscaledTime);
    EXPECT_EQ(engine.Time().frameCount, before.frameCount);
    EXPECT_EQ(waiter->steps, 1) << "its wait stood still";
    held = false;
    // 58 frames are about 0.967 s, still short of the wait. Three more make 61, enough for the
    // second to end and perhaps for the one-frame wait after it, so at least 2 is expected.
    for (int i = 0; i < 58; ++i) engine.RunFrame();
    EXPECT_EQ(waiter->steps, 1) << "the second's wait counts only the frames that ran";
    for (int i = 0; i < 3; ++i) engine.RunFrame();
    EXPECT_GE(waiter->steps, 2);
    // The backend is local to this test, while the engine belongs to the fixture and outlives it,
    // so the engine must let go of it first.
    engine.SetBackend(nullptr);
}

}  // namespace

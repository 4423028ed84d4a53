/*
 * Drives GameMaster inside a real Engine and checks its events, health storage, ad calls and
 * instance lookup. HubTest launches a scene with one hub that survives scene loads, and its tests
 * then change the hub through its setters. Listener behaviours append to a shared journal, so both
 * the order and the content of event calls can be compared as a list of strings. The singleton
 * tests build their own engines, because they need launch scenes with no hub, one hub that is not
 * kept, or two hubs.
 */
#include "core/game_master.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "doubles/recording_ads.h"
#include "platform/base/log.h"
#include "platform/store/settings.h"
#include "support/log_lines.h"

namespace {

using RocketState = GameMaster::RocketState;
using GameState = GameMaster::GameState;

/// Subscribes to the hub's rocket-state event and writes what it sees.
class Listener : public Behaviour {
public:
    Listener(std::string name, std::vector<std::string>& journal) : name_(std::move(name)), journal_(journal) {}
    // Tests raise events right after adding a Listener, without running a frame, so they rely on
    // this subscription being made by then. Subscription order follows the order of the Add calls.
    void OnEnabled() override { GameMaster::Instance()->OnRocketStateChange.Add(this, &Listener::Changed); }
    void Changed() {
        GameMaster* hub = GameMaster::Instance();
        // Reads the hub's state at call time, so a listener reached late in a raise records the
        // newest state and not the one that started the raise.
        journal_.push_back(name_ + " " + ToString(hub->rocketState()));
        // Reacting to LOAD alone ends the recursion: the nested call sees FLYING and sets nothing.
        if (name_ == "first" && hub->rocketState() == RocketState::LOAD) hub->SetRocketState(RocketState::FLYING);
    }
    void Other() { journal_.push_back(name_ + " other"); }

private:
    std::string name_;
    std::vector<std::string>& journal_;
};

/// A store in memory, chosen while it lives: a frame starts the hub, and its start-up reads settings.
struct MemoryStore {
    std::unique_ptr<SettingsStore> store = MakeMemorySettings();
    MemoryStore() { UseSettings(store.get()); }
    // The destructor body runs before the store member is destroyed, so the global choice never
    // points at a dead store.
    ~MemoryStore() { UseSettings(nullptr); }
};

struct HubTest : ::testing::Test {
    std::vector<std::string> journal;
    RecordingAds ads;
    Log::Capture log;
    MemoryStore settings;
    // Declared after the log, ads and settings, so it is destroyed before them and its objects go
    // while those still exist.
    Engine engine;
    GameMaster* hub = nullptr;

    void SetUp() override {
        UseAds(&ads);
        engine.RegisterScene("loadMain", [this](Engine& e) {
            SceneObject& o = e.CreateObject("hub");
            hub = &o.Add<GameMaster>();
            // Without this, loading another scene would destroy the hub and leave the fixture's
            // pointer dangling.
            o.KeepAcrossLoads();
        });
        engine.RegisterScene("other", [](Engine& e) { e.CreateObject("thing"); });
        engine.Launch();
    }
    // Runs before the members are destroyed, so the ads choice is cleared while the double still
    // exists.
    void TearDown() override { UseAds(nullptr); }
};

// Setting LOAD calls first, which logs LOAD and sets FLYING. That inner raise runs first and
// second in full, both logging FLYING; only then does the outer raise reach second, which logs
// FLYING again.
TEST_F(HubTest, NestedRaiseRunsEverySubscriberBeforeTheOuterGoesOn) {
    engine.CreateObject("a").Add<Listener>("first", journal);
    engine.CreateObject("b").Add<Listener>("second", journal);
    hub->SetRocketState(RocketState::LOAD);
    EXPECT_EQ(journal, (std::vector<std::string>{"first LOAD", "first FLYING", "second FLYING", "second FLYING"}));
    EXPECT_EQ(hub->rocketState(), RocketState::FLYING);
}

TEST_F(HubTest, ASetRaisesAgainWhenTheValueStaysTheSame) {
    int raised = 0;
    struct Counter {
        int* raised;
        void Count() { ++*raised; }
    } counter{&raised};
    hub->OnGameStateChange.Add(&counter, &Counter::Count);
    hub->SetGameState(GameState::WON);
    hub->SetGameState(GameState::WON);
    EXPECT_EQ(raised, 2);
    EXPECT_EQ(hub->gameState(), GameState::WON);
}

// Before the removals the entries are a Changed, b Changed, a Other, a Other. Afterwards b Changed
// and one a Other remain, called in that order.
TEST_F(HubTest, RemoveTakesOutOnlyTheSameObjectAndOperation) {
    Listener& a = engine.CreateObject("a").Add<Listener>("a", journal);
    Listener& b = engine.CreateObject("b").Add<Listener>("b", journal);
    hub->OnRocketStateChange.Add(&a, &Listener::Other);
    hub->OnRocketStateChange.Add(&a, &Listener::Other);
    hub->OnRocketStateChange.Remove(&a, &Listener::Changed);  // a's other operation stays
    hub->OnRocketStateChange.Remove(&b, &Listener::Other);    // b never added it: nothing changes
    hub->OnRocketStateChange.Remove(&a, &Listener::Other);    // one of the two equal entries goes
    hub->SetRocketState(RocketState::READY);
    EXPECT_EQ(journal, (std::vector<std::string>{"b READY", "a other"}));
}

TEST_F(HubTest, RocketHealthStoresOneForValuesOfOneOrLess) {
    struct Case {
        float set, read;
    } cases[] = {{0.5f, 1}, {50, 50}, {1, 1}, {-3, 1}, {1.5f, 1.5f}};
    for (const Case& c : cases) {
        hub->SetRocketHealth(c.set);
        EXPECT_EQ(hub->RocketHealth(), c.read) << "set " << c.set;
    }
    // NaN fails every ordered comparison, so the lower limit of one does not replace it and it is
    // stored as given.
    hub->SetRocketHealth(std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(std::isnan(hub->RocketHealth()));
}

TEST_F(HubTest, InstanceIsTheSameAcrossLoads) {
    EXPECT_EQ(GameMaster::Instance(), hub);
    engine.LoadScene("other");
    engine.RunFrame();
    EXPECT_EQ(GameMaster::Instance(), hub);
}

TEST_F(HubTest, InterstitialIsShownOnlyOnceLoaded) {
    hub->showNewInterStetialAd();  // none requested yet
    hub->RequestInterstitial();
    hub->showNewInterStetialAd();  // still loading
    EXPECT_FALSE(log.Contains("Interstetial ad should  play now"));
    ads.SetLoaded(true);
    hub->showNewInterStetialAd();
    EXPECT_TRUE(Logged(log, Log::Level::Info, "Interstetial ad should  play now"));
    // Three show requests reach the service once, and the single load shows that showing did not
    // request another advert.
    EXPECT_EQ(ads.Count("show interstitial"), 1);
    EXPECT_EQ(ads.Count("load interstitial"), 1);
}

TEST(SingletonTest, CreatesANamedHolderWhenNoneIsLoaded) {
    Log::Capture log;
    MemoryStore settings;
    Engine engine;
    engine.RegisterScene("empty", [](Engine&) {});
    engine.RegisterScene("other", [](Engine&) {});
    engine.Launch();
    GameMaster* first = GameMaster::Instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Object().Name(), "(singleton) GameMaster");
    EXPECT_TRUE(Logged(log, Log::Level::Info,
                       "[Singleton] An instance of GameMaster is needed in the scene, so "
                       "'(singleton) GameMaster (SceneObject)' was created with DontDestroyOnLoad."));
    // The test never asks for the created holder to be kept, so finding the same pointer after
    // this load shows that the lookup arranged it.
    engine.LoadScene("other");
    engine.RunFrame();
    EXPECT_EQ(GameMaster::Instance(), first);
}

TEST(SingletonTest, GivesNothingOnceTheInstanceWasDestroyed) {
    Log::Capture log;
    MemoryStore settings;
    Engine engine;
    engine.RegisterScene("s", [](Engine& e) { e.CreateObject("hub").Add<GameMaster>(); });
    engine.RegisterScene("again", [](Engine& e) { e.CreateObject("hub2").Add<GameMaster>(); });
    engine.Launch();
    ASSERT_NE(GameMaster::Instance(), nullptr);
    engine.LoadScene("again");  // the hub was not kept: it goes, and a new one comes
    engine.RunFrame();
    // The new scene holds a live GameMaster on hub2, yet the lookup still gives null: the
    // destruction of the earlier instance takes precedence over finding another.
    EXPECT_EQ(GameMaster::Instance(), nullptr);
    EXPECT_TRUE(Logged(log, Log::Level::Warning,
                       "[Singleton] Instance 'GameMaster' already destroyed on application quit. "
                       "Won't create again - returning null."));
}

TEST(SingletonTest, MoreThanOneLogsAnErrorAndGivesTheFirst) {
    Log::Capture log;
    // No settings store is chosen here because the test launches without running a frame, and the
    // hubs read settings only once a frame starts them.
    Engine engine;
    engine.RegisterScene("s", [](Engine& e) {
        e.CreateObject("one").Add<GameMaster>();
        e.CreateObject("two").Add<GameMaster>();
    });
    engine.Launch();
    GameMaster* found = GameMaster::Instance();
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->Object().Name(), "one");
    EXPECT_TRUE(Logged(log, Log::Level::Error,
                       "[Singleton] Something went really wrong  - there should never be more than 1 "
                       "singleton! Reopening the scene might fix it."));
}

}  // namespace

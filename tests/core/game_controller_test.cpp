/*
 * Drives the scene's controller by setting rocket states on the hub and checks what it does to the
 * levels, thrust, sky, fireworks, ads, scores and achievements. The controller reacts inside the
 * SetRocketState call, so most checks follow directly, while a retry reloads the scene and needs
 * some frames first. Ads and the games service are recorders whose lists grow through a test, so a
 * case either clears them or remembers where its own calls begin. Tests that run several flights
 * go back to the main menu between them.
 */
#include "core/game_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "flight/flight_fixture.h"
#include "platform/ads/ads.h"
#include "platform/base/random.h"
#include "platform/engine/audio.h"
#include "platform/engine/widgets.h"
#include "progress/game_utils.h"
#include "services/gpg_services.h"

namespace {

class GameControllerTest : public FlightFixture {
protected:
    std::vector<std::string> Args(const std::string& op, std::size_t index) const {
        std::vector<std::string> found;
        for (const GamesCall& call : games.Calls())
            if (call.op == op && call.args.size() > index) found.push_back(call.args[index]);
        return found;
    }
    // Counts calls that begin with the prefix; rfind from position 0 can match only at the very
    // start. It serves calls whose text goes on after the words looked for, where an exact
    // comparison would miss them.
    int AdCalls(const std::string& prefix) const {
        const auto& calls = ads.Calls();
        return static_cast<int>(std::count_if(calls.begin(), calls.end(),
                                              [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
    }
    // Compared as a pointer, so two skies are equal only if they are the same picture. The shared
    // pointer keeps that picture alive across scene changes.
    std::shared_ptr<const Texture> SkyTexture() { return Controller().SkyBG->Get<Renderer>()->material.mainTexture; }
    int LevelsSwitchedOn() {
        int on = 0;
        // Counts each level's own switch, whatever the state of its parents.
        for (SceneObject* level : Controller().AllLevels) on += level->ActiveSelf() ? 1 : 0;
        return on;
    }
    int EffectsOn() {
        int on = 0;
        for (SceneObject* fx : Controller().AllExlposionparticles) on += fx->ActiveSelf() ? 1 : 0;
        return on;
    }
};

// --- Setting a flight up ------------------------------------------------------------------------

struct StartCase {
    const char* name;
    const char* storedWord;  // nullptr: no word stored
    // Set against the expected thrust in all four cases: where the model says easy the thrust is
    // 0.9, and where it says normal it is 0.6. This shows that the stored word decides and not the
    // model.
    bool modelEasy;
    float thrust;  // once started: from the stored word, exactly "NORMAL" or not
};

class FlightStartTest : public GameControllerTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(FlightStartTest, TheStartedControllerFliesTheCurrentLevelOnly) {
    const StartCase& c = GetParam();
    Launch();
    if (hub().stageManager)
        hub().stageManager->gameDifficulty = c.modelEasy ? StageManager::Difficulty::EASY : StageManager::Difficulty::NORMAL;
    if (c.storedWord)
        settings->SetString(GameConstants::PREF_DIFFICULTY, c.storedWord);
    else
        settings->SetInt(GameConstants::PREF_DIFFICULTY, 0);  // a number reads as the default word
    // Left over as if from an earlier flight, so that the 0 and "0 m" below can only come from the
    // new start.
    hub().rocketDistance = 77;
    gui().heightLabelInGame->text = "77 m";
    ads.ClearCalls();
    BeginFlight(7);

    EXPECT_EQ(hub().rocketState(), RocketState::FLYING);
    EXPECT_EQ(GameController::Rocket, &RocketObject());
    EXPECT_FLOAT_EQ(Rocket().rocketThrust, c.thrust);
    EXPECT_EQ(hub().rocketDistance, 0);
    EXPECT_EQ(gui().heightLabelInGame->text, "0 m");
    // All 48 levels are present in the scene and only the current one is switched on.
    ASSERT_EQ(Controller().AllLevels.size(), 48u);
    EXPECT_EQ(LevelsSwitchedOn(), 1);
    EXPECT_TRUE(LevelObject(7).ActiveInHierarchy());
    // Has to stop the test when the list is empty, as back() on an empty vector is undefined.
    ASSERT_FALSE(ads.Calls().empty());
    EXPECT_EQ(ads.Calls().back(), "hide banner");
    EXPECT_FALSE(Controller().FireworksCamera->Object().ActiveSelf());
    EXPECT_EQ(EffectsOn(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, FlightStartTest,
                         ::testing::Values(StartCase{"StoredNormal", "NORMAL", true, 0.9f},
                                           StartCase{"StoredEasy", "EASY", false, 0.6f},
                                           StartCase{"OnlyExactlyNormal", "normal", false, 0.6f},
                                           StartCase{"NoWordReadsNormal", nullptr, true, 0.9f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameControllerTest, EveryReloadLeavesOneSubscriberOnEachHubEvent) {
    StartFlight(2);
    // The count after the first start is the measure, not 1, because other parts of the game may
    // subscribe to the hub as well.
    const std::size_t rocketSubscribers = hub().OnRocketStateChange.Count();
    const std::size_t gameSubscribers = hub().OnGameStateChange.Count();
    for (int i = 0; i < 5; ++i) {
        // Each reload replaces the controller. If the old one stayed subscribed, the counts would
        // grow with every round and later states would be handled more than once.
        hub().SetRocketState(RocketState::LOST);  // a retry: the screen flow reloads the scene
        Frames(10);
        // Makes sure the reload has finished before the next loss is set.
        ASSERT_EQ(hub().rocketState(), RocketState::FLYING);
    }
    EXPECT_EQ(hub().OnRocketStateChange.Count(), rocketSubscribers);
    EXPECT_EQ(hub().OnGameStateChange.Count(), gameSubscribers);
}

// --- The win ---------------------------------------------------------------------------------------

struct AchievementCase {
    int attempts;  // 0: no counter stored
    int level;
    std::vector<std::string> reported;
};

// The limits as the table shows them: one or two attempts earn attempts2, and a single attempt
// also earns attempts1, but only above level 10. From 10 attempts on attempts10 is reported,
// attempts50 at 51 but not at 50, attempts100 already at 100. Three to nine earn nothing. The
// order of the reports is compared too.
TEST_F(GameControllerTest, AWinReportsTheAttemptAchievementsByTheTable) {
    const std::string &a1 = GPGServices::attempts1, &a2 = GPGServices::attempts2, &a10 = GPGServices::attempts10,
                      &a50 = GPGServices::attempts50, &a100 = GPGServices::attempts100;
    const AchievementCase cases[] = {
        {1, 11, {a2, a1}}, {1, 10, {a2}},         {1, 48, {a2, a1}},       {0, 12, {a2, a1}},
        {2, 30, {a2}},     {3, 20, {}},           {9, 20, {}},             {10, 20, {a10}},
        {50, 20, {a10}},   {51, 20, {a10, a50}},  {99, 3, {a10, a50}},     {100, 20, {a10, a50, a100}},
    };
    Launch();
    games.SetSignedIn(true);
    for (const AchievementCase& c : cases) {
        SCOPED_TRACE("attempts " + std::to_string(c.attempts) + " on level " + std::to_string(c.level));
        BeginFlight(c.level);
        const std::string key = GameUtils::AttemptsKey(c.level);
        // The counter is stored after the flight has begun, because starting a level sets it back
        // to 1, as PacingTest relies on.
        if (c.attempts > 0)
            settings->SetInt(key, c.attempts);
        else
            settings->SetString(key, "none");  // reads as the default, 1
        // The recorder is not cleared between cases, so only calls from this index on belong to
        // this win.
        std::size_t before = games.Calls().size();
        hub().SetRocketState(RocketState::FINISH_LEVEL);
        std::vector<std::string> reported;
        for (std::size_t i = before; i < games.Calls().size(); ++i)
            if (games.Calls()[i].op == "report progress") reported.push_back(games.Calls()[i].args.at(0));
        EXPECT_EQ(reported, c.reported);
        EXPECT_EQ(hub().gameState(), GameState::WON);
        // Leaves the won flight, so that the next case begins from the menu with a new scene.
        hub().SetGameState(GameState::MAIN);
        Frames(1);
    }
}

// Forty fixed seeds make the draws repeatable. With an even choice among four, the chance of a
// given one being missed in forty draws is about 1 in 100,000, so all four are expected to turn
// up.
TEST_F(GameControllerTest, AWinSetsOffOneOfTheFirstFourFireworksAtTheRocket) {
    std::set<std::string> seen;
    Launch();
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
        // Seeded before the flight begins, so that draws made while it starts are repeatable too.
        Random::Seed(seed);
        BeginFlight(2);
        EmptySky();
        // Moves the rocket away from its spawn point first; otherwise fireworks left at the spawn
        // would pass the position check.
        Steps(20);
        Vec3 at = RocketObject().transform().Position();
        hub().SetRocketState(RocketState::FINISH_LEVEL);
        EXPECT_TRUE(Controller().FireworksCamera->Object().ActiveInHierarchy());
        EXPECT_EQ(Controller().FireworksCamera->Object().transform().Position(), at);
        // Exactly one: the effect of the previous win must not still be on.
        ASSERT_EQ(EffectsOn(), 1);
        for (std::size_t i = 0; i < Controller().AllExlposionparticles.size(); ++i)
            if (Controller().AllExlposionparticles[i]->ActiveSelf()) {
                // The list may be longer than four, but a win may only choose from indexes 0 to 3.
                EXPECT_LT(i, 4u);
                seen.insert(Controller().AllExlposionparticles[i]->Name());
            }
        hub().SetGameState(GameState::MAIN);
        Frames(1);
    }
    EXPECT_EQ(seen.size(), 4u);
}

// --- Crash and retry ---------------------------------------------------------------------------

TEST_F(GameControllerTest, ACrashStopsTheMusicShowsTheBannerAndTheRetryPanelAfterOneSecondOfGameTime) {
    StartFlight(2);
    EmptySky();
    // Started by hand so that there is music to stop; without it the check below would prove
    // nothing.
    gui().ingameLoop->Play();
    ads.ClearCalls();
    hub().SetRocketState(RocketState::PAUSE);
    EXPECT_FALSE(gui().ingameLoop->IsPlaying());
    EXPECT_EQ(ads.Count("show banner"), 1);
    EXPECT_FALSE(IsPanelShown(gui().RetryPanel));

    // Game time, which stops while the time scale is 0. The panel's delay of one second is
    // measured against it.
    const double crashedAt = engine->Time().time;
    while (engine->Time().time < crashedAt + 0.9) engine->RunFrame();
    EXPECT_FALSE(IsPanelShown(gui().RetryPanel));
    engine->SetTimeScale(0);  // paused: the wait stands still
    // Only a tenth of a second is left to wait here, so a delay counted in frames would have run
    // out during these 120.
    Frames(120);
    EXPECT_FALSE(IsPanelShown(gui().RetryPanel));
    engine->SetTimeScale(1);
    while (engine->Time().time < crashedAt + 1.0) engine->RunFrame();
    // One frame more, as the panel may appear only in the frame after the second is complete.
    engine->RunFrame();
    EXPECT_TRUE(IsPanelShown(gui().RetryPanel));
    EXPECT_FALSE(IsPanelShown(gui().HUDPanel));
    // Showing the panel does not move the rocket on; it waits in PAUSE for the player's choice.
    EXPECT_EQ(hub().rocketState(), RocketState::PAUSE);
}

struct PacingCase {
    int level;
    int counted;                  // TotalAttemptsGlobal after the 15 losses
    std::vector<int> requestsAt;  // losses that request an interstitial
    std::vector<int> showsAt;     // and that show it
};

class PacingTest : public GameControllerTest, public ::testing::WithParamInterface<PacingCase> {};

// Counted losses run in fives: the third of each five requests an interstitial and the fifth shows
// it, so it has two losses' time to load. Over 15 losses that gives requests at 3, 8 and 13 and
// shows at 5, 10 and 15. Levels 1 and 3 are not counted and never reach either.
TEST_P(PacingTest, FifteenLossesPaceTheInterstitialByTheirCount) {
    const PacingCase& c = GetParam();
    StartFlight(c.level);
    // Reported as loaded throughout, so that only the count decides whether it is shown.
    ads.SetLoaded(true);
    EXPECT_EQ(hub().TotalAttemptsGlobal, 0);
    std::vector<int> requests, shows;
    for (int loss = 1; loss <= 15; ++loss) {
        // Cleared before each loss, so that the counts below belong to that loss alone.
        ads.ClearCalls();
        hub().SetRocketState(RocketState::LOST);
        EXPECT_EQ(hub().gameState(), GameState::RETRY);
        // A request is both calls together, creating the interstitial and loading it, each once.
        if (AdCalls("create interstitial") == 1 && ads.Count("load interstitial") == 1) requests.push_back(loss);
        if (ads.Count("show interstitial") == 1) shows.push_back(loss);
        Frames(10);  // the screen flow reloads the scene
        ASSERT_EQ(hub().rocketState(), RocketState::FLYING);
    }
    EXPECT_EQ(requests, c.requestsAt);
    EXPECT_EQ(shows, c.showsAt);
    EXPECT_EQ(hub().TotalAttemptsGlobal, c.counted);
    // The level's own counter rises on every level, including 1 and 3, where the global count
    // stays at 0.
    EXPECT_EQ(settings->GetInt(GameUtils::AttemptsKey(c.level), 0), 16);  // reset to 1 at the start, then +15
}

INSTANTIATE_TEST_SUITE_P(Levels, PacingTest,
                         ::testing::Values(PacingCase{4, 15, {3, 8, 13}, {5, 10, 15}},
                                           PacingCase{30, 15, {3, 8, 13}, {5, 10, 15}},
                                           PacingCase{3, 0, {}, {}}, PacingCase{1, 0, {}, {}}),
                         [](const auto& info) { return "Level" + std::to_string(info.param.level); });

// Leaving a marathon is not a retry of its level, so LOST ends it and both the level's counter and
// the global count stay as they were.
TEST_F(GameControllerTest, AMarathonRetryEndsTheMarathonWithoutCountingAnAttempt) {
    StartFlight(1, Mode::MARATHON);
    const int level = hub().CurrentLevel;
    const std::string key = GameUtils::AttemptsKey(level);
    const int attempts = settings->GetInt(key, 1);
    hub().SetRocketState(RocketState::LOST);
    EXPECT_EQ(hub().gameState(), GameState::MARATHON_OVER);
    EXPECT_EQ(settings->GetInt(key, 1), attempts);
    EXPECT_EQ(hub().TotalAttemptsGlobal, 0);
}

// --- The marathon --------------------------------------------------------------------------------

struct BoardCase {
    bool easy;
    int level;
    // Points to the board's id, which is compared as text with the second argument of the report.
    const std::string* board;  // nullptr: nothing submitted
};

// In NORMAL the boards change after levels 16 and 32, and level 49, past the last one, has none.
// EASY has one board for any level, 49 included. The cases sit on both sides of each limit.
TEST_F(GameControllerTest, AMarathonCrashSubmitsTheHeightToTheBoardOfDifficultyAndLevel) {
    const BoardCase cases[] = {
        {false, 1, &GPGServices::MarathonChamp_LB},    {false, 16, &GPGServices::MarathonChamp_LB},
        {false, 17, &GPGServices::Marathon17_32_LB},   {false, 32, &GPGServices::Marathon17_32_LB},
        {false, 33, &GPGServices::Marathon33_48_LB},   {false, 40, &GPGServices::Marathon33_48_LB},
        {false, 48, &GPGServices::Marathon33_48_LB},   {false, 49, nullptr},
        {true, 5, &GPGServices::MarathonCasualChamp_LB}, {true, 40, &GPGServices::MarathonCasualChamp_LB},
        {true, 49, &GPGServices::MarathonCasualChamp_LB},
    };
    Launch();
    games.SetSignedIn(true);
    for (const BoardCase& c : cases) {
        SCOPED_TRACE(std::string(c.easy ? "EASY" : "NORMAL") + " level " + std::to_string(c.level));
        BeginFlight(1, Mode::MARATHON);
        SetDifficulty(c.easy);
        // Level and height are written straight to the hub, so the bands can be tested without
        // flying there.
        hub().CurrentLevel = c.level;
        hub().rocketDistance = 321;
        std::size_t before = games.Calls().size();
        ads.ClearCalls();
        hub().SetRocketState(RocketState::FINISH_MARATHON);
        std::vector<std::vector<std::string>> scores;
        for (std::size_t i = before; i < games.Calls().size(); ++i)
            if (games.Calls()[i].op == "report score") scores.push_back(games.Calls()[i].args);
        if (c.board) {
            ASSERT_EQ(scores.size(), 1u);
            // The height goes first, as text, and then the board.
            EXPECT_EQ(scores[0], (std::vector<std::string>{"321", *c.board}));
        } else {
            EXPECT_TRUE(scores.empty());
        }
        EXPECT_EQ(hub().gameState(), GameState::MARATHON_OVER);
        EXPECT_EQ(ads.Count("show banner"), 1);
        EXPECT_TRUE(Controller().FireworksCamera->Object().ActiveSelf());
        EXPECT_EQ(EffectsOn(), 1);
        hub().SetGameState(GameState::MAIN);
        Frames(1);
    }
}

struct ChainCase {
    bool easy;
    // Chosen below, at and far above the base thrust, to show that the earlier value has no effect
    // on the later one.
    float before;  // the thrust before the chain
    float after;
};

// A chain does not add its step to the current thrust but sets it anew: 0.9 + 0.001 = 0.901 in
// NORMAL and 0.6 + 0.005 = 0.605 in EASY, also on the third chain in a row.
TEST_F(GameControllerTest, EveryChainedMarathonLevelFliesAtTheBaseThrustPlusOneStep) {
    const ChainCase cases[] = {
        {false, 0.2f, 0.9f + 0.001f}, {false, 0.9f, 0.9f + 0.001f}, {false, 1.19f, 0.9f + 0.001f},
        {false, 7.0f, 0.9f + 0.001f}, {true, 0.2f, 0.6f + 0.005f},  {true, 1.5f, 0.6f + 0.005f},
    };
    Launch();
    for (const ChainCase& c : cases) {
        SCOPED_TRACE(std::string(c.easy ? "EASY" : "NORMAL") + " from " + std::to_string(c.before));
        SetDifficulty(c.easy);
        BeginFlight(1, Mode::MARATHON);
        for (int chain = 0; chain < 3; ++chain) {
            Rocket().rocketThrust = c.before;
            hub().SetRocketState(RocketState::NEXT_MARATHON);
            // Compares floats exactly. This works because the expected value is the same sum done
            // in float; the check after the loop allows for rounding against the plain decimal.
            EXPECT_EQ(Rocket().rocketThrust, c.after);
        }
        EXPECT_FLOAT_EQ(Rocket().rocketThrust, c.easy ? 0.605f : 0.901f);
        hub().SetGameState(GameState::MAIN);
        Frames(1);
    }
}

TEST_F(GameControllerTest, AChainSwitchesThePassedLevelOffAndStartsTheNextFromTheSpawnHeight) {
    Launch();
    if (hub().stageManager) hub().stageManager->CurrentMarathonStage = 2;
    BeginFlight(1, Mode::MARATHON);
    // A spawn point off the middle: the camera takes its x, the rocket keeps its own.
    Vec3 spawn = Controller().RocketSpawnPoint->transform().Position();
    // Differs from the rocket's x of 2.5, so the position checks can tell which x was used.
    spawn.x = -1.25f;
    Controller().RocketSpawnPoint->transform().SetPosition(spawn);
    for (int chain = 0; chain < 10; ++chain) {
        const int passed = hub().CurrentLevel;
        // Far from the spawn both sideways and upwards, so that keeping x and resetting y are each
        // visible.
        RocketBody().SetPosition({2.5f, 30, 0});
        Transform& camera = Controller().MainCamera->Object().transform();
        camera.SetPosition({0, 33, FlightTuning::kCameraZ});
        // Another value each time. A chain has to carry the distance on, unlike the start of a
        // flight, which sets it to 0.
        hub().rocketDistance = 55 + chain;
        hub().SetRocketState(RocketState::NEXT_MARATHON);

        const int next = hub().CurrentLevel;
        // The next level can be the same one again, and then it has to stay switched on.
        if (next != passed) {
            EXPECT_FALSE(LevelObject(passed).ActiveSelf());
        }
        EXPECT_TRUE(LevelObject(next).ActiveInHierarchy());
        EXPECT_EQ(LevelsSwitchedOn(), 1);
        // The finish is not drawn in a marathon, but its trigger has to stay in place, or the
        // rocket could never reach the next chain.
        EXPECT_FALSE(LevelObject(next).FindChild("Finish")->FindChild("Quad")->Get<Renderer>()->enabled);
        EXPECT_TRUE(LevelObject(next).FindChild("Finish")->Get<Collider>()->isTrigger);
        EXPECT_EQ(RocketBody().Position(), (Vec3{2.5f, spawn.y, 0}));
        // The camera takes both x and y from the spawn point and keeps its own depth.
        EXPECT_EQ(camera.Position(), (Vec3{-1.25f, spawn.y, FlightTuning::kCameraZ}));
        EXPECT_EQ(hub().rocketDistance, 55 + chain);
        EXPECT_EQ(hub().rocketState(), RocketState::FLYING);
        Steps(1);
    }
}

// --- The sky -----------------------------------------------------------------------------------------

TEST_F(GameControllerTest, TheSkyDrawNeverUsesTheLastPicture) {
    auto picture = [](const char* name) {
        auto t = std::make_shared<Texture>();
        t->name = name;
        return std::shared_ptr<const Texture>(t);
    };
    auto a = picture("a"), b = picture("b"), c = picture("c");
    // The last picture is left out of the draw unless it is the only one: a, b, c shows a or b,
    // while a, b shows only a. A list with just c shows c, and an empty list changes nothing.
    struct SkyCase {
        std::vector<std::shared_ptr<const Texture>> list;
        std::set<std::string> shown;  // empty: the sky stays as it was
    } cases[] = {
        {{a, b, c}, {"a", "b"}},
        {{a, b}, {"a"}},
        {{c}, {"c"}},
        {{}, {}},
    };
    Launch();
    for (const SkyCase& sc : cases) {
        hub().AllSkyTextures = sc.list;
        BeginFlight(2);
        // Taken after the flight has begun, as the measure for the empty list.
        auto before = SkyTexture();
        std::set<std::string> shown;
        // With two pictures to choose from evenly, 200 draws leave practically no chance that one
        // never appears.
        for (int i = 0; i < 200; ++i) {
            // LOAD draws a new sky and comes back to FLYING within this one call, so no frames are
            // needed between draws.
            hub().SetRocketState(RocketState::LOAD);
            ASSERT_EQ(hub().rocketState(), RocketState::FLYING);
            if (sc.list.empty())
                EXPECT_EQ(SkyTexture(), before);
            else
                shown.insert(SkyTexture()->name);
        }
        EXPECT_EQ(shown, sc.shown);
    }
}

TEST_F(GameControllerTest, TheGameDrawsItsSkiesFromTheGeneratedPictures) {
    Launch();
    const auto skies = hub().AllSkyTextures;
    // With a single picture the last would also be the one drawn, and the checks in the loop below
    // would fail.
    ASSERT_GE(skies.size(), 2u);
    for (const auto& sky : skies) {
        ASSERT_TRUE(sky);
        EXPECT_GT(sky->width, 0);
        // Four bytes for each pixel. The width is widened before multiplying, so the product is
        // not worked out in int.
        EXPECT_EQ(sky->rgba.size(), static_cast<std::size_t>(sky->width) * sky->height * 4);
    }
    for (int i = 0; i < 20; ++i) {
        BeginFlight(1);
        auto shown = SkyTexture();
        EXPECT_NE(shown, skies.back());
        // The search leaves out the last picture, and getting its end back means not found. The
        // sky therefore has to be one of the others on the list, not merely something different
        // from the last.
        EXPECT_NE(std::find(skies.begin(), skies.end() - 1, shown), skies.end() - 1);
    }
}

}  // namespace

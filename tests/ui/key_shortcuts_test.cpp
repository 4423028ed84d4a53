// The keyboard's shortcuts on the real screens and flights: P, R, N and M.
#include <gtest/gtest.h>

#include <string>

#include "core/game_constants.h"
#include "flight/pilot.h"
#include "platform/engine/widgets.h"
#include "progress/game_utils.h"
#include "progress/stage_manager.h"
#include "support/game_fixture.h"

namespace {

using GameState = GameMaster::GameState;
using RocketState = GameMaster::RocketState;
using GameMode = GameMaster::GameMode;

// Fixture for the shortcut keys: SetUp launches the game to its main menu, and each helper walks
// on from there by clicking the commands a player would. The helpers end in ASSERTs, so a way that
// breaks down is reported where it broke and not as a puzzling failure of the key under test.
class KeyShortcutsTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        Launch();
    }
    // A key counts on its release, and the one frame run here is what lets the game act on it.
    // Checks may therefore follow a Press directly.
    void Press(Key key) {
        engine->ReleaseKey(key);
        engine->RunFrame();
    }
    void StartLevelOne() {
        Click("OnPlayLevelsClick");
        Click("OnHelpOKClick");
        Click("Level1");
        Frames(3);
        ASSERT_EQ(hub().rocketState(), RocketState::FLYING);
    }
    void StartMarathon() {
        // The marathon is refused with fewer than 15 open levels of stage one, so they are opened
        // first; without this the click would show a notice and the stage choice would never come.
        hub().stageManager->RestoreUnlockedLevelsFromCloud(15, 1);
        Click("OnPlayMarathonClick");
        Click("OnStage1MarathonClicked");
        Frames(3);
        ASSERT_EQ(hub().rocketState(), RocketState::FLYING);
    }
    void Fly(Pilot::Goal goal) {
        Pilot pilot(*engine, goal);
        // The bound of 60 * 240 = 14400 makes a pilot that never lands fail the test instead of
        // hanging it.
        ASSERT_TRUE(pilot.FlyUntilLanded(60 * 240));
    }
    /// Frames until a fresh flight is on after a reload of the game scene, at most a second's worth.
    bool FlyingAgain() {
        // The count is taken on entry, so call this before the reload has happened: a load already
        // finished would not count and the wait would run out. Comparing counts is needed because
        // the old flight may still look like a flying one with its HUD shown.
        const std::uint64_t loads = engine->SceneLoads();
        return engine->RunUntil(
            [this, loads] {
                return engine->SceneLoads() > loads && hub().rocketState() == RocketState::FLYING &&
                       IsPanelShown(gui().HUDPanel);
            },
            60);
    }
    int Attempts() { return GameUtils::GetTotalAttemptsOnCurrentLevel(); }

public:
    // The screens that R acts on, reached from the main menu.
    void CrashInLevelOne() {
        StartLevelOne();
        Fly(Pilot::Goal::Crash);
        ASSERT_TRUE(engine->RunUntil([this] { return IsPanelShown(gui().RetryPanel); }, 120));
    }
    void PauseLevelOne() {
        StartLevelOne();
        Frames(30);
        Press(Key::PauseResume);
    }
    void PauseAfterACrash() {
        StartLevelOne();
        Fly(Pilot::Goal::Crash);
        // Pressed right after the landing, without the wait of CrashInLevelOne, so the pause
        // screen opens before the retry screen has come up.
        Press(Key::PauseResume);
        ASSERT_TRUE(IsPanelShown(gui().PausePanel));
    }
    void EndAMarathon() {
        StartMarathon();
        Fly(Pilot::Goal::Crash);
        ASSERT_TRUE(engine->RunUntil([this] { return IsPanelShown(gui().MarathonPanel); }, 180));
    }
    void PauseAMarathon() {
        StartMarathon();
        Frames(30);
        Press(Key::PauseResume);
    }
};

// Pausing sets the time scale to 0, yet frames still run and keys are still read, which is how the
// second P can resume.
TEST_F(KeyShortcutsTest, PPausesAFlightAndResumesItAndDoesNothingOnTheMenus) {
    Press(Key::PauseResume);
    EXPECT_TRUE(IsPanelShown(gui().MainPanel));

    StartLevelOne();
    Press(Key::PauseResume);
    EXPECT_TRUE(IsPanelShown(gui().PausePanel));
    EXPECT_EQ(engine->Time().timeScale, 0);
    Press(Key::PauseResume);
    EXPECT_TRUE(IsPanelShown(gui().HUDPanel));
    EXPECT_EQ(engine->Time().timeScale, 1);
    EXPECT_EQ(hub().rocketState(), RocketState::FLYING);
}

/// Where R is pressed: a way there from the main menu, and the mode it retries in.
struct RetryCase {
    const char* name;
    // A pointer to a member, so the test has to call it on itself with this->*.
    void (KeyShortcutsTest::*reach)();
    GameMode mode;
};

class RetryKeyTest : public KeyShortcutsTest, public ::testing::WithParamInterface<RetryCase> {};

TEST_P(RetryKeyTest, StartsTheFlightAfreshCountingTheAttempt) {
    (this->*GetParam().reach)();
    // An ASSERT that fails inside a helper leaves only that helper. Without this check the test
    // would go on to press R on the wrong screen.
    if (HasFatalFailure()) return;
    // Taken before the press, so that a load made within the press's own frame would be counted
    // too.
    const std::uint64_t loads = engine->SceneLoads();
    Press(Key::Retry);
    EXPECT_EQ(hub().gameState(), GameState::RETRY);
    // The ways through the pause screen arrive here with a time scale of 0; left so, the new
    // flight would stand still.
    EXPECT_EQ(engine->Time().timeScale, 1);
    EXPECT_EQ(hub().GAMEMODE, GetParam().mode);
    if (GetParam().mode == GameMode::LEVELS) {
        // The way here made attempt 1, and R has already counted attempt 2 although the scene has
        // not been reloaded yet.
        EXPECT_EQ(Attempts(), 2);
    }
    EXPECT_TRUE(FlyingAgain());
    // Exactly one load: a second one would throw away the flight just begun.
    EXPECT_EQ(engine->SceneLoads(), loads + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, RetryKeyTest,
    ::testing::Values(RetryCase{"RetryScreenAfterACrash", &KeyShortcutsTest::CrashInLevelOne, GameMode::LEVELS},
                      RetryCase{"PauseScreenOfAFlight", &KeyShortcutsTest::PauseLevelOne, GameMode::LEVELS},
                      RetryCase{"PauseScreenWithinTheSecondAfterACrash", &KeyShortcutsTest::PauseAfterACrash,
                                GameMode::LEVELS},
                      RetryCase{"MarathonResult", &KeyShortcutsTest::EndAMarathon, GameMode::MARATHON},
                      RetryCase{"PauseScreenOfAMarathon", &KeyShortcutsTest::PauseAMarathon, GameMode::MARATHON}),
    [](const ::testing::TestParamInfo<RetryCase>& info) { return std::string(info.param.name); });

TEST_F(KeyShortcutsTest, RDoesNothingInAFlightNorOnTheMenus) {
    Press(Key::Retry);
    EXPECT_TRUE(IsPanelShown(gui().MainPanel));
    StartLevelOne();
    const std::uint64_t loads = engine->SceneLoads();
    Press(Key::Retry);
    // Ten more frames give a retry that acts late the time to show itself in the checks below.
    Frames(10);
    EXPECT_EQ(hub().rocketState(), RocketState::FLYING);
    EXPECT_EQ(Attempts(), 1);
    EXPECT_EQ(engine->SceneLoads(), loads);
}

TEST_F(KeyShortcutsTest, NTakesTheNextLevelFromTheWinScreenOnly) {
    StartLevelOne();
    // In the air N must leave the flight alone; the same key moves from level 1 to level 2 once
    // the win screen is up.
    Press(Key::NextLevel);
    EXPECT_EQ(hub().rocketState(), RocketState::FLYING);
    Fly(Pilot::Goal::Finish);
    ASSERT_TRUE(IsPanelShown(gui().WONPanel));
    Press(Key::NextLevel);
    EXPECT_EQ(hub().gameState(), GameState::NEXTLEVEL);
    EXPECT_EQ(hub().CurrentLevel, 2);
    EXPECT_TRUE(FlyingAgain());
}

TEST_F(KeyShortcutsTest, MMutesEverythingThroughTheSwitchesAndUnmutesBoth) {
    // The fallback of -1 tells a setting that was never written from one stored as 0.
    auto stored = [this](const char* key) { return settings->GetInt(key, -1); };
    Toggle& sound = *gui().AudioToggle->Get<Toggle>();
    Toggle& music = *gui().MusicToggle->Get<Toggle>();
    // The menu loop has to be playing first, or finding it stopped after the press would prove
    // nothing.
    ASSERT_TRUE(gui().mainLoop->IsPlaying());

    Press(Key::Mute);
    EXPECT_FALSE(sound.Value());
    EXPECT_FALSE(music.Value());
    EXPECT_EQ(stored(GameConstants::PREF_AUDIO), 0);
    EXPECT_EQ(stored(GameConstants::PREF_MUSIC), 0);
    EXPECT_FALSE(gui().mainLoop->IsPlaying());

    Press(Key::Mute);
    EXPECT_TRUE(sound.Value() && music.Value());
    EXPECT_EQ(stored(GameConstants::PREF_AUDIO), 1);
    EXPECT_EQ(stored(GameConstants::PREF_MUSIC), 1);
    EXPECT_TRUE(gui().mainLoop->IsPlaying());

    // One switch on is enough to count as sound: M turns it off.
    music.SetValue(false);
    Press(Key::Mute);
    EXPECT_FALSE(sound.Value() || music.Value());
}

TEST_F(KeyShortcutsTest, MSaysForAMomentWhetherTheSoundIsOffOrOn) {
    // A hidden panel gives an empty text, so words left in its label do not pass for a notice on
    // screen.
    auto notice = [this] {
        return engine->Widgets().IsShown("NoticePanel") ? engine->Widgets().FindLabel("noticeLabel")->text : "";
    };
    Press(Key::Mute);
    EXPECT_EQ(notice(), GUIManager::kSoundOffNotice);
    Press(Key::Mute);
    EXPECT_EQ(notice(), GUIManager::kSoundOnNotice) << "the newer answer stands in place of the older";
    // The result is not checked here because the time is: 200 frames at 60 a second are about 3.3
    // seconds, so a notice that stayed would break the limit of 3.0 below.
    engine->RunUntil([&] { return notice().empty(); }, 200);
    EXPECT_LE(engine->Time().unscaledTime, 3.0) << "for a moment, not a notice's three seconds";
}

// There are two loops, one for the menus and one for the flight, and unmuting has to pick the one
// that belongs to the present screen. Starting the menu loop here would lay it over a flight.
TEST_F(KeyShortcutsTest, MInAFlightSilencesTheFlightsMusicAndBringsItBackNotTheMenus) {
    StartLevelOne();
    ASSERT_TRUE(gui().ingameLoop->IsPlaying());
    Press(Key::Mute);
    EXPECT_FALSE(gui().ingameLoop->IsPlaying());
    EXPECT_FALSE(gui().mainLoop->IsPlaying());
    Press(Key::PauseResume);
    Press(Key::Mute);  // unmuted on the pause screen: the flight's music plays on under it
    EXPECT_TRUE(gui().ingameLoop->IsPlaying());
    EXPECT_FALSE(gui().mainLoop->IsPlaying());
    EXPECT_EQ(settings->GetInt(GameConstants::PREF_MUSIC, -1), 1);
}

}  // namespace

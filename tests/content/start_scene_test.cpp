// The start-up scene: its screens played with keys and a pad alone (where the focus starts, where
// it goes, what a press and the back button do, and the tick it makes), and the win's explosion
// template it supplies.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/game_constants.h"
#include "flight/flight_fixture.h"
#include "platform/engine/widgets.h"
#include "support/game_fixture.h"

namespace {

using GameState = GameMaster::GameState;

class KeysOnScreensTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        Launch();
    }
    WidgetSystem& widgets() { return engine->Widgets(); }
    std::string Focused() {
        const Widget* w = widgets().Focus();
        return w ? w->Object().Name() : "nothing";
    }
    void Move(FocusMove move, int times = 1) {
        for (int i = 0; i < times; ++i) widgets().QueueFocusMove(move);
        engine->RunFrame();
    }
    void Press() {
        widgets().QueuePress();
        engine->RunFrame();
    }
    void Back() {
        widgets().QueueBack();
        engine->RunFrame();
        engine->RunFrame();  // where it goes on to the game, the game hears it a frame later
    }
    int Ticks() {
        const auto& calls = audio().Calls();
        return static_cast<int>(std::count_if(calls.begin(), calls.end(), [](const AudioCall& c) {
            return c.source == "focusTick" && c.play;
        }));
    }
};

TEST_F(KeysOnScreensTest, KeysAloneTakeTheMainMenuIntoLevelOne) {
    EXPECT_EQ(Focused(), "PlayLevelsButton");
    Press();
    ASSERT_TRUE(IsPanelShown(gui().HelpPanel));
    EXPECT_EQ(Focused(), "DifficultyPopupHelp");
    Move(FocusMove::Down, 2);
    EXPECT_EQ(Focused(), "HelpOKButton");
    Press();
    ASSERT_TRUE(IsPanelShown(gui().LevelsPanel));
    EXPECT_EQ(Focused(), "Level1");
    Press();
    EXPECT_EQ(hub().gameState(), GameState::STARTGAME);
    EXPECT_EQ(hub().CurrentLevel, 1);
    Frames(3);
    EXPECT_EQ(hub().rocketState(), GameMaster::RocketState::FLYING);
    EXPECT_EQ(Focused(), "nothing");  // in a flight keys steer; the pause button is left alone
}

TEST_F(KeysOnScreensTest, TheDifficultyListOpensAndChoosesWithTheSameKeys) {
    Press();  // the help screen, on its list
    Press();
    Move(FocusMove::Down);
    Press();
    EXPECT_EQ(settings->GetString(GameConstants::PREF_DIFFICULTY, ""), GameConstants::NORMAL_DIFFICULTY);
    EXPECT_EQ(gui().DifficultyPopup->Get<PopupList>()->Value(), GameConstants::NORMAL_DIFFICULTY);
    EXPECT_FALSE(gui().DifficultyPopupHelp->Get<PopupList>()->open);
}

TEST_F(KeysOnScreensTest, BackClosesTheMarathonNoticeFirstAndThenKeepsTheMainMenusRule) {
    Move(FocusMove::Down);
    EXPECT_EQ(Focused(), "PlayMarathonButton");
    Press();  // fewer than 15 levels open
    ASSERT_TRUE(IsPanelShown(gui().InfoPanel));
    EXPECT_EQ(Focused(), "InfoPanelOK");
    Back();
    EXPECT_FALSE(IsPanelShown(gui().InfoPanel));
    EXPECT_FALSE(engine->QuitRequested());
    EXPECT_EQ(Focused(), "PlayMarathonButton");  // where the player was
    Back();
    EXPECT_TRUE(engine->QuitRequested());
}

TEST_F(KeysOnScreensTest, EveryScreenStartsOnItsFirstButtonInReadingOrder) {
    struct Case {
        SceneObject* GUIManager::*panel;
        const char* first;
    };
    const Case cases[] = {
        {&GUIManager::MainPanel, "PlayLevelsButton"},
        {&GUIManager::HelpPanel, "DifficultyPopupHelp"},
        {&GUIManager::WONPanel, "NextLevelButton"},
        {&GUIManager::PausePanel, "ResumeButton"},
        {&GUIManager::RetryPanel, "RetryButton"},
        {&GUIManager::SoonPanel, "SoonMenuButton"},
        {&GUIManager::MarathonPanel, "RetryMarathonButton"},
        {&GUIManager::SettingsPanel, "DifficultyPopup"},
        {&GUIManager::MarathonStagePanel, "Stage1MarathonButton"},
        {&GUIManager::HUDPanel, "nothing"},
    };
    for (const Case& c : cases) {
        gui().HideAllAndShow(gui().*c.panel);
        SCOPED_TRACE((gui().*c.panel)->Name());
        EXPECT_EQ(Focused(), c.first);
    }
    gui().ShowLevels();
    EXPECT_EQ(Focused(), "Level1");
    Move(FocusMove::Down);
    EXPECT_EQ(Focused(), "Level5");  // the grid's next row, straight below
}

TEST_F(KeysOnScreensTest, AMoveTicksUnderTheSoundSwitch) {
    Move(FocusMove::Down);
    EXPECT_EQ(Ticks(), 1);
    gui().AudioToggle->Get<Toggle>()->SetValue(false);
    Move(FocusMove::Down);
    EXPECT_EQ(Ticks(), 1);
    Press();  // a new screen takes the focus: no tick
    EXPECT_EQ(Ticks(), 1);
}

class StartSceneTest : public FlightFixture {};

TEST_F(StartSceneTest, AWonLevelBurstsIntoTheExplosionWhereTheRocketWas) {
    StartFlight(1);
    ASSERT_TRUE(gui().ExplodePFX);
    Steps(40);
    const Vec3 at = RocketObject().transform().Position();
    hub().SetRocketState(RocketState::FINISH_LEVEL);

    SceneObject* explosion = engine->Find("ExplodePFX");
    ASSERT_NE(explosion, nullptr);
    EXPECT_EQ(explosion->transform().Position(), at);
    EXPECT_FALSE(RocketObject().ActiveSelf());
    const ParticleEffect* burst = explosion->Get<ParticleEffect>();
    ASSERT_NE(burst, nullptr);
    EXPECT_EQ(burst->startedAt, engine->Time().time) << "a spawned burst that never starts is never drawn";
    EXPECT_GT(burst->sparks, 0);
    EXPECT_FALSE(burst->loop);

    // It belongs to the game scene and goes with it.
    hub().SetGameState(GameState::MAIN);
    Frames(1);
    EXPECT_EQ(engine->Find("ExplodePFX"), nullptr);
}

}  // namespace

/*
 * Checks which panels, music loops and banner calls result when the GUI manager is launched,
 * called directly or driven by a change of game state. Settings that should affect the start are
 * stored before Launch, because the switches and the menu loop are set up from them there. Later
 * effects are read from the panels, the audio sources, the settings store and the recorded ad
 * calls. The table tests reuse one launched game for their rows, so they put loops, recorded calls
 * or time scale back to a known state between rows.
 */
#include "ui/gui_manager.h"

#include <gtest/gtest.h>

#include <functional>

#include "build_settings.h"
#include "core/game_constants.h"
#include "platform/engine/widgets.h"
#include "support/game_fixture.h"

namespace {

class GuiManagerTest : public GameFixture {
protected:
    bool Playing(AudioSource* source) { return source->IsPlaying(); }
};

TEST_F(GuiManagerTest, LaunchShowsTheMainMenuAndListsTheElevenPanelsInOrder) {
    Launch();
    EXPECT_TRUE(IsPanelShown(gui().MainPanel));
    // InfoPanel and InfoMarathonPanel are not in this list; they are pop-ups that stay open when
    // the listed panels are hidden.
    const char* order[] = {"MainPanel",  "LevelsPanel", "HUDPanel",      "WONPanel",      "PausePanel",        "HelpPanel",
                           "SoonPanel",  "RetryPanel",  "MarathonPanel", "SettingsPanel", "MarathonStagePanel"};
    // The size is asserted first because the loop indexes eleven entries, and a shorter list would
    // be read past its end.
    ASSERT_EQ(gui().AllGamePanels.size(), 11u);
    for (std::size_t i = 0; i < 11; ++i) EXPECT_EQ(gui().AllGamePanels[i]->Name(), order[i]);
    EXPECT_EQ(engine->ActiveSceneName(), GameConstants::SCENE_MAIN);
}

TEST_F(GuiManagerTest, FirstStartWritesOneUnderBothSwitchesAndPlaysTheMenuLoop) {
    Launch();
    // The fallback of -1 tells a missing key from a stored one, so reading 1 proves that the
    // launch wrote it.
    EXPECT_EQ(settings->GetInt(GameConstants::PREF_AUDIO, -1), 1);
    EXPECT_EQ(settings->GetInt(GameConstants::PREF_MUSIC, -1), 1);
    EXPECT_TRUE(gui().AudioToggle->Get<Toggle>()->Value());
    EXPECT_TRUE(gui().MusicToggle->Get<Toggle>()->Value());
    EXPECT_TRUE(Playing(gui().mainLoop));
    EXPECT_EQ(ads.Count("show banner"), 1);
}

TEST_F(GuiManagerTest, StoredSwitchesOtherThanOneCountAsOff) {
    // A 2 shows that the switch compares with one instead of taking any non-zero number as on; it
    // is stored back as 0.
    settings->SetInt(GameConstants::PREF_AUDIO, 2);
    settings->SetInt(GameConstants::PREF_MUSIC, 0);
    Launch();
    EXPECT_FALSE(gui().AudioToggle->Get<Toggle>()->Value());
    EXPECT_FALSE(gui().MusicToggle->Get<Toggle>()->Value());
    // Written back as read, then once more by the switch's own handler as it reports "off".
    EXPECT_EQ(settings->GetInt(GameConstants::PREF_AUDIO, -1), 0);
    EXPECT_FALSE(Playing(gui().mainLoop));
}

TEST_F(GuiManagerTest, HideAllAndShowLeavesThePopUpsOpen) {
    Launch();
    gui().ShowPanel(gui().InfoPanel);
    gui().ShowPanel(gui().InfoMarathonPanel);
    gui().ShowPanel(gui().SettingsPanel);
    gui().HideAllAndShow(gui().PausePanel);
    // SettingsPanel was opened above and is one of the listed panels, so it has to close here
    // along with MainPanel, unlike the two pop-ups.
    for (SceneObject* panel : gui().AllGamePanels) EXPECT_EQ(IsPanelShown(panel), panel == gui().PausePanel);
    EXPECT_TRUE(IsPanelShown(gui().InfoPanel));
    EXPECT_TRUE(IsPanelShown(gui().InfoMarathonPanel));
    gui().HidePanel(gui().InfoPanel);
    EXPECT_FALSE(IsPanelShown(gui().InfoPanel));
}

TEST_F(GuiManagerTest, ShowingTheShownPanelHidesAndShowsItAgain) {
    Launch();
    int shown = 0;
    // Counts each time its panel becomes enabled, which makes a hide followed by a show visible
    // even though the panel ends up shown as before.
    struct Watch : Behaviour {
        int* shown;
        explicit Watch(int* s) : shown(s) {}
        void OnEnabled() override { ++*shown; }
    };
    gui().MainPanel->Add<Watch>(&shown);
    // Adding the watch to a panel already on show enables it at once, hence 1 before anything is
    // asked of the manager.
    EXPECT_EQ(shown, 1);
    gui().HideAllAndShow(gui().MainPanel);
    // Leaving an already shown panel alone would keep the count at 1; the second call proves it
    // went off and on again.
    EXPECT_EQ(shown, 2);
}

TEST_F(GuiManagerTest, ShowHudPanelFollowsTheMusicSettingAndTheMode) {
    // Only a music setting of exactly 1 starts the flight loop and stops the menu loop; 0 and 2
    // silence the flight loop alone. The height display depends on the mode and not on the music.
    struct Case {
        int music;
        GameMaster::GameMode mode;
        bool inFlightLoop, menuLoop, heightDisplay;
    } cases[] = {
        {1, GameMaster::GameMode::LEVELS, true, false, false},
        {1, GameMaster::GameMode::MARATHON, true, false, true},
        {0, GameMaster::GameMode::LEVELS, false, true, false},  // the menu loop is left as it was
        {2, GameMaster::GameMode::MARATHON, false, true, true},
    };
    Launch();
    for (const Case& c : cases) {
        // Both loops start out playing, so a loop found silent afterwards was stopped by
        // ShowHUDPanel and not left over from the row before.
        gui().mainLoop->Play();
        gui().ingameLoop->Play();
        settings->SetInt(GameConstants::PREF_MUSIC, c.music);
        hub().GAMEMODE = c.mode;
        gui().ShowHUDPanel();
        SCOPED_TRACE(testing::Message() << "music " << c.music << " mode " << static_cast<int>(c.mode));
        EXPECT_TRUE(IsPanelShown(gui().HUDPanel));
        EXPECT_FALSE(IsPanelShown(gui().MainPanel));
        EXPECT_EQ(Playing(gui().ingameLoop), c.inFlightLoop);
        EXPECT_EQ(Playing(gui().mainLoop), c.menuLoop);
        // ActiveInHierarchy takes the parents into account, so a true here also needs the HUD
        // panel to be up.
        EXPECT_EQ(gui().heightDisplay->ActiveInHierarchy(), c.heightDisplay);
    }
}

TEST_F(GuiManagerTest, TheBannerIsMadeOnceAtTheBottomAndShownOnTheMenusAndResults) {
    Launch();
    // The whole list is compared, which fixes the order of create, load and show and rules out
    // further ad calls during the launch.
    EXPECT_EQ(ads.Calls(), (std::vector<std::string>{std::string("create banner ") +
                                                         BuildSettings::kBannerAdUnit + " 320x50 bottom",
                                                     "load banner", "show banner"}));
    struct Case {
        const char* name;
        std::function<void()> run;
        int shows;
    } cases[] = {
        {"MAIN", [this] { hub().SetGameState(GameMaster::GameState::MAIN); }, 1},
        {"PAUSE", [this] { hub().SetGameState(GameMaster::GameState::PAUSE); }, 1},
        {"WON", [this] { hub().SetGameState(GameMaster::GameState::WON); }, 1},
        {"OnPauseClicked", [this] { gui().OnPauseClicked(); }, 1},
        {"OnMainMenuClicked", [this] { gui().OnMainMenuClicked(); }, 2},  // and MAIN's own
        {"STARTGAME", [this] { hub().SetGameState(GameMaster::GameState::STARTGAME); }, 0},
    };
    for (const Case& c : cases) {
        // Clearing the calls makes each count belong to this row alone, without the launch's own
        // "show banner".
        ads.ClearCalls();
        c.run();
        EXPECT_EQ(ads.Count("show banner"), c.shows) << c.name;
        // Later shows must reuse the banner made at launch; a create here would mean a second one.
        EXPECT_EQ(ads.Count("create banner " + std::string(BuildSettings::kBannerAdUnit) + " 320x50 bottom"),
                  0);
        // A row that pauses can leave the clock altered, so the next row gets normal speed back.
        engine->SetTimeScale(1);
    }
}

TEST_F(GuiManagerTest, ShowAdmbobAdsShowsTheBanner) {
    Launch();
    ads.ClearCalls();
    gui().ShowAdmbobAds();
    // Just the show: calling it must not create or load the banner again.
    EXPECT_EQ(ads.Calls(), (std::vector<std::string>{"show banner"}));
}

}  // namespace

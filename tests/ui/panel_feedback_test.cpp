// What the real panels give back: clicks under the sound switch, a locked level's shake and knock,
// dimmed page buttons and the win's star chimes.
#include "ui/panel_feedback.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/game_constants.h"
#include "platform/engine/effects.h"
#include "platform/engine/widgets.h"
#include "progress/game_utils.h"
#include "support/game_fixture.h"

namespace {

// Fixture that reads the feedback of the panels from the recorded sound calls. Those pile up from
// the launch on, so a test first calls Heard to drop the old ones and then again after each
// action.
class PanelFeedbackTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        Launch();
    }
    /// The clips played by the sources named, oldest first, since the last Heard.
    std::vector<std::string> Heard(std::initializer_list<const char*> sources = {"clickAudio", "lockedAudio"}) {
        std::vector<std::string> played;
        for (const AudioCall& c : audio().Calls())
            for (const char* s : sources)
                if (c.play && c.source == s) played.push_back(c.clip);
        // Clears the calls of all sources, not only those asked for. A test that wants two groups
        // of sources from the same action has to name them in one call.
        audio().ClearCalls();
        return played;
    }
    // Writes the setting directly instead of clicking the switch, so it adds no click to what
    // Heard returns.
    void SoundSwitch(bool on) { settings->SetInt(GameConstants::PREF_AUDIO, on ? 1 : 0); }
};

using Clips = std::vector<std::string>;

TEST_F(PanelFeedbackTest, EveryPressClicksWhileTheSoundIsOn) {
    Heard();
    Click("OnSettingsPanelClicked");
    EXPECT_EQ(Heard(), Clips{"click"});
    Click("MusicToggle");
    EXPECT_EQ(Heard(), Clips{"click"});
    // Choosing from a list is not a button press, but it has to click just the same.
    engine->Widgets().QueueChoice("DifficultyPopup", "NORMAL");
    engine->RunFrame();
    EXPECT_EQ(Heard(), Clips{"click"});

    // The sound switch itself: switching off is silent, switching on is heard.
    Click("AudioToggle");
    // The click is decided after the switch has acted. That is why turning the sound off is silent
    // while turning it on is already heard.
    EXPECT_EQ(settings->GetInt(GameConstants::PREF_AUDIO, -1), 0);
    EXPECT_EQ(Heard(), Clips{});
    Click("OnBackFromSettings");
    EXPECT_EQ(Heard(), Clips{}) << "no click while the sound is off";
    Click("OnSettingsPanelClicked");
    Click("AudioToggle");
    EXPECT_EQ(Heard(), Clips{"click"});
}

TEST_F(PanelFeedbackTest, ALockedLevelShakesAndKnocksAndAnOpenOneClicks) {
    Click("OnPlayLevelsClick");
    Click("OnHelpOKClick");
    Heard();
    const WidgetMotion* shake = engine->Find("Level2")->Get<WidgetMotion>();
    ASSERT_NE(shake, nullptr);
    // A negative start time means that the shake has never run. The click below sets it, and a
    // progress under 1 says the motion is still going on, measured in real time and not in game
    // time.
    EXPECT_LT(shake->startedAt, 0);
    Click("Level2");
    EXPECT_EQ(Heard(), Clips{"locked knock"});
    EXPECT_GE(shake->startedAt, 0);
    EXPECT_LT(shake->Progress(engine->Time().unscaledTime), 1);
    EXPECT_TRUE(IsPanelShown(gui().LevelsPanel));

    SoundSwitch(false);
    Click("Level2");
    EXPECT_EQ(Heard(), Clips{}) << "shaken, but silent";

    SoundSwitch(true);
    // An open level gives the ordinary click in place of the knock, and the flight starts.
    Click("Level1");
    EXPECT_EQ(Heard(), Clips{"click"});
    EXPECT_EQ(hub().gameState(), GameMaster::GameState::STARTGAME);
}

TEST_F(PanelFeedbackTest, PageButtonsAreDimmedWhereThePagesEnd) {
    Click("OnPlayLevelsClick");
    Click("OnHelpOKClick");
    const Button& previous = *engine->Widgets().Find<Button>("PreviousPage");
    const Button& next = *engine->Widgets().Find<Button>("NextPage");
    // Reads the opacity of the button's text; anything under 0.9 counts as dimmed.
    const auto dimmed = [](const Button& b) { return b.textColor.a < 0.9f; };
    struct Case {
        const char* press;  // null: as the grid opens
        int stage;
        bool previousDimmed, nextDimmed;
    };
    // The cases are one walk and depend on their order: the pages go 1, 2, 3, 3, 2. The second
    // press of NextPage on page 3 shows that a dimmed button does not lead past the end.
    const Case cases[] = {
        {nullptr, 1, true, false}, {"NextPage", 2, false, false}, {"NextPage", 3, false, true},
        {"NextPage", 3, false, true}, {"PreviousPage", 2, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.press ? c.press : "opened");
        if (c.press) Click(c.press);
        // The dimming is read only after another frame, so that it matches the new page.
        engine->RunFrame();
        EXPECT_EQ(gui().StageIndex, c.stage);
        EXPECT_EQ(dimmed(previous), c.previousDimmed);
        EXPECT_EQ(dimmed(next), c.nextDimmed);
    }
}

TEST_F(PanelFeedbackTest, TheWinsStarsChimeOneAfterAnotherAsTheyPopIn) {
    struct Case {
        int attempts;
        bool sound;
        Clips chimes;
    };
    // Fewer attempts earn more chimes: three for a win at the first attempt, two at the fourth and
    // none at the twentieth. With the sound off there are none, even for the best result.
    const Case cases[] = {
        {1, true, {"star pop 1", "star pop 2", "star pop 3"}},
        {4, true, {"star pop 1", "star pop 2"}},
        {20, true, {}},
        {1, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.attempts << " attempts, sound " << c.sound);
        // Back to MAIN first, so that WON is a real change of state in every case.
        hub().SetGameState(GameMaster::GameState::MAIN);
        engine->RunFrame();
        SoundSwitch(c.sound);
        // The attempts are stored per level, so this key and the current level set next must both
        // mean level 1.
        settings->SetInt(GameUtils::AttemptsKey(1), c.attempts);
        hub().CurrentLevel = 1;
        Heard();
        hub().SetGameState(GameMaster::GameState::WON);
        const double shown = engine->Time().unscaledTime;
        Clips heard;
        double firstAt = -1;
        // Listening frame by frame over 120 frames keeps the order of the chimes and gives the
        // moment of the first; a single Heard at the end could not tell when it came.
        for (int frame = 0; frame < 120; ++frame) {
            engine->RunFrame();
            for (const std::string& clip : Heard({"star1", "star2", "star3"})) {
                if (firstAt < 0) firstAt = engine->Time().unscaledTime - shown;
                heard.push_back(clip);
            }
        }
        EXPECT_EQ(heard, c.chimes);
        if (!c.chimes.empty()) {
            EXPECT_GT(firstAt, 0.4) << "the first star waits for the panel to rise";
        }
    }
}

}  // namespace

// Scripts played against the real game: expectations that wait, and the rocket's steering.
#include "script_runner.h"

#include <gtest/gtest.h>

#include <string>

#include "support/game_fixture.h"

namespace {

class ScriptRunnerTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        Launch();
    }
    // Returns nothing when the whole script held, or else the first failure. Each call makes a new
    // runner on the same engine, so a second Play goes on from where the first left the game.
    std::optional<ScriptFailure> Play(const std::string& text) {
        ParsedScript parsed = ParseScript(text);
        EXPECT_FALSE(parsed.error) << parsed.error->message;
        return ScriptRunner(*engine, log).Run(parsed.commands);
    }
};

TEST_F(ScriptRunnerTest, WithinRunsFramesUntilTheExpectationHoldsAndSteerReadsTheRocket) {
    const double start = engine->Time().unscaledTime;
    std::optional<ScriptFailure> failure = Play(
        "click OnPlayLevelsClick\nclick OnHelpOKClick\nclick Level1\n"
        "within 1 expect steer none\nexpect rocket FLYING\n"
        "press right\nwithin 0.5 expect steer right\nlift\npress left\nwithin 0.5 expect steer left\n");
    EXPECT_FALSE(failure) << failure->message;
    EXPECT_LT(engine->Time().unscaledTime - start, 1.0);  // no expectation waited out its time
}

TEST_F(ScriptRunnerTest, WithinFailsAsItsExpectationDoesOnceItsTimeIsOut) {
    const double start = engine->Time().unscaledTime;
    std::optional<ScriptFailure> failure = Play("frames 1\nwithin 0.5 expect panel SettingsPanel\n");
    ASSERT_TRUE(failure);
    // The failure carries its line in the script, here 2, and the caller supplies the file name to
    // put before it.
    EXPECT_EQ(failure->Message("window.play"),
              "window.play:2: expected panel SettingsPanel shown, found hidden after 0.5 s");
    // One frame of 1/60 s and then the full half second of waiting, about 0.5167 s in all,
    // measured on the engine's own clock.
    EXPECT_NEAR(engine->Time().unscaledTime - start, 1.0 / 60 + 0.5, 1e-6);

    failure = Play("expect steer none\n");
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message, "expected steer none, found no rocket");  // on the main menu
}

TEST_F(ScriptRunnerTest, WithinStopsWaitingWhenTheGameQuits) {
    engine->ReleaseKey(Key::Back);  // on the main menu: the next frame quits
    std::optional<ScriptFailure> failure = Play("within 5 expect panel HelpPanel\n");
    ASSERT_TRUE(failure);
    // The ending names the quit instead of a time, which tells this failure from one that waited
    // out its 5 seconds.
    EXPECT_EQ(failure->message, "expected panel HelpPanel shown, found hidden when the game quit");
}

}  // namespace

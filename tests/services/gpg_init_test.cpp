#include "services/gpg_init.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/engine/widgets.h"
#include "services/progress_save.h"
#include "support/game_fixture.h"
#include "support/log_lines.h"

namespace {

/// A real launch with the scripted games service; GPGInit sits on the hub's object.
class GpgInitTest : public GameFixture {
protected:
    // The sign-in's loads are watched through the cloud record's saved game alone.
    void SetUp() override {
        GameFixture::SetUp();
        games.Unwatch(ProgressSave::kName);
    }
    bool ButtonShown() { return gui().gpgLoginButton->ActiveSelf(); }
    GPGInit& SignIn() { return *hub().Object().Get<GPGInit>(); }
    /// The operation names of the calls made from index first on.
    std::vector<std::string> OpsFrom(std::size_t first) const {
        std::vector<std::string> ops = games.Ops();
        return {ops.begin() + static_cast<std::ptrdiff_t>(std::min(first, ops.size())), ops.end()};
    }
    /// Runs frames until the service has no answer due.
    void Settle() { engine->RunUntil([&] { return games.PendingCount() == 0; }, 30); }
    /// Runs frames until count sign-in requests were made and everything they started was answered.
    void SettleSignIns(int count = 1) {
        ASSERT_TRUE(
            engine->RunUntil([&] { return games.Count("sign in") >= count && games.PendingCount() == 0; }, 30));
    }
};

TEST_F(GpgInitTest, ConfiguresOneFrameAfterTheStartAndAsksToSignInOneFrameLater) {
    Launch();  // the first frame starts the routine
    EXPECT_TRUE(games.Calls().empty());
    Frames(1);
    ASSERT_EQ(games.Ops(), (std::vector<std::string>{"initialize", "debug logging", "activate"}));
    EXPECT_EQ(games.Calls()[0].args, std::vector<std::string>{"savedGames=true"});
    EXPECT_EQ(games.Calls()[1].args, std::vector<std::string>{"false"});
    Frames(1);
    EXPECT_EQ(OpsFrom(3), std::vector<std::string>{"sign in"});
    EXPECT_EQ(SignIn().RunningRoutines(), 0u) << "the routine ends with the request";
}

struct StartCase {
    const char* name;
    bool accepted;
    bool buttonShownAfter;
    int loads;
};

class GpgInitStartTest : public GpgInitTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(GpgInitStartTest, TheSignInButtonFollowsTheAnswer) {
    const StartCase& c = GetParam();
    games.SetAnswer("sign in", c.accepted);
    engine->Launch();
    gui().gpgLoginButton->SetActive(true);  // whatever the menu scene gives it, start-up hides it
    Frames(1);
    EXPECT_FALSE(ButtonShown());
    // Hidden the whole time the answer is awaited: it comes in the input stage of frame 4.
    for (int frame = 0; frame < 2; ++frame) {
        Frames(1);
        EXPECT_FALSE(ButtonShown()) << "frame " << frame + 2;
    }
    ASSERT_EQ(games.Count("sign in"), 1);
    Settle();
    EXPECT_EQ(ButtonShown(), c.buttonShownAfter);
    EXPECT_EQ(games.Count("open"), c.loads);
    EXPECT_EQ(games.Count("read"), c.loads);
}

INSTANTIATE_TEST_SUITE_P(Answers, GpgInitStartTest,
                         ::testing::Values(StartCase{"Accepted", true, false, 1}, StartCase{"Refused", false, true, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GpgInitTest, TheSignInButtonTriesAgainWithoutConfiguringAgain) {
    games.SetAnswer("sign in", false);
    Launch();
    SettleSignIns();
    ASSERT_TRUE(ButtonShown());
    ASSERT_EQ(games.Count("open"), 0);

    for (bool accepted : {false, true}) {
        games.SetAnswer("sign in", accepted);
        const int attempts = games.Count("sign in");
        ASSERT_TRUE(engine->Widgets().QueueClick("gpgLoginButton"));
        // The click, the routine's two frames and the request: the button stays until the answer.
        engine->RunUntil([&] { return games.Count("sign in") > attempts; }, 10);
        EXPECT_TRUE(ButtonShown());
        Settle();
        EXPECT_EQ(ButtonShown(), !accepted);
    }
    EXPECT_EQ(games.Count("initialize"), 1);
    EXPECT_EQ(games.Count("debug logging"), 1);
    EXPECT_EQ(games.Count("activate"), 1);
    EXPECT_EQ(games.Count("open"), 1);
}

/// The menu's sign-in command and LoginToGooglePlayServices(false) are one and the same attempt.
class GpgInitAttemptTest : public GpgInitTest, public ::testing::WithParamInterface<bool> {};

TEST_P(GpgInitAttemptTest, SignsInTwoFramesLaterWithoutSetUp) {
    const bool menuCommand = GetParam();
    games.SetAnswer("sign in", false);
    Launch();
    SettleSignIns();
    const std::size_t before = games.Calls().size();
    games.SetAnswer("sign in", true);

    if (menuCommand)
        gui().OnGPGLoginClicked();
    else
        SignIn().LoginToGooglePlayServices(false);
    EXPECT_TRUE(OpsFrom(before).empty());
    Frames(1);
    EXPECT_TRUE(OpsFrom(before).empty());
    Frames(1);
    EXPECT_EQ(OpsFrom(before), std::vector<std::string>{"sign in"});
    EXPECT_TRUE(ButtonShown());
    Frames(1);  // the answer
    EXPECT_FALSE(ButtonShown());
    EXPECT_EQ(OpsFrom(before), (std::vector<std::string>{"sign in", "open"}));
}

INSTANTIATE_TEST_SUITE_P(Ways, GpgInitAttemptTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "MenuCommand" : "LoginFalse"; });

TEST_F(GpgInitTest, TwoPendingAttemptsEachStartTheirOwnLoad) {
    games.SetAnswer("sign in", false);
    Launch();
    SettleSignIns();
    games.SetAnswer("sign in", true);
    SignIn().LoginToGooglePlayServices(false);
    SignIn().LoginToGooglePlayServices(false);
    SettleSignIns(3);
    EXPECT_EQ(games.Count("sign in"), 3);
    EXPECT_EQ(games.Count("open"), 2);
    EXPECT_EQ(games.Count("initialize"), 1);
}

TEST_F(GpgInitTest, AStartUpThatCannotHideTheButtonLogsAndLeavesTheClientAlone) {
    engine->Launch();
    SceneObject* button = gui().gpgLoginButton;
    gui().gpgLoginButton = nullptr;
    Frames(6);
    gui().gpgLoginButton = button;
    EXPECT_TRUE(Logged(log, Log::Level::Info, "something went wrong during sign-in"));
    EXPECT_TRUE(games.Calls().empty());
    EXPECT_EQ(SignIn().RunningRoutines(), 0u);
    EXPECT_EQ(hub().gameState(), GameMaster::GameState::MAIN);
}

}  // namespace

// The settings screen's name field: filled from the games service, a typed name sent to it.
#include "services/player_name_field.h"

#include <gtest/gtest.h>

#include "platform/engine/widgets.h"
#include "support/game_fixture.h"

namespace {

// Sets a known service name before each test. The helpers run frames until no call is pending,
// since the service's answers come only through the pump the fixture adds to the engine. An ASSERT
// that fails in a helper leaves that helper, not the test that called it.
class PlayerNameFieldTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        games.SetPlayerNameText("Pilot-0042");
    }
    void ShowSettings() {
        gui().OnSettingsPanelClicked();
        ASSERT_TRUE(engine->RunUntil([&] { return games.PendingCount() == 0; }, 30));
        Frames(1);
    }
    // The first frame takes the queued typing and so makes the call, if there is one. Waiting
    // before that frame would end at once, as nothing would be pending yet.
    void Type(const std::string& text) {
        ASSERT_TRUE(engine->Widgets().QueueTyping("PlayerNameField", text));
        Frames(1);
        ASSERT_TRUE(engine->RunUntil([&] { return games.PendingCount() == 0; }, 30));
        Frames(1);
    }
    TextField& Field() { return *engine->Widgets().Find<TextField>("PlayerNameField"); }
    // A hidden panel reads as empty text, so a test can wait for a notice to go with
    // Notice().empty().
    std::string Notice() {
        return engine->Widgets().IsShown("NoticePanel") ? engine->Widgets().FindLabel("noticeLabel")->text : "";
    }
};

TEST_F(PlayerNameFieldTest, ShowsTheServicesNameAndSendsATypedOneTrimmed) {
    Launch();
    ASSERT_TRUE(engine->RunUntil([&] { return games.IsSignedIn() && games.PendingCount() == 0; }, 30));
    ShowSettings();
    EXPECT_EQ(Field().text, "Pilot-0042");
    EXPECT_EQ(Field().maxCharacters, 24u);

    // The blanks at both ends are cut before the name goes out: the call and the field both end up
    // with the three characters "Ada".
    Type("  Ada  ");
    EXPECT_EQ(games.Calls().back().op, "set player name");
    EXPECT_EQ(games.Calls().back().args, std::vector<std::string>{"Ada"});
    EXPECT_EQ(Field().text, "Ada");
    EXPECT_TRUE(log.Contains("Player name set"));

    const int asked = games.Count("set player name");
    Type("Ada");
    EXPECT_EQ(games.Count("set player name"), asked) << "the same name is not sent again";
}

TEST_F(PlayerNameFieldTest, ANameNotTakenIsPutBackWithANoticeSayingWhy) {
    Launch();
    ASSERT_TRUE(engine->RunUntil([&] { return games.IsSignedIn() && games.PendingCount() == 0; }, 30));
    ShowSettings();
    struct Case {
        const char* what;
        std::string typed;
        bool refusedByService;
        std::string notice;
    };
    // "Bob" gets as far as the service and adds one call. The three blanks trim to nothing and are
    // turned down with no call at all.
    const Case cases[] = {
        {"refused by the service", "Bob", true, "The name could not be changed; try again later"},
        {"empty", "   ", false, "A name is 1 to 24 letters, digits or signs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set anew for each row: the blanks run with a service that would say yes, so their
        // refusal has to come from the field's own check.
        games.SetAnswer("set player name", !c.refusedByService);
        const int asked = games.Count("set player name");
        Type(c.typed);
        EXPECT_EQ(games.Count("set player name"), asked + (c.refusedByService ? 1 : 0));
        EXPECT_EQ(Field().text, "Pilot-0042");
        EXPECT_EQ(Notice(), c.notice);
        // Waits the notice out, so the next row cannot read this row's text.
        engine->RunUntil([&] { return Notice().empty(); }, 1000);
    }
}

TEST_F(PlayerNameFieldTest, SignedOutTheFieldAsksForASignInAndSendsNothing) {
    // Scripted before Launch, because the launch itself signs in.
    games.SetAnswer("sign in", false);
    Launch();
    ASSERT_TRUE(engine->RunUntil([&] { return games.Count("sign in") == 1 && games.PendingCount() == 0; }, 30));
    engine->RunUntil([&] { return Notice().empty(); }, 1000);  // the failed sign-in's own notice
    ShowSettings();
    EXPECT_EQ(Field().text, "");
    EXPECT_EQ(Field().placeholder, PlayerNameField::kSignedOutText);
    Type("Ada");
    EXPECT_EQ(games.Count("set player name"), 0);
    EXPECT_EQ(Field().text, "");
    EXPECT_EQ(Notice(), "Sign in to choose a name");
}

TEST_F(PlayerNameFieldTest, TheNoteSaysWhenTheTypedNameIsAsLongAsANameMayBe) {
    games.SetSignedIn(true);
    Launch();
    ShowSettings();
    WidgetSystem& widgets = engine->Widgets();
    // The edit is opened by hand because Type also enters the name, and the note has to be seen
    // while the edit is still open.
    Field().BeginEdit();
    Field().text.clear();
    widgets.QueueText(std::string(23, 'a'));
    Frames(2);
    EXPECT_FALSE(widgets.IsShown("PlayerNameFull")) << "23 characters";
    // The limit counts characters, not bytes: 23 plus the two-byte one make 24 characters in 25
    // bytes, and the z would be the 25th character.
    widgets.QueueText("\xC3\xA9z");  // the 24th (two bytes), and one more the field drops
    Frames(2);
    EXPECT_EQ(Field().text, std::string(23, 'a') + "\xC3\xA9");
    EXPECT_TRUE(widgets.IsShown("PlayerNameFull"));
    EXPECT_EQ(widgets.FindLabel("PlayerNameFull")->text, PlayerNameField::kFullText);
    widgets.QueueEditKey(EditKey::Erase);
    Frames(2);
    EXPECT_FALSE(widgets.IsShown("PlayerNameFull"));
    // The b brings the text to 24 again before Cancel ends the edit.
    widgets.QueueText("b");
    widgets.QueueEditKey(EditKey::Cancel);
    Frames(2);
    EXPECT_FALSE(widgets.IsShown("PlayerNameFull")) << "only while the name is being typed";
}

}  // namespace

/*
 * Feeds short scripts as text to ParseScript and checks the result without starting a game. A
 * parse gives either an error with its line number, or the set-up values and the list of commands
 * to play, so each test looks at the error before it reads the rest. Commands are found by their
 * index in the list, which parts from the line number as soon as a script has comments, blank
 * lines or set-up lines. The last test also calls Excerpt, which shortens a line for an error
 * message.
 */
#include "script.h"

#include <gtest/gtest.h>

namespace {

using Kind = ScriptCommand::Kind;

TEST(ScriptParse, ReadsEveryCommand) {
    ParsedScript parsed = ParseScript(
        "frames 3\nwait 1.5\nclick OnPlayLevelsClick\nchoose DifficultyPopup NORMAL\npress left\n"
        "press right\nlift\nkey back\nfly\ncrash\nexpect panel MainPanel\nexpect game WON\n"
        "expect rocket FLYING\nexpect label levelLabel Level 1 cleared !\nexpect setting tq_music 1\n"
        "expect log Game Finished\nrepeat 2\nend\n");
    ASSERT_FALSE(parsed.error) << parsed.error->message;
    // In the order of the script's lines, one kind for each. Both press lines give the same kind,
    // as the direction is not part of it.
    Kind kinds[] = {Kind::Frames,       Kind::Wait,        Kind::Click,         Kind::Choose,
                    Kind::Press,        Kind::Press,       Kind::Lift,          Kind::KeyBack,
                    Kind::Fly,          Kind::Crash,       Kind::ExpectPanel,   Kind::ExpectGame,
                    Kind::ExpectRocket, Kind::ExpectLabel, Kind::ExpectSetting, Kind::ExpectLog,
                    Kind::Repeat,       Kind::End};
    // Has to stop the test on a mismatch, since the loop and the checks below index the commands
    // without looking at the size.
    ASSERT_EQ(parsed.commands.size(), std::size(kinds));
    for (std::size_t i = 0; i < std::size(kinds); ++i) EXPECT_EQ(parsed.commands[i].kind, kinds[i]) << i;
    EXPECT_EQ(parsed.commands[1].number, 1.5);
    EXPECT_EQ(parsed.commands[13].name, "levelLabel");
    // The first word after the kind is the label's name and the rest of the line is the text,
    // spaces and all.
    EXPECT_EQ(parsed.commands[13].text, "Level 1 cleared !");
    EXPECT_EQ(parsed.commands[15].text, "Game Finished");
    EXPECT_EQ(parsed.commands[15].line, 16);
}

TEST(ScriptParse, WithinGivesAnExpectationTimeToComeTrue) {
    ParsedScript parsed =
        ParseScript("expect steer none\nwithin 5 expect panel HelpPanel\nwithin 0.25 expect label levelLabel Level 1\n");
    ASSERT_FALSE(parsed.error) << parsed.error->message;
    // Three lines give three commands: within is not a command of its own but sets the waiting
    // time of the expectation behind it. An expectation without it has 0.
    ASSERT_EQ(parsed.commands.size(), 3u);
    EXPECT_EQ(parsed.commands[0].kind, Kind::ExpectSteer);
    EXPECT_EQ(parsed.commands[0].within, 0);
    EXPECT_EQ(parsed.commands[1].kind, Kind::ExpectPanel);
    EXPECT_EQ(parsed.commands[1].name, "HelpPanel");
    EXPECT_EQ(parsed.commands[1].within, 5);
    EXPECT_EQ(parsed.commands[2].text, "Level 1");
    EXPECT_EQ(parsed.commands[2].within, 0.25);
    EXPECT_EQ(parsed.commands[2].line, 3);
}

TEST(ScriptParse, CommentsAndBlankLinesAreSkippedAndLinesKeepTheirNumbers) {
    ParsedScript parsed = ParseScript("# start\n\n  frames 2  # two frames\r\n\texpect game MAIN\n");
    ASSERT_FALSE(parsed.error);
    ASSERT_EQ(parsed.commands.size(), 2u);
    EXPECT_EQ(parsed.commands[0].line, 3);
    EXPECT_EQ(parsed.commands[0].number, 2);
    EXPECT_EQ(parsed.commands[1].line, 4);
}

TEST(ScriptParse, ABadLineIsNamed) {
    // The line is the one to blame, not where reading stopped: a repeat that is never closed is
    // reported on its own line, a stray end on the line of the end, and a second device on the
    // second one. The big numbers lie just outside a type's range: 18446744073709551616 is 2 to
    // the 64th and 4294967296 is 2 to the 32nd.
    struct Case {
        const char* text;
        int line;
    } cases[] = {
        {"jump\n", 1},
        {"frames\n", 1},
        {"frames -1\n", 1},
        {"frames 1.5\n", 1},
        {"frames 2\nwait soon\n", 2},
        {"press up\n", 1},
        {"key escape\n", 1},
        {"click\n", 1},
        {"choose DifficultyPopup\n", 1},
        {"expect\n", 1},
        {"expect weather sunny\n", 1},
        {"expect setting tq_music\n", 1},
        {"lift now\n", 1},
        {"frames 99999999999\n", 1},
        {"repeat 2\nframes 1\n", 1},
        {"frames 1\nend\n", 2},
        {"repeat twice\nend\n", 1},
        {"seed -1\n", 1},
        {"seed 18446744073709551616\n", 1},
        {"signin maybe\n", 1},
        {"setting int tq_music loud\n", 1},
        {"setting int tq_music 4294967296\n", 1},
        {"setting float tq_music 1\n", 1},
        {"setting text tq_difficulty\n", 1},
        {"device\n", 1},
        {"device a.play\ndevice b.play\n", 2},
        {"frames 2\nsignin refuse\n", 2},  // a set-up line below a line that plays
        {"expect steer up\n", 1},
        {"expect steer right now\n", 1},
        {"within\n", 1},
        {"within 0 expect panel MainPanel\n", 1},
        {"within 3 frames 2\n", 1},
        {"within 3 expect\n", 1},
        {"frames 1\nwithin 3 expect steer sideways\n", 2},
    };
    for (const Case& c : cases) {
        ParsedScript parsed = ParseScript(c.text);
        // Stops at the first script that is wrongly accepted, because the next check reads the
        // error.
        ASSERT_TRUE(parsed.error) << c.text;
        EXPECT_EQ(parsed.error->line, c.line) << c.text;
    }
}

TEST(ScriptParse, SetUpLinesAboveTheFirstThatPlaysFillTheSetUp) {
    ParsedScript parsed = ParseScript(
        "\xEF\xBB\xBF# a byte-order mark first\nseed 18446744073709551615\nsignin refuse\n"
        "setting int tq_music 0\nsetting text tq2_stage1 {\"id\": 1}\ndevice other device.play\nframes 2\n");
    ASSERT_FALSE(parsed.error) << parsed.error->message;
    const ScriptSetUp& setUp = parsed.setUp;
    // The largest unsigned 64-bit number, one below the seed refused in the test above.
    EXPECT_EQ(setUp.seed, 18446744073709551615u);
    EXPECT_EQ(setUp.acceptSignIn, false);
    ASSERT_EQ(setUp.settings.size(), 2u);
    EXPECT_EQ(setUp.settings[0].key, "tq_music");
    EXPECT_FALSE(setUp.settings[0].isText);
    // An int setting has been checked as a number but is kept as its text.
    EXPECT_EQ(setUp.settings[0].value, "0");
    EXPECT_TRUE(setUp.settings[1].isText);
    EXPECT_EQ(setUp.settings[1].value, "{\"id\": 1}");
    EXPECT_EQ(setUp.device, "other device.play");
    EXPECT_EQ(setUp.deviceLine, 6);
    ASSERT_EQ(parsed.commands.size(), 1u);
    EXPECT_EQ(parsed.commands[0].line, 7);
}

TEST(ScriptParse, ARepeatAndItsEndNameEachOther) {
    ParsedScript parsed = ParseScript("repeat 3\n  frames 1\n  repeat 0\n  end\nend\nframes 2\n");
    ASSERT_FALSE(parsed.error) << parsed.error->message;
    ASSERT_EQ(parsed.commands.size(), 6u);
    EXPECT_EQ(parsed.commands[0].kind, Kind::Repeat);
    EXPECT_EQ(parsed.commands[0].number, 3);
    // These are indexes into the commands, not line numbers. The outer pair is 0 and 4, the inner
    // one 2 and 3, so an inner end must close the latest open repeat. A count of 0 is accepted.
    EXPECT_EQ(parsed.commands[0].end, 4u);
    EXPECT_EQ(parsed.commands[4].end, 0u);
    EXPECT_EQ(parsed.commands[2].end, 3u);
    EXPECT_EQ(parsed.commands[3].end, 2u);
}

TEST(ScriptParse, AnErrorShowsAtMost200CharactersOfTheLine) {
    // Five million characters, so a message that quoted the whole line would be as long.
    std::string word(5'000'000, 'x');
    ParsedScript parsed = ParseScript("frames 1\n" + word + " and more\n");
    ASSERT_TRUE(parsed.error);
    EXPECT_EQ(parsed.error->line, 2);
    EXPECT_EQ(parsed.error->message, "unknown command \"" + std::string(200, 'x') + "...\"");

    // Counted in characters: a cut falls between two, never inside one.
    std::string accents;
    for (int i = 0; i < 300; ++i) accents += "\xC3\xA9";  // é
    // Each é takes two bytes, so 200 characters are 400 bytes out of the 600. A cut counted in
    // bytes would keep only 100 of them.
    EXPECT_EQ(Excerpt(accents), accents.substr(0, 400) + "...");
    // Exactly 200 characters fit, so nothing is cut and no dots are added.
    EXPECT_EQ(Excerpt(accents.substr(0, 400)), accents.substr(0, 400));
}

}  // namespace

// The one rule for names other players see, as the server applies it (as sent) and the game's
// name field (after dropping spaces at the ends).
#include "platform/base/display_name.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/games/player_name.h"

namespace {

// Runs a table of names through CheckDisplayName, which either returns the name in composed form
// or refuses it with a problem text. Nothing is trimmed here: a space at either end is a reason to
// refuse.
TEST(DisplayName, TakesWhatShowsInNfcAndRefusesWhatShowsNothing) {
    struct Case {
        const char* what;
        std::string sent;
        // May differ from the sent bytes, since decomposed text comes back composed.
        std::optional<std::string> kept;  // nothing: refused
    };
    const std::string decomposed = "Zoe\xCC\x88";  // e and a combining diaeresis
    const std::string composed = "Zo\xC3\xAB";
    // Literals are split after an escape when the next letter is a hex digit, as in "\x8B" "da",
    // because a hex escape swallows all hex digits that follow. The NUL case passes its length, 5,
    // since the string would otherwise end at the NUL. Length is counted in characters after
    // composing: 23 letters plus e and its mark are 25 as sent but 24 composed, and pass.
    const Case cases[] = {
        {"plain", "Ada", "Ada"},
        {"letters of any script", "\xD0\x90\xD0\xB4\xD0\xB0 \xE6\x9D\x8E",
         "\xD0\x90\xD0\xB4\xD0\xB0 \xE6\x9D\x8E"},
        {"an emoji with its variation selector", "Ace \xE2\x9D\xA4\xEF\xB8\x8F",
         "Ace \xE2\x9D\xA4\xEF\xB8\x8F"},
        {"decomposed text, kept composed", decomposed, composed},
        {"24 characters once composed (25 as sent)", std::string(23, 'a') + "e\xCC\x88",
         std::string(23, 'a') + "\xC3\xAB"},
        {"25 characters", std::string(25, 'a'), std::nullopt},
        {"empty", "", std::nullopt},
        {"only spaces", "   ", std::nullopt},
        {"two em spaces", "\xE2\x80\x83\xE2\x80\x83", std::nullopt},
        {"a no-break space at the end", "Ada\xC2\xA0", std::nullopt},
        {"a no-break space at the start",
         "\xC2\xA0"
         "Ada",
         std::nullopt},
        {"an ideographic space at the end", "Ada\xE3\x80\x80", std::nullopt},
        {"a space at the end", "Ada ", std::nullopt},
        {"a zero-width space",
         "A\xE2\x80\x8B"
         "da",
         std::nullopt},
        {"a zero-width joiner",
         "A\xE2\x80\x8D"
         "da",
         std::nullopt},
        {"a soft hyphen",
         "A\xC2\xAD"
         "da",
         std::nullopt},
        {"a right-to-left override",
         "\xE2\x80\xAE"
         "Ada",
         std::nullopt},
        {"a byte-order mark",
         "\xEF\xBB\xBF"
         "Ada",
         std::nullopt},
        {"a Hangul filler alone", "\xE3\x85\xA4", std::nullopt},
        {"a blank Braille pattern alone", "\xE2\xA0\x80", std::nullopt},
        {"combining marks alone", "\xCC\x88\xCC\x88", std::nullopt},
        {"a private-use character", "Ada\xEE\x80\x80", std::nullopt},
        {"an unassigned code point", "Ada\xF3\xA0\x87\xB0", std::nullopt},
        {"a non-character", "Ada\xEF\xBF\xBF", std::nullopt},
        {"a non-character of the FDD0 block", "Ada\xEF\xB7\x90", std::nullopt},
        {"a tab", "Ada\tL", std::nullopt},
        {"a line separator", "Ada\xE2\x80\xA8L", std::nullopt},
        {"NUL", std::string("Ada\0L", 5), std::nullopt},
        {"broken UTF-8", "Ad\xC3", std::nullopt},
        {"an overlong form", "\xC0\xAF", std::nullopt},
        {"a surrogate", "\xED\xA0\x80", std::nullopt},
    };
    for (const Case& c : cases) {
        const DisplayName checked = CheckDisplayName(c.sent);
        // Exactly one of the two fields is filled: an accepted name has an empty problem, and a
        // refused one returns no name, not even a partial one.
        if (c.kept) {
            EXPECT_EQ(checked.problem, "") << c.what;
            EXPECT_EQ(checked.name, *c.kept) << c.what;
        } else {
            EXPECT_NE(checked.problem, "") << c.what;
            EXPECT_EQ(checked.name, "") << c.what;
        }
    }
}

// CleanPlayerName trims first and checks afterwards, so a name refused above for a space at its
// end is accepted here. If trimming leaves nothing, the result is nullopt.
TEST(DisplayName, TheNameFieldDropsAnySpaceAtTheEndsThenHoldsToTheSameRule) {
    struct Case {
        const char* what;
        std::string typed;
        std::optional<std::string> kept;
    };
    // A no-break space inside a name must stay as it is: composing does not turn it into a plain
    // space. A zero-width space is not trimmed, so it reaches the check and the name is refused.
    const Case cases[] = {
        {"ASCII spaces", "  Ada Lovelace ", "Ada Lovelace"},
        {"no-break and em spaces",
         "\xC2\xA0"
         "Ada\xE2\x80\x83\xC2\xA0",
         "Ada"},
        {"spaces inside stay", "Ada\xC2\xA0L", "Ada\xC2\xA0L"},
        {"only spaces of every kind", " \xC2\xA0\xE2\x80\x83\xE3\x80\x80", std::nullopt},
        {"decomposed, then composed", " Zoe\xCC\x88 ", "Zo\xC3\xAB"},
        {"a zero-width space is no space to drop", "Ada\xE2\x80\x8B", std::nullopt},
    };
    // Compares whole optionals, so a name returned where none is expected fails too.
    for (const Case& c : cases) EXPECT_EQ(CleanPlayerName(c.typed), c.kept) << c.what;
}

}  // namespace

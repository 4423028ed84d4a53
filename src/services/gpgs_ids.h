// The games-service identifiers of the game's achievements and leaderboards, from the build settings.
#pragma once

#include "build_settings.h"

/// The eleven identifiers as named constants.
struct GPGSIds {
    // Deleted because the struct is only a named scope: its members are static and no object of it
    // is needed to read them.
    GPGSIds() = delete;
    // These are compile-time constants, fixed before any code runs. The static strings of
    // GPGServices are built from them while the program starts, so they can copy the text without
    // depending on the order in which source files are initialised. A constant whose name is
    // missing from BuildSettings stops the build.
    static constexpr const char* leaderboard_marathon_33__48 = BuildSettings::leaderboard_marathon_33__48;
    static constexpr const char* leaderboard_tarvel_champion__easy = BuildSettings::leaderboard_tarvel_champion__easy;
    static constexpr const char* achievement_spider_in_me = BuildSettings::achievement_spider_in_me;
    static constexpr const char* achievement_that_was_easy = BuildSettings::achievement_that_was_easy;
    static constexpr const char* achievement_just_got_lucky = BuildSettings::achievement_just_got_lucky;
    static constexpr const char* achievement_never_give_up = BuildSettings::achievement_never_give_up;
    static constexpr const char* leaderboard_marathon_17__32 = BuildSettings::leaderboard_marathon_17__32;
    static constexpr const char* leaderboard_marathon__easy = BuildSettings::leaderboard_marathon__easy;
    static constexpr const char* achievement_almost_a_decade = BuildSettings::achievement_almost_a_decade;
    static constexpr const char* leaderboard_tarvel_champion = BuildSettings::leaderboard_tarvel_champion;
    static constexpr const char* leaderboard_marathon_1__17 = BuildSettings::leaderboard_marathon_1__17;
};

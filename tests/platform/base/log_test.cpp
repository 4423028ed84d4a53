/*
 * Sends the same messages to two captures open side by side and compares what a distinct one keeps
 * with what a plain one keeps. A message counts as a repeat only when both its level and its text
 * match.
 */
#include "platform/base/log.h"

#include <gtest/gtest.h>

namespace {

using Log::Level;

// Reduces the entries to level and text, so comparisons leave out whatever else an entry holds.
std::vector<std::pair<Level, std::string>> Kept(const Log::Capture& capture) {
    std::vector<std::pair<Level, std::string>> kept;
    for (const Log::Entry& e : capture.Entries()) kept.emplace_back(e.level, e.text);
    return kept;
}

TEST(LogCapture, ADistinctCaptureKeepsEachEntryOnceAtItsFirstTime) {
    Log::Capture every;
    Log::Capture distinct(Log::Capture::Keep::Distinct);
    for (int round = 0; round < 3; ++round) {
        Log::Info("Game Finished");
        Log::Warning("Game Finished");  // the same text at another level is another entry
        Log::Error("cannot write");
    }
    Log::Info("CurrentLevel: 2");

    using Entries = std::vector<std::pair<Level, std::string>>;
    EXPECT_EQ(Kept(distinct), (Entries{{Level::Info, "Game Finished"},
                                       {Level::Warning, "Game Finished"},
                                       {Level::Error, "cannot write"},
                                       {Level::Info, "CurrentLevel: 2"}}));
    // Three rounds of three messages plus the last one make 10, against 4 in the distinct capture.
    EXPECT_EQ(every.Entries().size(), 10u);
    for (const char* text : {"Game Finished", "cannot write", "CurrentLevel: 2"})
        EXPECT_EQ(distinct.Contains(text), every.Contains(text)) << text;
    EXPECT_FALSE(distinct.Contains("CurrentLevel: 3"));

    distinct.Clear();
    EXPECT_FALSE(distinct.Contains("Game Finished"));
    Log::Info("Game Finished");  // seen before the clear, kept again after it
    EXPECT_EQ(Kept(distinct), (Entries{{Level::Info, "Game Finished"}}));
}

}  // namespace

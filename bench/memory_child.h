// The benchmark program run again as a child that opens a window and reports its resident memory,
// so that the game and a bare window are each measured in a fresh process.
#pragma once

#include <filesystem>
#include <string_view>

/// The option that makes the benchmark program a measuring child: "--memory-child=bare|game".
inline constexpr std::string_view kMemoryChildOption = "--memory-child=";

/// Opens a bare window ("bare") or plays the game in a window ("game") on the data folder, then
/// prints "RSS_KB PEAK_KB" on one line. 0 when done, 1 when no window opens, 2 for another kind.
int RunMemoryChild(std::string_view kind, const std::filesystem::path& dataDir);

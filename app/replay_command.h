// `skyrocket replay FILE`: a replay watched in a window, or flown headless and its outcome printed.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <memory>
#include <string>

struct Replay;

/// Reads the replay and plays it: in a window at `speed` (1, 2 or 4), or headless. Prints how the
/// flight ended ("won 40 m 1234 frames, rocket at (x, y)") on out once it has; a replay that cannot
/// be read, is of another build, or does not end as it says it did is told on err with exit 1.
int RunReplayCommand(const std::filesystem::path& file, bool headless, int speed, std::ostream& out,
                     std::ostream& err);

/// The same for a replay read from elsewhere (a games server's board); `name` says where, in the
/// messages.
int PlayReplayCommand(const std::shared_ptr<const Replay>& replay, const std::string& name, bool headless,
                      int speed, std::ostream& out, std::ostream& err);

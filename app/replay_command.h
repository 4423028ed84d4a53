// `skyrocket replay FILE`: a replay watched in a window, or flown headless and its outcome printed.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <memory>
#include <string>

#include "platform/games/games_server_api.h"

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

/// Fetches the replay of the entry of rank `rank` on a games server's board and plays it as
/// RunReplayCommand does. Waits for the server before any window opens; no such board, no entry
/// at that rank, no replay with it, a server out of reach or a replay that does not read is told
/// on err in one line, with exit 1.
int WatchBoardReplayCommand(const GamesServerUrl& url, const std::string& board, int rank, bool headless,
                            int speed, std::ostream& out, std::ostream& err);

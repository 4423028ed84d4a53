/*
 * Turns a recorded flight, read from a file or fetched from a games server's board, into a process
 * exit code. Both sources meet in PlayReplayCommand, which turns down a replay this build cannot
 * fly, then flies it headless or shows it in a window, and judges the resulting check the same way
 * for both. A failure on the way puts a message on err and gives 1.
 */
#include "replay_command.h"

#include <memory>
#include <ostream>
#include <string>

#include "content/sprites.h"
#include "platform/base/log.h"
#include "platform/engine/engine.h"
#include "platform/games/games_server_tools.h"
#include "platform/sdl/sdl_backend.h"
#include "replay/replay.h"
#include "replay/replay_run.h"
#include "replay_viewer.h"

int RunReplayCommand(const std::filesystem::path& file, bool headless, int speed, std::ostream& out,
                     std::ostream& err) {
    Log::ToConsole(Log::Level::Error);
    ReplayRead read = ReadReplayFile(file);
    if (!read.replay) {
        err << "skyrocket: " << file.string() << ": " << read.message << "\n";
        return 1;
    }
    return PlayReplayCommand(std::make_shared<const Replay>(std::move(*read.replay)), file.string(), headless,
                             speed, out, err);
}

int PlayReplayCommand(const std::shared_ptr<const Replay>& replay, const std::string& name, bool headless,
                      int speed, std::ostream& out, std::ostream& err) {
    Log::ToConsole(Log::Level::Error);
    // An empty string means no objection. Asked before the window is made, so that a refused
    // replay opens none.
    if (std::string problem = BuildProblem(*replay); !problem.empty()) {
        err << "skyrocket: " << name << ": " << problem << "\n";
        return 1;
    }
    ReplayCheck check;
    if (headless) {
        check = PlayReplay(replay);
    } else {
        auto viewer = std::make_unique<Engine>();
        SdlBackendOptions window;
        window.fit = true;  // placed as the game's window is, on any screen
        window.icon = Sprites::Icon(128);
        std::unique_ptr<Backend> backend = MakeSdlBackend(*viewer, window);
        if (!backend) {
            err << "skyrocket: no window could be opened; try --headless\n";
            return 1;
        }
        check = WatchInWindow(*backend, *viewer, replay, speed).check;
        // Left to scope, the two would go in reverse order of declaration, the backend before the
        // engine.
        viewer.reset();  // first, as a game's engine goes before its window: it holds the sound device
        backend.reset();
    }
    // Independent of the check below: a flight that ended otherwise than recorded prints its real
    // ending on out and the mismatch on err.
    if (check.ended) out << DescribeEnding(check.flown) << "\n";
    // Left before its end, a watched flight is no failure.
    if (!check.Reproduces()) {
        err << "skyrocket: " << name << ": " << check.message << "\n";
        return 1;
    }
    return 0;
}

int WatchBoardReplayCommand(const GamesServerUrl& url, const std::string& board, int rank, bool headless,
                            int speed, std::ostream& out, std::ostream& err) {
    Log::ToConsole(Log::Level::Error);
    const GamesToolResult fetched = FetchBoardReplay(url, board, rank);
    if (!fetched.Ok()) {
        err << "skyrocket: " << fetched.error << "\n";
        return 1;
    }
    // Takes the place of the file name in messages: rank 3 on a board "daily" reads "rank 3 of
    // daily".
    const std::string name = "rank " + std::to_string(rank) + " of " + board;
    ReplayRead read = ReadReplay(fetched.output);
    if (!read.replay) {
        err << "skyrocket: " << name << ": " << read.message << "\n";
        return 1;
    }
    return PlayReplayCommand(std::make_shared<const Replay>(std::move(*read.replay)), name, headless, speed,
                             out, err);
}

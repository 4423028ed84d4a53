// The command line: playing, the settings and games tools, and the level check.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <variant>

#include "game_app.h"

/// What a command line asks for, read and checked; nothing has run yet.
struct CommandLine {
    enum class Action { Play, Settings, GamesDump, LevelsVerify, Replay, AccountLinkCode, AccountLink };
    Action action = Action::Play;
    GameOptions game;                             ///< Play: all but the script, which is read next
    std::optional<std::filesystem::path> script;  ///< --script FILE
    bool seedGiven = false;                       ///< --seed and --signin stand over a script's own
    bool signInGiven = false;
    std::string settingsVerb;  ///< Settings: list, get or set
    std::string key, value;
    bool asInt = false;
    std::filesystem::path settingsDataDir;
    std::filesystem::path gamesDumpDir;  ///< GamesDump: the folder named last, empty for the default
    std::optional<GamesServerUrl> gamesUrl;  ///< GamesDump, the account commands, Replay of a board
    std::filesystem::path accountDataDir;    ///< the account commands' data folder, empty for the default
    std::string linkCode;                    ///< AccountLink
    std::optional<int> onlyLevel;        ///< LevelsVerify
    std::optional<std::string> onlyDifficulty;
    std::filesystem::path replayFile;  ///< Replay: the file; game.headless says how
    int replaySpeed = 1;
    std::string replayBoard;  ///< Replay from a games server (gamesUrl): the board and the entry's rank
    int replayRank = 0;
};

/// Reads the command line. One that runs nothing (--help, --version, a mistake) gives its exit
/// code instead, with its text printed on out or err.
std::variant<CommandLine, int> ParseCommandLine(int argc, const char* const* argv, std::ostream& out,
                                                std::ostream& err);

/// Parses the command line and runs what it asks for; returns the process's exit code.
int RunCommandLine(int argc, char** argv);

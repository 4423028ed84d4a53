// Scripts: input commands and expectations, one a line, that play the game headless or in a
// window, and the lines above them that set up the run before the game starts.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// One parsed line of a script that plays.
struct ScriptCommand {
    enum class Kind {
        Frames,
        Wait,
        Click,
        Choose,
        Press,
        Lift,
        KeyBack,
        Fly,
        Crash,
        WaitGames,  ///< runs frames until the games service has answered everything asked
        Type,       ///< types `text` into the text field `name` and submits it
        Repeat,     ///< runs the lines up to its End `number` times
        End,
        ExpectPanel,
        ExpectGame,
        ExpectRocket,
        ExpectLabel,
        ExpectSetting,
        ExpectLog,
        ExpectSteer,  // the expectations last: IsExpectation relies on it
    };
    Kind kind;
    int line = 0;          ///< 1-based line number in the script
    std::string name;      ///< object, state, key or side named by the command
    std::string text;      ///< the rest of the line, where the command takes one
    double number = 0;     ///< frames, seconds or rounds
    std::size_t end = 0;   ///< Repeat: the index of its End; End: the index of its Repeat
    /// An expectation after `within S`: the seconds of unscaled time it may take to come true,
    /// frames running meanwhile (0: it must hold at once).
    double within = 0;
    bool IsExpectation() const { return kind >= Kind::ExpectPanel; }
};

/// What the lines above the first command that plays set up: they all take effect before the game
/// starts (the hub reads the stored records at start-up), so none may follow a command that plays.
struct ScriptSetUp {
    /// A value stored before the game starts (`setting int|text KEY VALUE`).
    struct Setting {
        std::string key;
        bool isText = false;
        std::string value;
    };
    std::optional<std::uint64_t> seed;  ///< `seed N`, as --seed N
    std::optional<bool> acceptSignIn;   ///< `signin accept|refuse`, as --signin
    std::vector<Setting> settings;
    /// `device FILE`: FILE (relative to this script's folder) is played first, headless, on a data
    /// folder of its own that shares this run's games folder: a second device.
    std::optional<std::string> device;
    int deviceLine = 0;
};

/// A script that does not parse: the line and what is wrong with it.
struct ScriptError {
    int line = 0;
    std::string message;
};

/// A whole script as read: its set-up and its commands, or the first line that does not parse.
struct ParsedScript {
    ScriptSetUp setUp;
    std::vector<ScriptCommand> commands;
    std::optional<ScriptError> error;
};
/// Parses a whole script; a UTF-8 byte-order mark at the start is skipped.
ParsedScript ParseScript(std::string_view text);

/// A script file, read and parsed.
struct Script {
    std::filesystem::path file;  ///< as named, for messages
    ScriptSetUp setUp;
    std::vector<ScriptCommand> commands;
};

/// Reads and parses the script file; on failure, returns the one line to print (a folder, an
/// unreadable file, or "FILE:LINE: what is wrong").
struct ScriptLoad {
    std::optional<Script> script;
    std::string error;
};
ScriptLoad LoadScript(const std::filesystem::path& file);

/// "FILE:LINE", how every message about a script names its line.
std::string ScriptPlace(const std::filesystem::path& file, int line);

/// At most kExcerptLength characters of outside text, for a message; longer text is cut with "...".
std::string Excerpt(std::string_view text);
inline constexpr std::size_t kExcerptLength = 200;

/// Why a run of a script stopped early: the line and what went wrong there.
struct ScriptFailure {
    int line = 0;
    std::string message;  ///< "expected E, found F", or what stopped the script
    /// "FILE:LINE: MESSAGE"
    std::string Message(const std::filesystem::path& file) const;
};

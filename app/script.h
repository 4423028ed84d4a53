// Scripts: input commands and expectations, one a line, that play the game headless or in a window.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// One parsed line of a script.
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
        ExpectPanel,
        ExpectGame,
        ExpectRocket,
        ExpectLabel,
        ExpectSetting,
        ExpectLog,
        ExpectSteer,
    };
    Kind kind;
    int line = 0;          ///< 1-based line number in the script
    std::string name;      ///< object, state, key or side named by the command
    std::string text;      ///< the rest of the line, where the command takes one
    double number = 0;     ///< frames or seconds
    /// An expectation after `within S`: the seconds of unscaled time it may take to come true,
    /// frames running meanwhile (0: it must hold at once).
    double within = 0;
    bool IsExpectation() const { return kind >= Kind::ExpectPanel; }
};

/// A script that does not parse: the line and what is wrong with it.
struct ScriptError {
    int line = 0;
    std::string message;
};

/// Parses a whole script; the first line that does not parse is reported.
struct ParsedScript {
    std::vector<ScriptCommand> commands;
    std::optional<ScriptError> error;
};
ParsedScript ParseScript(std::string_view text);

/// Why a run of a script stopped early.
struct ScriptFailure {
    int line = 0;
    std::string expected;
    std::string found;
    /// "script line N: expected E, found F"
    std::string Message() const;
};

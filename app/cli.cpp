/*
 * Turns the program's arguments into a CommandLine and then runs the one command it names.
 * ParseCommandLine declares the options with CLI11, parses into local variables, settles which of
 * several folders or URLs counts, and returns either the filled CommandLine or an exit code.
 * RunCommandLine then picks a handler by the action and by whether a games server URL is set. The
 * settings, account and dump commands run before the levels file is loaded, so they work even if
 * it is broken; the level check, replays and the game come after it. Options given on the command
 * line take precedence over the script's set-up.
 */
#include "cli.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <chrono>
#include <iostream>
#include <limits>
#include <memory>

#include "content/level_check.h"
#include "content/levels.h"
#include "game_app.h"
#include "platform/base/log.h"
#include "platform/games/games_server_tools.h"
#include "platform/games/local_games.h"
#include "platform/store/folder_lock.h"
#include "platform/store/settings.h"
#include "replay_command.h"
#include "script.h"
#include "script_setup.h"

namespace {

// Kept apart from the 1 that Failed gives, so a caller can tell a mistake in the request from a
// job that went wrong. A script that does not load and a bad value for --int count as such
// mistakes too.
constexpr int kBadCommandLine = 2;

// A command waits this long for another program to let go of settings.db before it gives up.
constexpr auto kStoreWait = std::chrono::seconds(5);

/// A store command that could not do its job: one line on stderr saying why, and exit 1.
int Failed(const std::string& why) {
    std::cerr << "skyrocket: " << why << "\n";
    return 1;
}

// Runs list, get or set on the stored settings. The first two read the file and return early;
// everything after that block is set alone, which checks the number, takes the folder lock, opens
// the store, writes and then flushes. The number is checked first so that a mistyped one touches
// no file.
int SettingsCommand(const std::string& verb, const std::string& key, const std::string& value, bool asInt,
                    std::filesystem::path dataDir) {
    if (dataDir.empty()) dataDir = DefaultDataDir();
    if (verb == "list" || verb == "get") {
        // Reading changes nothing, so it needs no lock and leaves a damaged file where it is.
        SettingsFileContents contents = ReadSettingsFile(dataDir);
        if (!contents.error.empty()) return Failed(contents.error);
        for (const auto& e : contents.entries) {
            if (verb == "list") {
                std::cout << e.key << '\t' << (e.isText ? "text" : "int") << '\t' << e.value << '\n';
            } else if (e.key == key) {
                std::cout << e.value << '\n';
                return 0;
            }
        }
        // For get, the loop returns on a match, so arriving here means the key is absent. A list
        // of nothing is still a success.
        return verb == "list" ? 0 : Failed("no value is stored under " + key);
    }

    int number = 0;
    if (asInt) {
        auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
        // from_chars stops at the first character it cannot use, so the end pointer must be
        // compared as well: "12x" parses as 12 but leaves the pointer at the x. "2147483648" fails
        // through ec as out of range, an empty value as no number at all, and "-7" is accepted.
        if (ec != std::errc{} || ptr != value.data() + value.size()) {
            std::cerr << "skyrocket: " << value << " is not a 32-bit integer\n";
            return kBadCommandLine;
        }
    }
    // A game running on the folder would write its own copy over this value.
    FolderLock lock(dataDir);
    // Only these two outcomes stop the command. Unlockable passes, as it does in GameApp, and the
    // value is then written without a lock.
    if (lock.Result() == FolderLock::Outcome::Taken || lock.Result() == FolderLock::Outcome::Failed)
        return Failed(lock.Message());
    // Must be in place before OpenSettings, since the loop at the end reports error lines logged
    // from here on, including those from opening the store.
    Log::Capture log;
    auto store = OpenSettings(dataDir);
    // Asked before anything is set, so that a store that cannot be written is reported with its
    // path instead of failing later in the flush.
    if (std::string problem = store->WriteProblem(); !problem.empty())
        return Failed("nothing stored: cannot write " + (dataDir / "settings.db").string() + " (" + problem + ")");
    if (asInt) {
        store->SetInt(key, number);
    } else {
        store->SetString(key, value);
    }
    // The value counts as stored only once Flush returns an empty string; otherwise the text says
    // what was left unwritten when the deadline passed.
    if (std::string left = store->Flush(std::chrono::steady_clock::now() + kStoreWait); !left.empty())
        return Failed("nothing stored: " + left);
    // A damaged file kept aside on the way is worth a word, though the value is stored.
    for (const Log::Entry& entry : log.Entries())
        if (entry.level == Log::Level::Error) std::cerr << "skyrocket: " << entry.text << "\n";
    return 0;
}

/// Accepts decimal digits only, from 0 to max: what CLI11's own conversion lets through wraps
/// "-1" round to the largest value and clamps what is past it.
CLI::Validator WholeNumber(std::string what, std::uint64_t max) {
    return CLI::Validator(
        [what, max](std::string& text) -> std::string {
            std::uint64_t number = 0;
            auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
            // For an unsigned type from_chars takes no sign, so "-1" fails here, and
            // "18446744073709551616" is one too many for 64 bits and fails through ec. The
            // comparison with max matters for narrower targets such as --frames, whose variable is
            // a long. CLI11 takes a non-empty return as the error message and an empty one as
            // acceptance.
            if (text.empty() || ec != std::errc{} || ptr != text.data() + text.size() || number > max)
                return Excerpt(text) + " is not " + what;
            return {};
        },
        "N");
}

/// The message for a command group named without one of its subcommands, or with a wrong one.
std::string SubcommandMessage(const CLI::App& group) {
    std::string names;
    // Passing a filter makes CLI11 return every declared subcommand; without one it would return
    // just those found on the command line, which is none in this case.
    auto subcommands = group.get_subcommands([](const CLI::App*) { return true; });
    // Joins the names with commas and puts "or" before the last: three give "list, get or set",
    // two give "link-code or link", and a single one stands alone.
    for (std::size_t i = 0; i < subcommands.size(); ++i)
        names += (i == 0 ? "" : i + 1 == subcommands.size() ? " or " : ", ") + subcommands[i]->get_name();
    std::vector<std::string> rest = group.remaining();
    // A leftover word that starts with a dash is an option and not a misspelt subcommand, so it
    // gets the plainer message below.
    if (!rest.empty() && !rest.front().empty() && rest.front().front() != '-')
        return "skyrocket " + group.get_name() + ": \"" + Excerpt(rest.front()) +
               "\" is not a subcommand; use " + names;
    return "skyrocket " + group.get_name() + " needs a subcommand: " + names;
}

/// Accepts the URL of a games server.
CLI::Validator GamesUrl() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            std::string error;
            if (!GamesServerUrl::Parse(text, &error)) return Excerpt(text) + ": " + error;
            return {};
        },
        "URL");
}

/// The account commands: a link code for another device, and the link.
int AccountCommand(const CommandLine& line) {
    const std::filesystem::path dataDir = line.accountDataDir.empty() ? DefaultDataDir() : line.accountDataDir;
    // Asking for a code takes no lock here, so this path does not refuse a folder a game is using.
    // Linking does take it, below.
    if (line.action == CommandLine::Action::AccountLinkCode) {
        GamesToolResult result = RequestLinkCode(*line.gamesUrl, dataDir);
        if (!result.Ok()) return Failed(result.error);
        std::cout << result.output;
        return 0;
    }
    // A game running on the folder would go on as the player it signed in with.
    FolderLock lock(dataDir);
    if (lock.Result() == FolderLock::Outcome::Taken || lock.Result() == FolderLock::Outcome::Failed)
        return Failed(lock.Message());
    GamesToolResult result = LinkDataFolder(*line.gamesUrl, line.linkCode, dataDir);
    if (!result.Ok()) return Failed(result.error);
    std::cout << result.output;
    return 0;
}

/// Plays a game: the script read first, its set-up taken in, its other device played.
int Play(CommandLine& line) {
    // A reference, so what the script sets up is written into the same options that PlayGame
    // receives at the end.
    GameOptions& options = line.game;
    if (line.script) {
        ScriptLoad load = LoadScript(*line.script);
        if (!load.script) {
            std::cerr << load.error << "\n";
            return kBadCommandLine;
        }
        auto script = std::make_shared<const Script>(std::move(*load.script));
        // The command line wins: with --seed 7 and a script that sets seed 9, the game runs with
        // 7. The flag is needed for sign-in in particular, because acceptSignIn is a plain bool
        // that cannot show whether it was given.
        if (!line.seedGiven && script->setUp.seed) options.seed = script->setUp.seed;
        if (!line.signInGiven && script->setUp.acceptSignIn)
            options.acceptSignIn = *script->setUp.acceptSignIn;
        options.script = script;
        // Runs after the seed and sign-in are settled, because it is handed the same options. Any
        // code but 0 ends the run before the main game starts.
        if (int code = PlayOtherDevice(*script, options); code != 0) return code;
    }
    return PlayGame(options);
}

}  // namespace

std::variant<CommandLine, int> ParseCommandLine(int argc, const char* const* argv, std::ostream& out,
                                                std::ostream& err) {
    // Named here, not after argv[0], so the help (and the manual page made from it) shows no path.
    CLI::App app{"Skyrocket: steer a festival rocket up through the obstacles to the finish.", "skyrocket"};
    app.set_version_flag("--version", std::string("skyrocket ") + SKY_VERSION);

    CommandLine line;
    GameOptions& options = line.game;
    // CLI11 keeps references to these variables and fills them during parse, so they must outlive
    // that call. They are copied into line and options only afterwards, once it is known which
    // command was named.
    std::string dataDir, gamesDir, signin = "accept", script, logFile, screenshot;
    std::uint64_t seed = 0;
    long frames = 0;
    app.add_flag("--headless", options.headless, "the same game without window or sound device");
    app.add_option("--data-dir", dataDir, "the per-user data folder");
    app.add_option("--games-dir", gamesDir, "where the embedded games service keeps its account");
    auto* signinOpt = app.add_option("--signin", signin, "the embedded games service's answer to sign-in")
                          ->check(CLI::IsMember({"accept", "refuse"}));
    auto* seedOpt = app.add_option("--seed", seed, "seed of the engine's random source")
                        ->check(WholeNumber("a whole number from 0 to 18446744073709551615",
                                            std::numeric_limits<std::uint64_t>::max()));
    auto* scriptOpt = app.add_option("--script", script,
                                     "input commands; the run ends when the script ends (in a window too, "
                                     "frame by frame in real time)");
    auto* framesOpt = app.add_option("--frames", frames, "stop after N frames (and after the script, if both)")
                          ->check(WholeNumber("a whole number of frames, 0 or more",
                                              static_cast<std::uint64_t>(std::numeric_limits<long>::max())));
    auto* logOpt = app.add_option("--log", logFile, "append the debug log to FILE");
    // Also the fallback for "games dump" and "replay" when those are given no --games-url of their
    // own.
    std::string gamesUrl;
    auto* urlOpt = app.add_option("--games-url", gamesUrl, "use the games server at URL instead of the embedded service")
                       ->check(GamesUrl());
    auto* shotOpt = app.add_option("--screenshot", screenshot, "after the run, draw the last frame into FILE as PNG");
    bool noEffects = false;
    app.add_flag("--no-effects", noEffects,
                 "draw without the effects around the rules (star field, trail, shake, debris, panels coming in)");

    auto* settingsCmd = app.add_subcommand("settings", "read and change the stored settings");
    std::string settingsDataDir;
    settingsCmd->require_subcommand(1);
    auto* list = settingsCmd->add_subcommand("list", "every stored key, its kind and value");
    auto* get = settingsCmd->add_subcommand("get", "the value under KEY; exit 1 if absent");
    get->add_option("KEY", line.key)->required();
    auto* set = settingsCmd->add_subcommand("set", "store VALUE under KEY");
    set->add_option("KEY", line.key)->required();
    set->add_option("VALUE", line.value)->required();
    set->add_flag("--int", line.asInt, "store an integer");
    // The three subcommands and the group itself share one variable, so "settings --data-dir D
    // list" and "settings list --data-dir D" mean the same.
    for (auto* sub : {list, get, set}) sub->add_option("--data-dir", settingsDataDir, "the per-user data folder");
    settingsCmd->add_option("--data-dir", settingsDataDir, "the per-user data folder");

    auto* gamesCmd = app.add_subcommand("games", "the games service's account");
    gamesCmd->require_subcommand(1);
    auto* dump = gamesCmd->add_subcommand("dump", "print the local account as JSON");
    // Kept separate from the top-level folders and URL, so that the code after the parse can let
    // the nearer option win.
    std::string dumpDataDir, dumpGamesDir, dumpUrl;
    dump->add_option("--data-dir", dumpDataDir, "the per-user data folder");
    auto* dumpGamesDirOpt = dump->add_option("--games-dir", dumpGamesDir, "the games service's folder");
    auto* dumpUrlOpt = dump->add_option("--games-url", dumpUrl, "the games server's view of the folder's player")
                           ->check(GamesUrl());
    // Covers only the dump's own two options. A --games-dir or --games-url given before "games" is
    // checked by hand after the parse.
    dumpGamesDirOpt->excludes(dumpUrlOpt);

    auto* accountCmd = app.add_subcommand("account", "the player on the games server");
    accountCmd->require_subcommand(1);
    std::string accountUrl, accountDataDir;
    auto* linkCode = accountCmd->add_subcommand("link-code", "print a one-time code that links another device");
    auto* link = accountCmd->add_subcommand("link", "make the data folder the player a link code names");
    link->add_option("CODE", line.linkCode, "the code the other device printed")->required();
    for (auto* sub : {linkCode, link}) {
        sub->add_option("--games-url", accountUrl, "the games server")->check(GamesUrl())->required();
        sub->add_option("--data-dir", accountDataDir, "the per-user data folder");
    }

    auto* levelsCmd = app.add_subcommand("levels", "the levels file");
    levelsCmd->require_subcommand(1);
    auto* verify = levelsCmd->add_subcommand("verify", "fly every level with the built-in pilot");
    int level = 0;
    std::string difficulty;
    auto* levelOpt = verify->add_option("--level", level, "only this level")->check(CLI::Range(1, 48));
    auto* difficultyOpt =
        verify->add_option("--difficulty", difficulty, "only this difficulty")->check(CLI::IsMember({"EASY", "NORMAL"}));

    auto* replayCmd = app.add_subcommand("replay", "watch a replay; headless, print how its flight ended");
    std::string replayFile;
    bool replayHeadless = false;
    std::string replayUrl;
    auto* replayFileOpt = replayCmd->add_option("FILE", replayFile, "the replay file");
    replayCmd->add_option("--games-url", replayUrl, "the games server whose board to watch")
        ->check(GamesUrl());
    auto* boardOpt =
        replayCmd->add_option("--board", line.replayBoard, "the leaderboard whose entry to watch");
    auto* rankOpt = replayCmd->add_option("--rank", line.replayRank, "the entry's rank, 1 for the leader")
                        ->check(CLI::Range(1, kDeepestWatchedRank));
    // The two needs calls together make --board and --rank a pair: either one alone is a parse
    // error. The exclusion after them keeps a replay FILE from being combined with a board.
    boardOpt->needs(rankOpt);
    rankOpt->needs(boardOpt);
    replayFileOpt->excludes(boardOpt);
    replayCmd->add_flag("--headless", replayHeadless, "fly it without a window and print the outcome");
    replayCmd->add_option("--speed", line.replaySpeed, "1, 2 or 4 times as fast")
        ->check(CLI::IsMember({1, 2, 4}));

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // Replaces CLI11's message when a group was named but no subcommand of it was recognised.
        // Exit code 0 is left out because --help and --version also arrive as a ParseError and
        // must print their text. The replay command is not in the list as it has no subcommands.
        for (const CLI::App* group : {settingsCmd, gamesCmd, levelsCmd, accountCmd})
            if (e.get_exit_code() != 0 && group->parsed() && group->get_subcommands().empty()) {
                err << SubcommandMessage(*group) << "\n";
                return kBadCommandLine;
            }
        // Prints the help or the error on the stream that suits it. CLI11 has its own code for
        // each kind of error; they are all folded into 2 here.
        int code = app.exit(e, out, err);
        return code == 0 ? 0 : kBadCommandLine;
    }

    if (settingsCmd->parsed()) {
        line.action = CommandLine::Action::Settings;
        // require_subcommand(1) guarantees that one of the three was parsed, so what is neither
        // list nor get is set.
        line.settingsVerb = list->parsed() ? "list" : get->parsed() ? "get" : "set";
        line.settingsDataDir = settingsDataDir.empty() ? dataDir : settingsDataDir;
    } else if (dump->parsed()) {
        line.action = CommandLine::Action::GamesDump;
        const std::string& url = !dumpUrl.empty() ? dumpUrl : gamesUrl;
        if (!url.empty()) {
            // The server's view is that of the data folder's player; a games folder is the
            // embedded service's.
            if (!gamesDir.empty() || !dumpGamesDir.empty()) {
                err << "skyrocket games dump: --games-dir is the embedded service's folder; with --games-url name "
                       "the player's --data-dir\n";
                return kBadCommandLine;
            }
            // The option's check has already parsed this text once without error, so no error
            // string is asked for here.
            line.gamesUrl = GamesServerUrl::Parse(url);
            line.accountDataDir = !dumpDataDir.empty() ? dumpDataDir : dataDir;
        }
        // The dump's own options beat the top-level ones, and within each pair the games folder
        // beats the data folder: "--games-dir A games dump --data-dir B" reads B. Data folders
        // belong in the list because GameApp uses the data folder when no games folder is named.
        for (const std::string* choice : {&dataDir, &gamesDir, &dumpDataDir, &dumpGamesDir})
            if (!choice->empty()) line.gamesDumpDir = *choice;  // the later in this list wins
    } else if (linkCode->parsed() || link->parsed()) {
        line.action = linkCode->parsed() ? CommandLine::Action::AccountLinkCode : CommandLine::Action::AccountLink;
        line.gamesUrl = GamesServerUrl::Parse(accountUrl);
        line.accountDataDir = !accountDataDir.empty() ? accountDataDir : dataDir;
    } else if (replayCmd->parsed()) {
        line.action = CommandLine::Action::Replay;
        line.replayFile = replayFile;
        const std::string& url = !replayUrl.empty() ? replayUrl : gamesUrl;
        // An option tests true when it appeared on the command line. This cannot be left to needs,
        // since the URL may come from either the replay's own option or the top-level one.
        if (*boardOpt && url.empty()) {
            err << "skyrocket replay: --board and --rank need --games-url, the server whose board it is\n";
            return kBadCommandLine;
        }
        if (!*boardOpt && !*replayFileOpt) {
            err << "skyrocket replay: name a replay FILE, or --games-url URL --board ID --rank N\n";
            return kBadCommandLine;
        }
        // Set only for a board. RunCommandLine takes a present URL to mean a board, so a replay
        // FILE given along with --games-url must leave it empty.
        if (*boardOpt) line.gamesUrl = GamesServerUrl::Parse(url);
        options.headless = options.headless || replayHeadless;
    } else if (verify->parsed()) {
        line.action = CommandLine::Action::LevelsVerify;
        // Copied only when the option was given, so that an unset level reaches VerifyLevels as no
        // value and not as 0.
        if (*levelOpt) line.onlyLevel = level;
        if (*difficultyOpt) line.onlyDifficulty = difficulty;
    }
    // From here on the top-level options are taken over whatever the command, so naming both
    // --games-dir and --games-url is refused even for commands that do not play.
    options.dataDir = dataDir;
    options.gamesDir = gamesDir;
    if (*urlOpt) {
        if (!gamesDir.empty()) {
            err << "skyrocket: --games-dir is the embedded games service's folder; --games-url plays against the "
                   "server instead\n";
            return kBadCommandLine;
        }
        options.gamesUrl = GamesServerUrl::Parse(gamesUrl);
    }
    options.acceptSignIn = signin == "accept";
    // Counts appearances instead of comparing values: "--signin accept" equals the default, yet it
    // must still override a script that refuses.
    line.signInGiven = signinOpt->count() > 0;
    line.seedGiven = seedOpt->count() > 0;
    if (*seedOpt) options.seed = seed;
    if (*scriptOpt) line.script = script;
    if (*framesOpt) options.frames = frames;
    if (*logOpt) options.logFile = logFile;
    if (*shotOpt) options.screenshot = screenshot;
    options.effects = !noEffects;
    return line;
}

int RunCommandLine(int argc, char** argv) {
    auto parsed = ParseCommandLine(argc, argv, std::cout, std::cerr);
    if (const int* code = std::get_if<int>(&parsed)) return *code;
    CommandLine& line = std::get<CommandLine>(parsed);

    if (line.action == CommandLine::Action::Settings)
        return SettingsCommand(line.settingsVerb, line.key, line.value, line.asInt, line.settingsDataDir);
    if (line.action == CommandLine::Action::AccountLinkCode || line.action == CommandLine::Action::AccountLink)
        return AccountCommand(line);
    // With a URL the dump is the server's view of the player in the data folder; without one the
    // next block reads the embedded service's account from disk.
    if (line.action == CommandLine::Action::GamesDump && line.gamesUrl) {
        const std::filesystem::path dir = line.accountDataDir.empty() ? DefaultDataDir() : line.accountDataDir;
        GamesToolResult result = DumpServerGames(*line.gamesUrl, dir);
        if (!result.Ok()) return Failed(result.error);
        std::cout << result.output;
        return 0;
    }
    if (line.action == CommandLine::Action::GamesDump) {
        std::filesystem::path dir = line.gamesDumpDir.empty() ? DefaultDataDir() : line.gamesDumpDir;
        std::string error;
        // The returned string is the account itself, so failure is reported through the separate
        // error string, which must be looked at before printing.
        std::string account = DumpLocalGames(dir, &error);
        if (!error.empty()) return Failed(error);
        std::cout << account << '\n';
        return 0;
    }
    // A levels file that does not load stops the game and the level check before they start.
    if (const LevelsLoad& levels = GameLevels(); !levels.Ok()) {
        std::cerr << levels.error << "\n";
        return 1;
    }
    if (line.action == CommandLine::Action::LevelsVerify)
        return VerifyLevels(line.onlyLevel, line.onlyDifficulty, std::cout);
    if (line.action == CommandLine::Action::Replay && line.gamesUrl)
        return WatchBoardReplayCommand(*line.gamesUrl, line.replayBoard, line.replayRank, line.game.headless,
                                       line.replaySpeed, std::cout, std::cerr);
    if (line.action == CommandLine::Action::Replay)
        return RunReplayCommand(line.replayFile, line.game.headless, line.replaySpeed, std::cout, std::cerr);
    // Play is the default action, so a command line without a subcommand ends up here.
    return Play(line);
}

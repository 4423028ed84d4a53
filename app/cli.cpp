#include "cli.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <iostream>

#include "content/level_check.h"
#include "content/levels.h"
#include "game_app.h"
#include "platform/local_games.h"
#include "platform/settings.h"

namespace {

constexpr int kBadCommandLine = 2;

int SettingsCommand(const std::string& verb, const std::string& key, const std::string& value, bool asInt,
                    std::filesystem::path dataDir) {
    if (dataDir.empty()) dataDir = DefaultDataDir();
    auto store = OpenSettings(dataDir);
    if (verb == "list") {
        for (const auto& e : store->List())
            std::cout << e.key << '\t' << (e.isText ? "text" : "int") << '\t' << e.value << '\n';
        return 0;
    }
    if (verb == "get") {
        for (const auto& e : store->List())
            if (e.key == key) {
                std::cout << e.value << '\n';
                return 0;
            }
        return 1;
    }
    if (asInt) {
        int number = 0;
        auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
        if (ec != std::errc{} || ptr != value.data() + value.size()) {
            std::cerr << "skyrocket: " << value << " is not a 32-bit integer\n";
            return kBadCommandLine;
        }
        store->SetInt(key, number);
    } else {
        store->SetString(key, value);
    }
    return 0;
}

}  // namespace

int RunCommandLine(int argc, char** argv) {
    CLI::App app{"Skyrocket: steer a festival rocket up through the obstacles to the finish."};
    app.set_version_flag("--version", std::string("skyrocket ") + SKY_VERSION);

    GameOptions options;
    std::string dataDir, gamesDir, signin = "accept", script, logFile, screenshot;
    std::uint64_t seed = 0;
    long frames = 0;
    app.add_flag("--headless", options.headless, "the same game without window or sound device");
    app.add_option("--data-dir", dataDir, "the per-user data folder");
    app.add_option("--games-dir", gamesDir, "where the embedded games service keeps its account");
    app.add_option("--signin", signin, "the embedded games service's answer to sign-in")
        ->check(CLI::IsMember({"accept", "refuse"}));
    auto* seedOpt = app.add_option("--seed", seed, "seed of the engine's random source");
    auto* scriptOpt = app.add_option("--script", script, "input commands; headless, the run ends with the script");
    auto* framesOpt = app.add_option("--frames", frames, "headless: stop after N frames")->check(CLI::NonNegativeNumber);
    auto* logOpt = app.add_option("--log", logFile, "append the debug log to FILE");
    auto* shotOpt = app.add_option("--screenshot", screenshot, "after the run, draw the last frame into FILE as PNG");
    bool noEffects = false;
    app.add_flag("--no-effects", noEffects,
                 "draw without the effects around the rules (star field, trail, shake, debris, panels coming in)");

    auto* settingsCmd = app.add_subcommand("settings", "read and change the stored settings");
    std::string settingsDataDir, key, value;
    bool asInt = false;
    settingsCmd->require_subcommand(1);
    auto* list = settingsCmd->add_subcommand("list", "every stored key, its kind and value");
    auto* get = settingsCmd->add_subcommand("get", "the value under KEY; exit 1 if absent");
    get->add_option("KEY", key)->required();
    auto* set = settingsCmd->add_subcommand("set", "store VALUE under KEY");
    set->add_option("KEY", key)->required();
    set->add_option("VALUE", value)->required();
    set->add_flag("--int", asInt, "store an integer");
    for (auto* sub : {list, get, set}) sub->add_option("--data-dir", settingsDataDir, "the per-user data folder");
    settingsCmd->add_option("--data-dir", settingsDataDir, "the per-user data folder");

    auto* gamesCmd = app.add_subcommand("games", "the embedded games service");
    gamesCmd->require_subcommand(1);
    auto* dump = gamesCmd->add_subcommand("dump", "print the local account as JSON");
    std::string dumpDataDir, dumpGamesDir;
    dump->add_option("--data-dir", dumpDataDir, "the per-user data folder");
    dump->add_option("--games-dir", dumpGamesDir, "the games service's folder");

    auto* levelsCmd = app.add_subcommand("levels", "the levels file");
    levelsCmd->require_subcommand(1);
    auto* verify = levelsCmd->add_subcommand("verify", "fly every level with the built-in pilot");
    int level = 0;
    std::string difficulty;
    auto* levelOpt = verify->add_option("--level", level, "only this level")->check(CLI::Range(1, 48));
    auto* difficultyOpt =
        verify->add_option("--difficulty", difficulty, "only this difficulty")->check(CLI::IsMember({"EASY", "NORMAL"}));

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        int code = app.exit(e);
        return code == 0 ? 0 : kBadCommandLine;
    }

    if (settingsCmd->parsed()) {
        std::string verb = list->parsed() ? "list" : get->parsed() ? "get" : "set";
        return SettingsCommand(verb, key, value, asInt, settingsDataDir.empty() ? dataDir : settingsDataDir);
    }
    if (dump->parsed()) {
        std::filesystem::path dir = DefaultDataDir();
        for (const std::string* choice : {&dataDir, &gamesDir, &dumpDataDir, &dumpGamesDir})
            if (!choice->empty()) dir = *choice;  // the later in this list wins
        std::cout << DumpLocalGames(dir) << '\n';
        return 0;
    }
    // A levels file that does not load stops the game and the level check before they start.
    if (const LevelsLoad& levels = GameLevels(); !levels.Ok()) {
        std::cerr << levels.error << "\n";
        return 1;
    }
    if (verify->parsed()) {
        std::optional<int> onlyLevel;
        std::optional<std::string> onlyDifficulty;
        if (*levelOpt) onlyLevel = level;
        if (*difficultyOpt) onlyDifficulty = difficulty;
        return VerifyLevels(onlyLevel, onlyDifficulty, std::cout);
    }

    options.dataDir = dataDir;
    options.gamesDir = gamesDir;
    options.acceptSignIn = signin == "accept";
    if (*seedOpt) options.seed = seed;
    if (*scriptOpt) options.script = script;
    if (*framesOpt) options.frames = frames;
    if (*logOpt) options.logFile = logFile;
    if (*shotOpt) options.screenshot = screenshot;
    options.effects = !noEffects;
    if (options.script && !options.headless) {
        std::cerr << "skyrocket: --script plays headless only; add --headless\n";
        return kBadCommandLine;
    }
    try {
        GameApp game(options);
        return game.Run();
    } catch (const std::exception& e) {
        std::cerr << "skyrocket: " << e.what() << "\n";
        return 1;
    }
}

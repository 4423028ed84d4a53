// Feeds arbitrary arguments to the command line's reader (each NUL ends one argument): it reads
// them into a consistent choice or gives exit code 0 or 2, never crashes, and runs nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "cli.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> args{"skyrocket"};
    std::string arg;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == '\0') {
            args.push_back(arg);
            arg.clear();
        } else {
            arg += static_cast<char>(data[i]);
        }
    }
    if (!arg.empty()) args.push_back(arg);
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());

    std::ostringstream out, err;
    auto parsed = ParseCommandLine(static_cast<int>(argv.size()), argv.data(), out, err);
    if (const int* code = std::get_if<int>(&parsed)) {
        if (*code != 0 && *code != 2) std::abort();
        if (*code == 2 && err.str().empty()) std::abort();  // a refused line always says why
        return 0;
    }
    const CommandLine& line = std::get<CommandLine>(parsed);
    if (line.game.frames && *line.game.frames < 0) std::abort();
    if (line.game.seed.has_value() != line.seedGiven) std::abort();
    if (line.action == CommandLine::Action::Settings && line.settingsVerb != "list" &&
        line.settingsVerb != "get" && line.settingsVerb != "set")
        std::abort();
    if (line.onlyLevel && (*line.onlyLevel < 1 || *line.onlyLevel > 48)) std::abort();
    // The account commands always name a server, and a game against one has no games folder.
    if ((line.action == CommandLine::Action::AccountLinkCode || line.action == CommandLine::Action::AccountLink) &&
        !line.gamesUrl)
        std::abort();
    if (line.game.gamesUrl && !line.game.gamesDir.empty()) std::abort();
    return 0;
}

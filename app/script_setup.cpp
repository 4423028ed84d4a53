/*
 * Plays a second script as a complete headless game before the calling script's own, so that what
 * it leaves in the shared games folder is there for the main run. Its other data lives in a
 * scratch folder that goes when the function returns. A script that cannot be used gives 2, a
 * missing scratch folder 1, otherwise the game's own code is passed on.
 */
#include "script_setup.h"

#include <stdlib.h>

#include <iostream>
#include <system_error>

namespace {

/// A fresh folder under the system's temporary folder, removed with everything in it.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "skyrocket-device-XXXXXX").string();
        // mkdtemp writes the final name into the string; on failure the path stays empty, which
        // the user of the class must test.
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace

int PlayOtherDevice(const Script& script, const GameOptions& options) {
    if (!script.setUp.device) return 0;
    const std::string here = ScriptPlace(script.file, script.setUp.deviceLine);
    std::filesystem::path file = *script.setUp.device;
    if (file.is_relative()) file = script.file.parent_path() / file;
    const std::string failed = here + ": the other device's script " + file.string() + " did not pass\n";
    ScriptLoad load = LoadScript(file);
    // Handled as a load failure. It also stops a script that names itself.
    if (load.script && load.script->setUp.device) {
        load.error = ScriptPlace(file, load.script->setUp.deviceLine) +
                     ": a script played on the other device cannot name a device of its own";
        load.script.reset();
    }
    if (!load.script) {
        std::cerr << load.error << "\n" << failed;
        return 2;
    }
    ScratchFolder data;
    if (data.Path().empty()) {
        std::cerr << here << ": no folder could be made for the other device\n";
        return 1;
    }
    GameOptions device;
    device.headless = true;
    device.dataDir = data.Path();
    device.gamesDir = !options.gamesDir.empty()  ? options.gamesDir
                      : !options.dataDir.empty() ? options.dataDir
                                                 : DefaultDataDir();
    device.seed = load.script->setUp.seed ? load.script->setUp.seed : options.seed;
    device.acceptSignIn = load.script->setUp.acceptSignIn.value_or(true);
    // Moved only now, as the seed and sign-in above are read from it.
    device.script = std::make_shared<const Script>(std::move(*load.script));
    int code = PlayGame(device);
    if (code != 0) std::cerr << failed;
    return code;
}

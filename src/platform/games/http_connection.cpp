/*
 * Finds the connection module on disk, loads it and opens connections through the one function it
 * exports. The outcome of Load, an entry point or a reason, is kept for the whole run, so a failed
 * load is not tried again and later calls report the same reason.
 */
#include "platform/games/http_connection.h"

#include <dlfcn.h>

#include <filesystem>
#include <mutex>
#include <system_error>

namespace fs = std::filesystem;

namespace {

using OpenFunction = HttpConnection* (*)(const HttpConnection::Options&);

constexpr const char* kModuleName = "skyrocket-http.so";

struct Module {
    OpenFunction open = nullptr;
    std::string problem;
};

Module Load() {
    std::error_code ec;
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return {nullptr, "cannot tell where the game is (" + ec.message() + ")"};
    const fs::path beside = program.parent_path() / kModuleName;
    const fs::path installed = program.parent_path() / ".." / "lib" / "skyrocket" / kModuleName;
    std::string tried;
    // A file that fails to load does not end the search; the last failure's reason is the one
    // kept.
    for (const fs::path& file : {beside, installed}) {
        if (!fs::exists(file, ec)) continue;
        // Loaded once for the whole run and never unloaded: connections may outlive any caller.
        void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            tried = dlerror();
            continue;
        }
        if (auto open = reinterpret_cast<OpenFunction>(dlsym(handle, "SkyrocketOpenHttpConnection"))) return {open, {}};
        tried = file.string() + " has no connection to open";
    }
    // Still empty here means that neither file exists.
    if (tried.empty()) tried = "no " + std::string(kModuleName) + " beside the game or in its lib/skyrocket folder";
    return {nullptr, "the games server's connection module cannot be loaded: " + tried};
}

}  // namespace

std::unique_ptr<HttpConnection> OpenHttpConnection(const HttpConnection::Options& options, std::string& error) {
    static std::once_flag once;
    static Module module;
    // Callers from several threads wait here for the one load to finish.
    std::call_once(once, [] { module = Load(); });
    if (!module.open) {
        error = module.problem;
        return nullptr;
    }
    return std::unique_ptr<HttpConnection>(module.open(options));
}

/*
 * Runs xdg-mime as a child process, collects its standard output through a pipe and takes a
 * non-empty answer as proof of a handler. The constructor's thread asks for one scheme after
 * another and adds each hit to a list under the mutex, which Has reads under the same mutex. The
 * destructor waits for that thread, so it can take as long as the remaining queries.
 */
#include "platform/sdl/link_handlers.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

extern char** environ;

std::string DefaultLinkHandler(const std::string& scheme) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::string mime = "x-scheme-handler/" + scheme;
    std::array<char*, 5> argv{const_cast<char*>("xdg-mime"), const_cast<char*>("query"),
                              const_cast<char*>("default"), mime.data(), nullptr};
    pid_t child = -1;
    const int spawned = posix_spawnp(&child, "xdg-mime", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The child has its own copy of the write end; while this one stayed open, the read loop below
    // would never see the end of the output.
    close(out[1]);
    std::string answer;
    if (spawned == 0) {
        char buffer[256];
        for (;;) {
            const ssize_t n = read(out[0], buffer, sizeof buffer);
            if (n > 0) {
                // Past 4096 bytes the output is still read but dropped, so the child cannot block
                // on a full pipe.
                if (answer.size() < 4096) answer.append(buffer, static_cast<std::size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            break;
        }
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) answer.clear();
    }
    close(out[0]);
    while (!answer.empty() && (answer.back() == '\n' || answer.back() == ' ')) answer.pop_back();
    return answer;
}

// The thread is the last member, so the mutex and the list exist before it starts.
LinkHandlers::LinkHandlers(std::vector<std::string> schemes)
    : asker_([this, schemes = std::move(schemes)] {
          for (const std::string& scheme : schemes) {
              if (DefaultLinkHandler(scheme).empty()) continue;
              std::lock_guard lock(mutex_);
              found_.push_back(scheme);
          }
      }) {}

LinkHandlers::~LinkHandlers() {
    if (asker_.joinable()) asker_.join();
}

bool LinkHandlers::Has(std::string_view scheme) const {
    std::lock_guard lock(mutex_);
    return std::find(found_.begin(), found_.end(), scheme) != found_.end();
}

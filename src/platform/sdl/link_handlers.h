// Which kinds of link the desktop has a program for, asked once in the background: the game's
// store link is only worth opening where something answers it.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

/// Asks the desktop (xdg-mime) for the default program of each scheme's links, on a thread of its
/// own; until an answer has come a scheme counts as having none.
class LinkHandlers {
public:
    explicit LinkHandlers(std::vector<std::string> schemes);
    ~LinkHandlers();
    LinkHandlers(const LinkHandlers&) = delete;
    LinkHandlers& operator=(const LinkHandlers&) = delete;

    /// Whether the desktop named a program for links of this scheme.
    bool Has(std::string_view scheme) const;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> found_;
    std::thread asker_;
};

/// The desktop's default program for links of the scheme (its .desktop file's name), or empty
/// when there is none or xdg-mime cannot be run. Waits for xdg-mime.
std::string DefaultLinkHandler(const std::string& scheme);

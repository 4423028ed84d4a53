// Sign-in to the online games service: the client's one-time set-up and the sign-in routine.
#pragma once

#include <functional>
#include <string>

#include "platform/engine/engine.h"

/// Lives on the hub's object: configures the games client at start-up and signs the player in;
/// a successful sign-in loads the cloud save.
class GPGInit : public Behaviour {
public:
    /// What the screen says when a sign-in was refused or could not reach the service.
    static constexpr const char* kSignInFailedNotice = "Sign-in failed: playing offline";

    /// Starts the sign-in routine on this behaviour; initConfig also configures the client first.
    void LoginToGooglePlayServices(bool initConfig);

    /// The start-up step: hides the sign-in button and signs in with the client's set-up.
    void OnStarted() override;

private:
    /// The timed sign-in: set-up one frame after the start, the request one frame later.
    Routine SocialLogin(bool initConfig);
    /// Configures the client (saved games on, its own debug logging off) and activates it.
    void InitGPGConfiguration();
    /// The answer to a sign-in request.
    void playAuthenticate(bool success);
    void playerAuthenticated();
    void playerFailedToAuthenticate(const std::string& error);
    void playerLoggedOut();

    // Kept as the game declares them; nothing reads them after construction.
    [[maybe_unused]] bool mAuthOnStart = true;
    [[maybe_unused]] bool mInMatch = false;
    std::function<void(bool)> mAuthCallback;
};

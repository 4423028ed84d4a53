#include "services/gpg_init.h"

#include <cstdint>
#include <stdexcept>

#include "platform/base/log.h"
#include "platform/games/games_client.h"
#include "services/games_notices.h"
#include "services/gpg_services.h"
#include "ui/gui_manager.h"

namespace {

/// The screen manager when it is there; unlike Instance, never creates one.
GUIManager* ExistingGui() {
    if (!Engine::HasCurrent() || !Engine::Current().FindObjectOfType<GUIManager>()) return nullptr;
    return GUIManager::Instance();
}

/// The screen manager's sign-in button; throws when the menus are not there, so that the start-up
/// step can tell that it failed.
SceneObject& LoginButton() {
    GUIManager* gui = ExistingGui();
    if (!gui || !gui->gpgLoginButton) throw std::runtime_error("no sign-in button");
    return *gui->gpgLoginButton;
}

/// Shows or hides a menu object of the screen manager; a missing one is left alone.
void SetShown(SceneObject* GUIManager::*button, bool shown) {
    GUIManager* gui = ExistingGui();
    if (gui && gui->*button) (gui->*button)->SetActive(shown);
}

}  // namespace

void GPGInit::OnStarted() {
    try {
        LoginButton().SetActive(false);  // a sign-in attempt is under way
        StartRoutine(SocialLogin(true));
    } catch (const std::exception&) {
        Log::Info("something went wrong during sign-in");
    }
}

void GPGInit::LoginToGooglePlayServices(bool initConfig) {
    StartRoutine(SocialLogin(initConfig));
}

Routine GPGInit::SocialLogin(bool initConfig) {
    co_await NextFrame{};
    if (initConfig) InitGPGConfiguration();
    co_await NextFrame{};
    // The routine ends with the request; the answer comes on a later frame, when this behaviour
    // may be gone with its run.
    const std::uint64_t run = GetEngine().RunId();
    SceneObject* object = &Object();
    Games().SignIn([this, run, object](bool success) {
        if (!Engine::HasCurrent() || Engine::Current().RunId() != run || !Engine::Current().Alive(object)) return;
        playAuthenticate(success);
    });
}

void GPGInit::InitGPGConfiguration() {
    GamesClient& client = Games();
    client.Initialize(GamesConfig{.savedGames = true});
    client.SetDebugLogging(false);
    client.Activate();
}

void GPGInit::playAuthenticate(bool success) {
    if (success) {
        SetShown(&GUIManager::gpgLoginButton, false);
        GPGServices::Instance().LoadFromCloud();
    } else {
        SetShown(&GUIManager::gpgLoginButton, true);
        if (GamesNotices* notices = GamesNotices::Find()) notices->Show(kSignInFailedNotice);
    }
}

void GPGInit::playerAuthenticated() {
    SetShown(&GUIManager::showLeaderboardButton, true);
    SetShown(&GUIManager::showAchievementsButton, true);
}

void GPGInit::playerFailedToAuthenticate(const std::string& /*error*/) {
    SetShown(&GUIManager::showAchievementsButton, false);
    SetShown(&GUIManager::showLeaderboardButton, false);
}

void GPGInit::playerLoggedOut() {
    SetShown(&GUIManager::gpgLoginButton, true);
    SetShown(&GUIManager::showAchievementsButton, false);
    SetShown(&GUIManager::showLeaderboardButton, false);
}

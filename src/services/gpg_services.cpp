// The games-service facade: sign-in state, scores, achievements and the service's two screens.
#include "services/gpg_services.h"

#include "platform/base/log.h"
#include "platform/engine/engine.h"
#include "replay/replay_keeper.h"
#include "services/gpgs_ids.h"
#include "ui/gui_manager.h"

// Defined in the order they are set: the instance first, then the file name and the identifiers.
// All are set when the program starts, so the first read of any of them already finds its value.
GPGServices* GPGServices::sInstance = new GPGServices();
std::string GPGServices::CLOUD_FILENAME = "dizodaruzide";
std::string GPGServices::attempts50 = GPGSIds::achievement_never_give_up;
std::string GPGServices::attempts2 = GPGSIds::achievement_that_was_easy;
std::string GPGServices::attempts10 = GPGSIds::achievement_almost_a_decade;
std::string GPGServices::attempts100 = GPGSIds::achievement_spider_in_me;
std::string GPGServices::attempts1 = GPGSIds::achievement_just_got_lucky;
std::string GPGServices::TarvelChamp_LB = GPGSIds::leaderboard_tarvel_champion;
std::string GPGServices::MarathonChamp_LB = GPGSIds::leaderboard_marathon_1__17;
std::string GPGServices::Marathon17_32_LB = GPGSIds::leaderboard_marathon_17__32;
std::string GPGServices::Marathon33_48_LB = GPGSIds::leaderboard_marathon_33__48;
std::string GPGServices::TarvelCasualChamp_LB = GPGSIds::leaderboard_tarvel_champion__easy;
std::string GPGServices::MarathonCasualChamp_LB = GPGSIds::leaderboard_marathon__easy;

GPGServices::GPGServices() = default;

GPGServices& GPGServices::Instance() {
    return *sInstance;
}

bool GPGServices::Authenticated() const {
    return Games().IsSignedIn();
}

void GPGServices::LoginToGPG() {
    Games().SignIn([](bool success) {
        // The answer comes on a later frame, when the menus may be gone.
        GUIManager* gui = Engine::HasCurrent() ? Engine::Current().FindObjectOfType<GUIManager>() : nullptr;
        if (gui && gui->gpgLoginButton) gui->gpgLoginButton->SetActive(!success);
    });
}

void GPGServices::SubmitScoreToGPG(const std::string& LB_ID, std::int32_t score) {
    if (!Authenticated()) return;
    if (std::shared_ptr<const Replay> flight = FlightOfHeight(LB_ID, score)) {
        Games().ReportScoreWithReplay(static_cast<std::int64_t>(score), LB_ID, WriteReplay(*flight),
                                      &GPGServices::onScoreSubmited);
        return;
    }
    Games().ReportScore(static_cast<std::int64_t>(score), LB_ID, &GPGServices::onScoreSubmited);
}

std::shared_ptr<const Replay> GPGServices::FlightOfHeight(const std::string& LB_ID, std::int32_t score) {
    const bool marathonBoard = LB_ID == MarathonChamp_LB || LB_ID == Marathon17_32_LB ||
                               LB_ID == Marathon33_48_LB || LB_ID == MarathonCasualChamp_LB;
    if (!marathonBoard) return nullptr;
    // The recorder hands a marathon's flight to the keeper as the game becomes MARATHON_OVER,
    // before the controller reports its height: the flight just flown is the one that climbed it.
    std::shared_ptr<const Replay> flight = Replays().JustFlown();
    if (!flight || flight->mode != Replay::Mode::Marathon || flight->ending.height != score) return nullptr;
    return flight;
}

void GPGServices::onScoreSubmited(bool success) {
    Log::Info(success ? "Submit Score for Leaderboard success!" : "Submit Score for Leaderboard Failed!");
}

void GPGServices::ShowLeaderboardUI() {
    if (Authenticated()) Games().ShowLeaderboards();
}

void GPGServices::ShowAchievementsUI() {
    if (Authenticated()) Games().ShowAchievements();
}

void GPGServices::UnlockAchievement(const std::string& AchievementID) {
    if (!Authenticated()) return;
    Games().ReportProgress(AchievementID, 100.0,
                           [AchievementID](bool) { Log::Info("Unlocked Achievement: " + AchievementID); });
}

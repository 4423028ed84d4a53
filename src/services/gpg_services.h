// The game's gateway to the online games service: sign-in state, scores, achievements, cloud save.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/games/games_client.h"
#include "services/progress_save.h"

struct Replay;

/// A plain object with one instance, created on first use and kept until the process ends.
class GPGServices {
public:
    /// The cloud record: how many levels of each stage are open.
    struct CLOUDDATA {
        std::int32_t levelsUnlocked = 0;
        std::int32_t levels2Unlocked = 0;
        std::int32_t levels3Unlocked = 0;
        std::int32_t CoinsTotal = 0;
        friend bool operator==(const CLOUDDATA&, const CLOUDDATA&) = default;
    };

    /// The one instance; never absent, never a second one.
    static GPGServices& Instance();

    static std::string attempts50;
    static std::string attempts2;
    static std::string attempts10;
    static std::string attempts100;
    static std::string attempts1;
    static std::string TarvelChamp_LB;
    static std::string MarathonChamp_LB;
    static std::string Marathon17_32_LB;
    static std::string Marathon33_48_LB;
    static std::string TarvelCasualChamp_LB;
    static std::string MarathonCasualChamp_LB;

    CLOUDDATA cloudData;

    /// Whether the games client reports the local player as signed in.
    bool Authenticated() const;
    /// Always false: nothing sets it.
    bool Authenticating() const { return mAuthenticating; }
    /// Starts an interactive sign-in; its answer shows or hides the menu's sign-in button.
    void LoginToGPG();
    /// Reports the score to the leaderboard when signed in, a marathon height with the replay of
    /// its flight; the answer is logged.
    void SubmitScoreToGPG(const std::string& LB_ID, std::int32_t score);
    /// Opens the service's leaderboards screen when signed in.
    void ShowLeaderboardUI();
    /// Opens the service's achievements screen when signed in.
    void ShowAchievementsUI();
    /// Reports the achievement as complete when signed in; the answer is logged.
    void UnlockAchievement(const std::string& AchievementID);

    // The cloud save (cloud_save.cpp).
    void SaveToCloud();
    void LoadFromCloud();

private:
    GPGServices();
    /// The marathon flight just flown when it climbed `score` and the board is a marathon's; else null.
    static std::shared_ptr<const Replay> FlightOfHeight(const std::string& LB_ID, std::int32_t score);
    /// The answer to a score report.
    static void onScoreSubmited(bool success);
    void SavedGameOpened(bool saving, GamesStatus status, SavedGameHandle game);
    void SavedGameLoaded(bool saving, GamesStatus status, const std::vector<std::uint8_t>& data);
    void ProcessCloudData(bool saving, const std::vector<std::uint8_t>& data);
    /// Opens locally what the cloud's record has more of, per stage; writes nothing.
    void Merge(const CLOUDDATA& cloud);
    void PopulateGameDataForCloud();
    void CommitDataToCloud();
    void SavedGameWritten(GamesStatus status, SavedGameHandle game);

    static GPGServices* sInstance;
    static std::string CLOUD_FILENAME;
    bool mSaving = false;
    SavedGameHandle currentGame;
    bool mAuthenticating = false;
    /// Commits in a row that found the saved game changed elsewhere; past the most, the save
    /// gives up until the next won level.
    static constexpr int kMostConflicts = 3;
    int conflicts_ = 0;
    /// The game's own saved game of every level's result, saved and loaded with the cloud record.
    ProgressSave progress_;
};

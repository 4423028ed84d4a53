// The embedded local games service: one local player account kept in a folder, answered a frame later.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/games_client.h"

/// One local player's account as stored: what the dump prints and the overlays show.
struct LocalAccount {
    struct Leaderboard {
        std::int64_t best = 0;
        int submissions = 0;
    };
    struct Achievement {
        int reports = 0;
        double progress = 0;  // the highest percentage reported
    };
    struct SavedGame {
        std::vector<std::uint8_t> data;
        std::string description;
        std::int64_t playedTimeMs = 0;
        bool hasCover = false;
    };
    std::map<std::string, Leaderboard> leaderboards;
    std::map<std::string, Achievement> achievements;
    std::map<std::string, SavedGame> savedGames;
};

/// Which of the service's screens is over the game.
enum class LocalGamesScreen { None, Leaderboards, Achievements };

/// The screens asked for so far; the window build draws the open one as an overlay.
struct LocalGamesScreens {
    int leaderboardsAsked = 0;
    int achievementsAsked = 0;
    LocalGamesScreen open = LocalGamesScreen::None;  // opens only while signed in
};

/// The local service over gamesDir/games.db. Each process opens its own connection, so two
/// game processes sharing one folder see each other's writes.
class LocalGames final : public GamesClient {
public:
    /// Opens (or creates) the account in gamesDir; acceptSignIn is the answer to every sign-in.
    LocalGames(const std::filesystem::path& gamesDir, bool acceptSignIn);
    ~LocalGames() override;
    LocalGames(const LocalGames&) = delete;
    LocalGames& operator=(const LocalGames&) = delete;

    void Initialize(const GamesConfig& config) override;
    void SetDebugLogging(bool on) override;
    void Activate() override;
    bool IsSignedIn() const override;
    void SignIn(std::function<void(bool)> done) override;
    void ReportScore(std::int64_t score, const std::string& leaderboardId,
                     std::function<void(bool)> done) override;
    void LoadPlayerScore(const std::string& leaderboardId,
                         std::function<void(bool, std::optional<std::int64_t>)> done) override;
    void ReportProgress(const std::string& achievementId, double percent,
                        std::function<void(bool)> done) override;
    void ShowLeaderboards() override;
    void ShowAchievements() override;
    void OpenSavedGame(const std::string& name, DataSource source, ConflictPolicy policy,
                       std::function<void(GamesStatus, SavedGameHandle)> done) override;
    void ReadSavedGame(SavedGameHandle game,
                       std::function<void(GamesStatus, std::vector<std::uint8_t>)> done) override;
    void CommitSavedGame(SavedGameHandle game, const SavedGameUpdate& update, std::vector<std::uint8_t> data,
                         std::function<void(GamesStatus, SavedGameHandle)> done) override;
    void Pump() override;

    /// The screens asked for and the one that is open.
    const LocalGamesScreens& Screens() const;
    /// Closes the open screen (its close button in the window build).
    void CloseScreen();
    /// The account as stored now; empty when the store could not be opened.
    LocalAccount Account() const;

private:
    struct Store;
    void Debug(const std::string& text) const;

    std::unique_ptr<Store> store_;
    PendingCompletions pending_;
    GamesConfig config_;
    LocalGamesScreens screens_;
    bool acceptSignIn_;
    bool initialized_ = false;
    bool debugLogging_ = false;
    bool active_ = false;
    bool signedIn_ = false;
};

/// Opens the local service on gamesDir (see LocalGames).
std::unique_ptr<LocalGames> OpenLocalGames(const std::filesystem::path& gamesDir, bool acceptSignIn);

/// The account in gamesDir as one compact JSON object:
/// {"leaderboards":{ID:{"best":N,"submissions":N}},"achievements":{ID:{"reports":N}},
///  "savedGames":{NAME:{"data":TEXT,"description":TEXT,"playedTimeMs":N,"hasCover":BOOL}}}.
/// A missing or unreadable account prints as empty (unreadable also logs an error).
std::string DumpLocalGames(const std::filesystem::path& gamesDir);

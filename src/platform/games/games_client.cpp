/*
 * Provides the client that is in force when no other has been chosen, and the pointer that says
 * which one is. A request that has a completion is queued and answered as refused by a later Pump,
 * so callers go through the same delayed path as with a working service. Games() gives the client
 * set through UseGames or else a shared offline one, while MakeOfflineGames builds separate ones
 * with queues of their own.
 */
#include "platform/games/games_client.h"

#include <utility>

namespace {

/// The client before one is chosen: nobody is signed in and every request is refused, a frame later.
class OfflineGames final : public GamesClient {
public:
    void Initialize(const GamesConfig&) override {}
    void SetDebugLogging(bool) override {}
    void Activate() override {}
    bool IsSignedIn() const override { return false; }
    void SignIn(std::function<void(bool)> done) override { pending_.Refuse(std::move(done)); }
    void ReportScore(std::int64_t, const std::string&, std::function<void(bool)> done) override {
        pending_.Refuse(std::move(done));
    }
    void LoadPlayerScore(const std::string&,
                         std::function<void(bool, std::optional<std::int64_t>)> done) override {
        // Refuse deduces the extra arguments from the completion's type and passes a default value
        // for each: here done(false, nullopt), for the board reads below done(false, {}).
        pending_.Refuse(std::move(done));
    }
    void LoadTopScores(const std::string&, int,
                       std::function<void(bool, std::vector<LeaderboardEntry>)> done) override {
        pending_.Refuse(std::move(done));
    }
    void LoadPlayerCenteredScores(const std::string&, int,
                                  std::function<void(bool, std::vector<LeaderboardEntry>)> done) override {
        pending_.Refuse(std::move(done));
    }
    void ReportProgress(const std::string&, double, std::function<void(bool)> done) override {
        pending_.Refuse(std::move(done));
    }
    void LoadAchievements(std::function<void(bool, std::vector<AchievementState>)> done) override {
        pending_.Refuse(std::move(done));
    }
    void ShareFlight(int, const std::string&, std::string, std::function<void(bool)> done) override {
        pending_.Refuse(std::move(done));
    }
    void LoadLeaderFlight(const std::string&, int, const std::string&,
                          std::function<void(bool, std::string)> done) override {
        pending_.Refuse(std::move(done));
    }
    void OnAchievementUnlocked(std::function<void(const std::string&)>) override {}
    void LoadPlayerName(std::function<void(bool, std::string)> done) override {
        pending_.Refuse(std::move(done));
    }
    void SetPlayerName(const std::string&, std::function<void(bool)> done) override { pending_.Refuse(std::move(done)); }
    void ShowLeaderboards() override {}
    void ShowAchievements() override {}
    void OpenSavedGame(const std::string&, DataSource, ConflictPolicy,
                       std::function<void(GamesStatus, SavedGameHandle)> done) override {
        // These completions take a GamesStatus first rather than a bool, so Refuse does not fit
        // them. An empty done is skipped because calling an empty std::function throws.
        pending_.Post([done = std::move(done)] {
            if (done) done(GamesStatus::AuthenticationError, nullptr);
        });
    }
    void ReadSavedGame(SavedGameHandle,
                       std::function<void(GamesStatus, std::vector<std::uint8_t>)> done) override {
        pending_.Post([done = std::move(done)] {
            if (done) done(GamesStatus::AuthenticationError, {});
        });
    }
    void CommitSavedGame(SavedGameHandle game, const SavedGameUpdate&, std::vector<std::uint8_t>,
                         std::function<void(GamesStatus, SavedGameHandle)> done) override {
        // The queued work keeps the handle alive and gives it back, as GamesClient promises for a
        // failed commit.
        pending_.Post([game = std::move(game), done = std::move(done)] {
            if (done) done(GamesStatus::AuthenticationError, game);
        });
    }
    void Pump() override { pending_.Run(); }
    // Run empties the queue before it starts the work, so inside a completion this sees only
    // requests made since that Pump began.
    bool Busy() const override { return !pending_.Empty(); }

private:
    PendingCompletions pending_;
};

GamesClient* chosenGames = nullptr;

}  // namespace

const char* StatusName(GamesStatus status) {
    switch (status) {
        case GamesStatus::Success:
            return "Success";
        case GamesStatus::TimeoutError:
            return "TimeoutError";
        case GamesStatus::InternalError:
            return "InternalError";
        case GamesStatus::AuthenticationError:
            return "AuthenticationError";
        case GamesStatus::BadInputError:
            return "BadInputError";
        case GamesStatus::ConflictError:
            return "ConflictError";
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // can warn when a new status lacks its case.
    return "InternalError";
}

GamesClient& Games() {
    // Built on the first call and kept until the program ends. Refusals queued here before another
    // client is chosen stay queued until this one is pumped again.
    static OfflineGames offline;
    return chosenGames != nullptr ? *chosenGames : offline;
}

GamesClient* UseGames(GamesClient* client) {
    // The old pointer is returned so that a caller can put it back later.
    return std::exchange(chosenGames, client);
}

std::unique_ptr<GamesClient> MakeOfflineGames() { return std::make_unique<OfflineGames>(); }

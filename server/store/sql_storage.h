// The storage in SQL, one set of statements for both engines.
#pragma once

#include <memory>

#include "server/store/sql_engine.h"
#include "server/store/storage.h"

// Every player, score, achievement and saved game lives behind the engine: the class declares no
// cache or other state beside it. Statements are written with $N parameters, which the SQLite
// engine rewrites to its own form.
class SqlStorage final : public Storage {
public:
    explicit SqlStorage(std::unique_ptr<SqlEngine> engine);

    // The reference points into what this object owns, so it must not outlive the storage.
    SqlEngine& Engine() { return *engine_; }

    void CreatePlayer(const std::string& playerId, const std::string& name, const std::string& secretHash,
                      std::int64_t nowUs) override;
    bool HasCredential(const std::string& playerId, const std::string& secretHash) override;
    void AddSession(const std::string& tokenHash, const std::string& playerId, std::int64_t expiresAtUs,
                    std::int64_t nowUs) override;
    // There is no clock argument here, unlike RedeemLinkCode, so the caller has to compare
    // expiresAtUs with the time itself.
    std::optional<Session> FindSession(const std::string& tokenHash) override;
    std::optional<std::string> PlayerName(const std::string& playerId) override;
    void RenamePlayer(const std::string& playerId, const std::string& name) override;
    void ReplaceLinkCode(const std::string& playerId, const std::string& codeHash,
                         std::int64_t expiresAtUs) override;
    std::optional<std::string> RedeemLinkCode(const std::string& codeHash, const std::string& secretHash,
                                              std::int64_t nowUs) override;

    BestScore SubmitScore(const std::string& board, const std::string& playerId, std::int64_t score,
                          const std::optional<Bytes>& replay, bool verified, std::int64_t nowUs) override;
    std::optional<BoardEntry> EntryOf(const std::string& board, const std::string& playerId) override;
    std::vector<BoardEntry> Top(const std::string& board, int limit) override;
    std::vector<BoardEntry> Around(const std::string& board, const std::string& playerId, int limit) override;
    std::vector<PlayerBoard> BoardsOf(const std::string& playerId) override;
    std::optional<Bytes> ReplayOf(const std::string& board, const std::string& playerId) override;

    AchievementProgress ReportProgress(const std::string& playerId, const std::string& achievement,
                                       double percent, std::int64_t nowUs) override;
    std::vector<AchievementProgress> ProgressOf(const std::string& playerId) override;

    SavedGame LoadSavedGame(const std::string& playerId, const std::string& name) override;
    std::optional<Bytes> SavedGameData(const std::string& playerId, const std::string& name) override;
    std::vector<SavedGameSummary> SavedGamesOf(const std::string& playerId) override;
    // Two devices that both loaded version 3 cannot both write: once the first is stored, 3 is no
    // longer the stored version, and the second gets the stored copy back in `current`.
    SavedGameWriteOutcome WriteSavedGame(const std::string& playerId, const std::string& name,
                                         std::int64_t basedOn, const SavedGameWrite& write,
                                         std::int64_t nowUs) override;

    bool Healthy() override;
    // Asked apart from Healthy because a database on a full disk can still answer reads.
    bool Writable() override;

private:
    // Sole owner: destroying the storage destroys the engine, which for SQLite stops and joins its
    // checkpoint thread.
    std::unique_ptr<SqlEngine> engine_;
};

// What the core keeps and asks for, in the game's own terms. SqlStorage (sql_storage.cpp)
// implements it once, in SQL that both engines run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/base/base64.h"

/// A leaderboard row as the boards show it. Ranks count from 1; ties go to who got there first.
struct BoardEntry {
    std::int64_t rank = 0;
    std::string playerId;
    std::string name;
    std::int64_t score = 0;
    bool hasReplay = false;
    bool verified = false;  // the score check proved it by its replay
};

/// A player's standing on one board.
struct PlayerBoard {
    std::string board;
    std::int64_t best = 0;
    std::int64_t rank = 0;
};

/// A player's best on a board after a submission.
struct BestScore {
    std::int64_t best = 0;
    bool improved = false;  // this submission set it
};

/// A player's progress on one achievement.
struct AchievementProgress {
    std::string id;
    double percent = 0;
    std::optional<std::int64_t> unlockedAtUs;  // when it first reached 100 %
    std::int64_t reports = 0;
};

/// A saved game as stored; a name never written reads as empty at version 0.
struct SavedGame {
    Bytes data;
    std::string description;
    std::int64_t playedTimeMs = 0;
    Bytes cover;  // PNG; empty when there is none
    std::int64_t version = 0;
};

/// A saved game as a list shows it, without its bytes.
struct SavedGameSummary {
    std::string name;
    std::string description;
    std::int64_t playedTimeMs = 0;
    bool hasCover = false;
    std::int64_t version = 0;
};

/// A saved-game write: what replaces the stored copy.
struct SavedGameWrite {
    Bytes data;
    std::string description;
    std::int64_t playedTimeMs = 0;
    std::optional<Bytes> cover;  // nullopt: the stored cover stays
};

/// What a saved-game write came to: written at a new version, or refused with the current copy.
struct SavedGameWriteOutcome {
    bool written = false;
    std::int64_t version = 0;  // the new version when written
    SavedGame current;         // the stored copy when not
};

class Storage {
public:
    virtual ~Storage() = default;

    // --- Players, credentials, sessions, link codes -----------------------------------------
    /// Adds a player with one credential.
    virtual void CreatePlayer(const std::string& playerId, const std::string& name,
                              const std::string& secretHash, std::int64_t nowUs) = 0;
    /// Whether the secret (by its hash) is one of the player's credentials.
    virtual bool HasCredential(const std::string& playerId, const std::string& secretHash) = 0;
    /// Adds a session, dropping the player's expired ones.
    virtual void AddSession(const std::string& tokenHash, const std::string& playerId,
                            std::int64_t expiresAtUs, std::int64_t nowUs) = 0;
    /// The session with this token's hash, expired or not; nullopt for no such session.
    struct Session {
        std::string playerId;
        std::int64_t expiresAtUs = 0;
    };
    virtual std::optional<Session> FindSession(const std::string& tokenHash) = 0;
    /// The player's display name; nullopt for no such player.
    virtual std::optional<std::string> PlayerName(const std::string& playerId) = 0;
    /// Renames the player.
    virtual void RenamePlayer(const std::string& playerId, const std::string& name) = 0;
    /// Makes the code the player's only link code.
    virtual void ReplaceLinkCode(const std::string& playerId, const std::string& codeHash,
                                 std::int64_t expiresAtUs) = 0;
    /// Uses up a link code that has not expired by now and gives its player a new credential;
    /// the player's id, or nullopt (and nothing changes) when there is no such code.
    virtual std::optional<std::string> RedeemLinkCode(const std::string& codeHash,
                                                      const std::string& secretHash, std::int64_t nowUs) = 0;

    // --- Leaderboards ---------------------------------------------------------------------------
    /// Keeps the score when it beats the player's best on the board (with the replay, when the
    /// submission has one, in place of the last best's).
    virtual BestScore SubmitScore(const std::string& board, const std::string& playerId, std::int64_t score,
                                  const std::optional<Bytes>& replay, bool verified, std::int64_t nowUs) = 0;
    /// The player's entry on the board, or nullopt when they have no score there.
    virtual std::optional<BoardEntry> EntryOf(const std::string& board, const std::string& playerId) = 0;
    /// The first `limit` entries.
    virtual std::vector<BoardEntry> Top(const std::string& board, int limit) = 0;
    /// Up to `limit` entries in rank order around the player's own, theirs among them; empty
    /// when they have no score on the board.
    virtual std::vector<BoardEntry> Around(const std::string& board, const std::string& playerId,
                                           int limit) = 0;
    /// The player's standing on every board they have a score on.
    virtual std::vector<PlayerBoard> BoardsOf(const std::string& playerId) = 0;
    /// The replay kept with the player's best on the board.
    virtual std::optional<Bytes> ReplayOf(const std::string& board, const std::string& playerId) = 0;

    // --- Achievements ---------------------------------------------------------------------------
    /// Counts the report and raises the player's progress to percent (progress never goes
    /// down); the state after it.
    virtual AchievementProgress ReportProgress(const std::string& playerId, const std::string& achievement,
                                               double percent, std::int64_t nowUs) = 0;
    /// The player's progress on every achievement they have reported.
    virtual std::vector<AchievementProgress> ProgressOf(const std::string& playerId) = 0;

    // --- Saved games ----------------------------------------------------------------------------
    virtual SavedGame LoadSavedGame(const std::string& playerId, const std::string& name) = 0;
    /// The data alone of a saved game (no cover); nullopt when it was never written.
    virtual std::optional<Bytes> SavedGameData(const std::string& playerId, const std::string& name) = 0;
    /// The player's saved games by name.
    virtual std::vector<SavedGameSummary> SavedGamesOf(const std::string& playerId) = 0;
    /// Writes when basedOn is the stored version (0 for a saved game never written).
    virtual SavedGameWriteOutcome WriteSavedGame(const std::string& playerId, const std::string& name,
                                                 std::int64_t basedOn, const SavedGameWrite& write,
                                                 std::int64_t nowUs) = 0;

    /// Whether the database answers.
    virtual bool Healthy() = 0;
    /// Whether the database takes a write now: a small one, committed, that changes no value.
    virtual bool Writable() = 0;
};

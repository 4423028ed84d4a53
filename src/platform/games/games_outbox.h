// The reports that wait for the games server: scores (with their replays) and achievement progress, kept in
// outbox.db in the data folder until the server has taken them, so that neither a server out of
// reach nor a game that ends first loses one. Sent in the order they were made, across runs too.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/store/store_writer.h"

/// One report for the server.
struct OutboxReport {
    enum class Kind { Score, Progress };
    Kind kind = Kind::Score;
    std::string player;  ///< the player it is for; another player's waits for that player
    std::string id;      ///< the leaderboard or achievement
    std::int64_t score = 0;
    double percent = 0;
    std::string replay;  ///< a score's proof: the bytes of its flight's replay file, or none
};

/// The outbox of one data folder. Add never waits: the report is in memory at once and goes into
/// outbox.db on a background writer, in order. Safe to use from two threads (the game's, which
/// adds, and the client's worker, which sends and removes).
class GamesOutbox {
public:
    /// The file's name in the data folder.
    static constexpr const char* kFileName = "outbox.db";

    /// Starts reading dataDir/outbox.db on the writer's thread; Ready tells when it has. A damaged
    /// file is kept aside (outbox.db.corrupt, ...) and a fresh one starts.
    explicit GamesOutbox(std::filesystem::path dataDir);
    /// Writes what is still queued (up to 30 s), then closes the file.
    ~GamesOutbox();
    GamesOutbox(const GamesOutbox&) = delete;
    GamesOutbox& operator=(const GamesOutbox&) = delete;

    /// Adds a report behind every other; a score also counts as a submission to its board.
    void Add(OutboxReport report);
    /// Whether what the file held is read (or could not be): only then does the first report
    /// waiting stand first.
    bool Ready() const;
    /// The first report waiting for this player, if any. Valid until the next Remove.
    std::shared_ptr<const OutboxReport> Next(const std::string& player) const;
    /// Takes a report out: the server has it, or refused it for good.
    void Remove(const std::shared_ptr<const OutboxReport>& report);
    /// How many reports wait for this player.
    std::size_t Waiting(const std::string& player) const;
    /// How many scores this player has submitted to each board from this data folder.
    std::map<std::string, int> Submissions(const std::string& player) const;

    /// Waits until every change so far is in outbox.db, or until the deadline; empty when it is,
    /// else one line saying what is not.
    std::string Flush(std::chrono::steady_clock::time_point deadline);
    /// Error lines for the owner to log on its own thread.
    std::vector<std::string> TakeNotes();

    /// The submissions counted in dataDir/outbox.db, read without changing anything; empty when
    /// there is no file.
    static std::map<std::string, int> ReadSubmissions(const std::filesystem::path& dataDir, const std::string& player);

private:
    struct Entry;
    class File;

    std::filesystem::path dataDir_;
    mutable std::mutex mutex_;
    std::deque<std::shared_ptr<Entry>> waiting_;  // loaded ones first, then this run's
    std::map<std::pair<std::string, std::string>, int> submissions_;  // (player, board)
    bool ready_ = false;
    std::unique_ptr<File> file_;  // used on the writer's thread only
    std::unique_ptr<StoreWriter> writer_;  // last: its thread stops before the rest goes
};

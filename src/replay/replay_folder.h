// The replays a player keeps: the data folder's replays/, read and written off the game thread.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/store/store_writer.h"
#include "replay/replay_keeper.h"

/// Keeps, for each level and difficulty, the best flight (fewest attempts, then least time in the
/// air) and the last won one, and for each marathon stage and difficulty the highest, as files in
/// one folder. A background writer of its own reads the folder once at the start and writes each
/// file; no frame waits for the disk. A file that does not read as a replay is kept aside
/// (NAME.corrupt, NAME.corrupt.2, ...) with an error logged, as the stores keep damaged files.
class ReplayFolder final : public ReplayKeeper {
public:
    explicit ReplayFolder(std::filesystem::path folder);
    /// Stops the writer; what it still held is abandoned (Flush first).
    ~ReplayFolder() override;

    void Keep(std::shared_ptr<const Replay> flight) override;
    std::shared_ptr<const Replay> JustFlown() const override { return justFlown_; }
    /// The best flight of the level at the difficulty kept in the folder or flown since.
    std::shared_ptr<const Replay> BestOf(int level, Replay::Difficulty difficulty) const override;
    /// Takes in the flights read from the folder and logs what the writer noted.
    void Pump() override;
    /// Every file of the folder that holds a replay, as read at the start and kept since.
    std::vector<KeptReplay> Kept() const override;
    /// A kept file's flight: from memory when it was flown in this run, else read on the writer.
    void Load(const std::string& name, std::function<void(std::shared_ptr<const Replay>)> done) override;

    /// Waits until every file so far is written, or until the deadline; empty when all were, else
    /// one line saying what was not and why.
    std::string Flush(std::chrono::steady_clock::time_point deadline);
    /// Whether the folder has been read.
    bool Loaded() const { return loaded_; }

    const std::filesystem::path& Folder() const { return folder_; }
    /// The file of a level's best flight ("level-07-EASY-best.skyreplay") or last won one.
    static std::string LevelFile(int level, Replay::Difficulty difficulty, bool best);
    /// The file of a marathon stage's best flight ("marathon-1-NORMAL-best.skyreplay").
    static std::string MarathonFile(int stage, Replay::Difficulty difficulty);

private:
    using Key = std::pair<int, Replay::Difficulty>;
    /// Runs on the writer: reads every replay of the folder, keeps damaged ones aside.
    void ReadFolder();
    /// A flight waiting to be written to one file.
    struct Waiting {
        std::shared_ptr<const Replay> flight;
        std::string bytes;
        bool best = false;  // written only when better than the file's own
    };
    /// Hands a file's flight to the writer. A file waits once in its queue: a later flight for it
    /// takes the waiting one's place (the better one, for a best), so the queue never grows past
    /// the number of files however fast flights end.
    void Write(const std::string& name, Waiting waiting);
    /// The writer's job for one file: the flight waiting for it, written (a best only over a worse one).
    StoreWriter::Result WriteWaiting(const std::filesystem::path& file);

    std::filesystem::path folder_;
    std::shared_ptr<const Replay> justFlown_;
    std::map<Key, std::shared_ptr<const Replay>> best_;  // game thread

    /// Notes a flight written to a file of the folder in the list of kept ones.
    void List(const std::string& name, const std::shared_ptr<const Replay>& flight, bool best);

    std::mutex readMutex_;  // the folder as read, handed over to the game thread
    std::vector<std::shared_ptr<const Replay>> read_;
    std::vector<KeptReplay> readKept_;
    bool readDone_ = false;
    std::map<std::string, KeptReplay> kept_;                      // game thread, by file name
    std::map<std::string, std::shared_ptr<const Replay>> flown_;  // game thread: kept in this run
    using Done = std::function<void(std::shared_ptr<const Replay>)>;
    std::vector<std::pair<Done, std::shared_ptr<const Replay>>> answers_;  // game thread, for the next Pump
    std::mutex loadMutex_;  // files read on the writer for Load, for the game thread
    std::vector<std::pair<Done, std::shared_ptr<const Replay>>> readForLoad_;
    std::mutex waitingMutex_;  // the flights waiting for the writer, by file
    std::map<std::filesystem::path, Waiting> waiting_;
    bool loaded_ = false;  // game thread

    StoreWriter writer_;  // last: its thread stops first
};

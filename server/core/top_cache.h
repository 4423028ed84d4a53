// The top of each board as last read, so that the read players ask for most skips the store.
// A better score or a new name through this process drops what it changes at once; what
// another server process ranks shows here within a second.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "server/store/storage.h"

class TopCache {
public:
    using Entries = std::shared_ptr<const std::vector<BoardEntry>>;

    /// The kept top `limit` of the board, unless it is older than the lifetime.
    Entries Find(const std::string& board, int limit, std::int64_t nowUs);
    /// Where the board stands now: take it before reading the store, hand it to Keep after.
    std::uint64_t Generation(const std::string& board);
    /// Keeps entries read from the store, unless the board has changed since `generation`.
    void Keep(const std::string& board, int limit, Entries entries, std::uint64_t generation, std::int64_t nowUs);
    /// Drops what is kept of the board.
    void Changed(const std::string& board);
    /// Drops everything (a player's name shows on every board).
    void ChangedAll();

private:
    struct Kept {
        Entries entries;
        std::int64_t readAtUs;
    };
    struct Board {
        std::uint64_t generation = 0;
        std::map<int, Kept> byLimit;
    };

    static constexpr std::int64_t kLifetimeUs = 1'000'000;
    std::mutex mutex_;
    std::map<std::string, Board, std::less<>> boards_;
};

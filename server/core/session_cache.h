// Live sessions seen lately, so that a request's token does not cost a database read every
// time. A session never changes once opened and nothing ends one early, so a kept session is
// right until it expires; each server process keeps its own.
#pragma once

#include <array>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "server/store/storage.h"

class SessionCache {
public:
    /// The session kept under the token's hash, if any.
    std::optional<Storage::Session> Find(const std::string& tokenHash);
    /// Keeps a session that the store has just given.
    void Keep(const std::string& tokenHash, const Storage::Session& session);

private:
    static constexpr std::size_t kPerShard = 4096;  // 64 K sessions in all, a few MB

    struct Shard {
        std::mutex mutex;
        std::unordered_map<std::string, Storage::Session> sessions;
    };
    Shard& ShardOf(const std::string& tokenHash);

    std::array<Shard, 16> shards_;
};

/*
 * Spreads sessions over shards by hash, each with its own mutex, so that requests with different
 * tokens seldom wait for each other. Expiry is left to the caller: an expired session stays until
 * its shard is cleared.
 */
#include "server/core/session_cache.h"

#include <functional>

SessionCache::Shard& SessionCache::ShardOf(const std::string& tokenHash) {
    return shards_[std::hash<std::string>{}(tokenHash) % shards_.size()];
}

std::optional<Storage::Session> SessionCache::Find(const std::string& tokenHash) {
    Shard& shard = ShardOf(tokenHash);
    std::lock_guard lock(shard.mutex);
    auto found = shard.sessions.find(tokenHash);
    if (found == shard.sessions.end()) return std::nullopt;
    // Copied out under the lock, because another thread may clear the shard right after.
    return found->second;
}

void SessionCache::Keep(const std::string& tokenHash, const Storage::Session& session) {
    Shard& shard = ShardOf(tokenHash);
    std::lock_guard lock(shard.mutex);
    // A full shard starts again: the sessions in use come back with their next request.
    if (shard.sessions.size() >= kPerShard) shard.sessions.clear();
    shard.sessions.insert_or_assign(tokenHash, session);
}

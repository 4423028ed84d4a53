/*
 * Keeps tops by board and limit behind one mutex. After a miss in Find, a reader takes the
 * Generation, reads the store and hands both to Keep; a change in between raises the counter, so
 * the outdated read is not kept.
 */
#include "server/core/top_cache.h"

TopCache::Entries TopCache::Find(const std::string& board, int limit, std::int64_t nowUs) {
    std::lock_guard lock(mutex_);
    auto found = boards_.find(board);
    if (found == boards_.end()) return nullptr;
    auto kept = found->second.byLimit.find(limit);
    if (kept == found->second.byLimit.end() || nowUs - kept->second.readAtUs >= kLifetimeUs) return nullptr;
    // The shared pointer keeps the entries alive for the reader even if the board is dropped
    // meanwhile.
    return kept->second.entries;
}

std::uint64_t TopCache::Generation(const std::string& board) {
    std::lock_guard lock(mutex_);
    // Creates a board not seen before, so that ChangedAll, which walks the boards present, raises
    // its counter too.
    return boards_[board].generation;
}

void TopCache::Keep(const std::string& board, int limit, Entries entries, std::uint64_t generation, std::int64_t nowUs) {
    std::lock_guard lock(mutex_);
    Board& kept = boards_[board];
    // A read that began before the board changed may hold the old standings.
    if (kept.generation != generation) return;
    kept.byLimit.insert_or_assign(limit, Kept{std::move(entries), nowUs});
}

void TopCache::Changed(const std::string& board) {
    std::lock_guard lock(mutex_);
    Board& kept = boards_[board];
    ++kept.generation;
    kept.byLimit.clear();
}

void TopCache::ChangedAll() {
    std::lock_guard lock(mutex_);
    for (auto& [id, kept] : boards_) {
        ++kept.generation;
        kept.byLimit.clear();
    }
}

/*
 * Takes scores in and reads the boards back out. A submission is compared with the stored best,
 * checked, written, and then read again for its rank, while top lists go through a cache that an
 * improved best marks as changed.
 */
#include "server/core/core_leaderboards.h"

#include "server/core/refusal.h"

SubmissionResult SubmitScore(Core& core, const Board& board, const std::string& playerId, std::int64_t score,
                             const std::optional<Bytes>& replay) {
    // Most scores do not beat the player's best, and a best only ever rises: a read tells, and
    // only a better score is checked in full and takes the one writer.
    auto entry = core.storage.EntryOf(board.id, playerId);
    const bool improves = !entry || score > entry->score;
    // Runs for a score that does not improve as well, because the check may still refuse its
    // replay.
    const ScoreVerdict verdict = core.scoreCheck.Check({board, playerId, score, replay, improves});
    // Without an improvement an entry must exist, since a missing one counts as improving.
    if (!improves) return {entry->score, entry->rank, entry->verified};
    const bool verified = verdict == ScoreVerdict::Verified;
    const BestScore best = core.storage.SubmitScore(board.id, playerId, score, replay, verified, core.now());
    if (best.improved) core.tops.Changed(board.id);
    // Read again because the write may have moved the rank; should the entry be gone, rank 0 is
    // returned.
    entry = core.storage.EntryOf(board.id, playerId);
    if (!entry) return {best.best, 0, verified};
    return {entry->score, entry->rank, entry->verified};
}

std::vector<BoardEntry> TopOfBoard(Core& core, const Board& board, int limit) {
    if (auto kept = core.tops.Find(board.id, limit, core.now())) return *kept;
    // Taken before storage is read, so that a change arriving during the read can be told from the
    // list being kept.
    const std::uint64_t generation = core.tops.Generation(board.id);
    auto entries = std::make_shared<const std::vector<BoardEntry>>(core.storage.Top(board.id, limit));
    core.tops.Keep(board.id, limit, entries, generation, core.now());
    return *entries;
}

std::vector<BoardEntry> AroundPlayer(Core& core, const Board& board, const std::string& playerId, int limit) {
    return core.storage.Around(board.id, playerId, limit);
}

Bytes ReplayOfEntry(Core& core, const Board& board, const std::string& playerId) {
    auto replay = core.storage.ReplayOf(board.id, playerId);
    if (!replay) throw Refusal(RefusalKind::NotFound, "no replay is kept with this entry");
    return *replay;
}

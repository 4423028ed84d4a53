// Leaderboards: a player's scores kept at their best, the top of a board, a player's
// neighbours, and the replay kept with a best.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/core/core.h"

/// The answer to a submission: the player's best on the board after it, its rank, and whether
/// that best is proven by its replay.
struct SubmissionResult {
    std::int64_t best = 0;
    std::int64_t rank = 0;
    bool verified = false;
};

/// Submits a score already checked against the board's range. The score check runs first; a
/// score it turns down is refused with the check's reason and changes nothing.
SubmissionResult SubmitScore(Core& core, const Board& board, const std::string& playerId, std::int64_t score,
                             const std::optional<Bytes>& replay);

/// The first `limit` entries of the board, at most the top cache's lifetime old.
std::vector<BoardEntry> TopOfBoard(Core& core, const Board& board, int limit);

/// Up to `limit` entries around the player's own; empty when they have no score there.
std::vector<BoardEntry> AroundPlayer(Core& core, const Board& board, const std::string& playerId, int limit);

/// The replay kept with the player's best; NotFound when there is none.
Bytes ReplayOfEntry(Core& core, const Board& board, const std::string& playerId);

// The seam where a score is checked before it is ranked. The game's own check
// (game_score_check.h) proves a marathon height by flying its replay again and holds a progress
// score to what the player's saved game allows; AcceptEveryScore ranks everything unchecked.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "server/base/base64.h"
#include "server/core/catalog.h"

/// A submitted score as the check sees it.
struct ScoreClaim {
    const Board& board;
    const std::string& playerId;
    std::int64_t score;
    const std::optional<Bytes>& replay;
    /// Whether it beats the player's best on the board. Only then is it kept; one that does not
    /// changes nothing whatever the check says, so a check may spare it its costly part.
    bool improves = true;
};

enum class ScoreVerdict {
    Unverified,  // ranked, with nothing to vouch for it
    Verified,    // ranked, and its replay produces it
};

/// Decides whether a score is ranked, and whether it counts as verified.
class ScoreCheck {
public:
    virtual ~ScoreCheck() = default;
    /// The verdict on a score that may be ranked; throws a Refusal for one that is turned down.
    /// Called from many request threads at once.
    virtual ScoreVerdict Check(const ScoreClaim& claim) const = 0;
};

/// Every score ranked, none verified: the server run with `--score-check off`.
class AcceptEveryScore final : public ScoreCheck {
public:
    ScoreVerdict Check(const ScoreClaim&) const override { return ScoreVerdict::Unverified; }
};

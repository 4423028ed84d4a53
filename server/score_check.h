// The seam where a score is checked before it is ranked. The server takes every score as it
// comes today; a check that plays a marathon's replay back with the game's headless library
// plugs in here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base64.h"
#include "catalog.h"

/// A submitted score as the check sees it.
struct ScoreClaim {
    const Board& board;
    const std::string& playerId;
    std::int64_t score;
    const std::optional<Bytes>& replay;
};

enum class ScoreVerdict {
    Unverified,  // ranked, with nothing to vouch for it
    Verified,    // ranked, and its replay produces it
    Rejected,    // not ranked: its replay does not produce it
};

/// Decides whether a score is ranked, and whether it counts as verified.
class ScoreCheck {
public:
    virtual ~ScoreCheck() = default;
    /// Called from many request threads at once.
    virtual ScoreVerdict Check(const ScoreClaim& claim) const = 0;
};

/// The check in use until replays are played back: every score is ranked, none verified.
class AcceptEveryScore final : public ScoreCheck {
public:
    ScoreVerdict Check(const ScoreClaim&) const override { return ScoreVerdict::Unverified; }
};

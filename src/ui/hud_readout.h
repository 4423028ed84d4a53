// The in-game display's readout: what a flight shows at the top of the screen, beside the pause
// button, filled from the hub's state every frame.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/engine/engine.h"

class GameMaster;
class Label;
class ProgressBar;
class Sprite;

/// In LEVELS mode: the level, the attempt and how far the rocket has come from the spawn point to
/// the finish line. In MARATHON mode (beside the height the rules write): the player's best height
/// on the stage's board, asked of the games service as each marathon starts; nothing while signed
/// out or when the service does not answer.
class HudReadout : public Behaviour {
public:
    SceneObject* levelStrip = nullptr;  ///< shown in LEVELS mode only
    Label* levelLabel = nullptr;
    Label* attemptLabel = nullptr;
    ProgressBar* progress = nullptr;
    Sprite* progressMarker = nullptr;  ///< rides the bar at the rocket's place
    Label* bestLabel = nullptr;        ///< under the marathon's height display
    Color bestColor{1, 1, 1, 0.85f};
    Color beatenColor{1, 0.82f, 0.3f, 1};  ///< once the climb passes the best

    void OnFrame() override;

    /// The marathon board whose best is shown: the EASY board at EASY, else the stage's.
    static const std::string& MarathonBoard();
    /// The player's best on that board as the service answered it when this marathon started;
    /// nothing before the answer, while signed out, or when the player has none there yet.
    std::optional<std::int64_t> BoardBest() const;

private:
    /// The best as the service answered it for one marathon.
    struct Best {
        bool answered = false;
        bool ok = false;
        std::optional<std::int64_t> height;
    };
    void FillLevels(const GameMaster& hub);
    void FillMarathon(const GameMaster& hub);
    std::uint64_t askedLoad_ = 0;
    std::shared_ptr<Best> best_;  // shared with the service's answer, which may come late
};

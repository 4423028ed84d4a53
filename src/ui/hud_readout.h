// The in-game display's readout: what a flight shows at the top of the screen, beside the pause
// button, filled from the hub's state every frame.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/engine/engine.h"

class GameController;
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

private:
    /// The best as the service answered it for one marathon.
    struct Best {
        bool answered = false;
        bool ok = false;
        std::optional<std::int64_t> height;
    };
    void FillLevels(const GameMaster& hub);
    void FillMarathon(const GameMaster& hub);
    /// The flight's controller, found again after each scene load.
    GameController* Controller();

    GameController* controller_ = nullptr;
    std::uint64_t controllerLoad_ = 0;
    std::uint64_t askedLoad_ = 0;
    std::shared_ptr<Best> best_;  // shared with the service's answer, which may come late
};
